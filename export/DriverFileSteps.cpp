#include "export/DriverFileSteps.h"

#include "platform/Failure.h"
#include "platform/PdfWriterDriver.h"

#include <QFile>
#include <QFileInfo>
#include <filesystem>
#include <system_error>

namespace pendrel::pdfexport {

using namespace platform;

namespace {

bool becomesBlank(char32_t code) {
    switch (code) {
    case u'/':
    case u'\\':
    case u'*':
    case u':':
    case u'?':
    case u'<':
    case u'>':
    case u'|':
        return true;
    default:
        break;
    }
    switch (QChar::category(code)) {
    case QChar::Other_Control:       // C0, DEL, C1
    case QChar::Other_Format:        // direction marks and overrides, zero-width, tags
    case QChar::Separator_Line:      // U+2028
    case QChar::Separator_Paragraph: // U+2029
        return true;
    default:
        return false;
    }
}

// Past this many UTF-16 units a subject cannot reach the name: each unit left
// after blanking is at least half a byte, and the name holds 248.
constexpr qsizetype kSubjectUnitsRead = 4096;

} // namespace

QString blankForFileName(QStringView text) {
    QString blanked;
    blanked.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            const char32_t code = QChar::surrogateToUcs4(c, text[i + 1]);
            if (becomesBlank(code))
                blanked += QLatin1Char(' ');
            else
                blanked.append(text.mid(i, 2));
            ++i;
            continue;
        }
        blanked += becomesBlank(c.unicode()) ? QChar(QLatin1Char(' ')) : c;
    }
    return blanked;
}

QString OutputFileName(const QString& subject, qint64 sequence) {
    QString name = blankForFileName(QStringView(subject).left(kSubjectUnitsRead)) +
                   QLatin1Char('_') + QString::number(sequence) + QStringLiteral(".pdf");
    // A name that starts with a dot is hidden from the user who looks for it.
    if (name.startsWith(QLatin1Char('.')))
        name[0] = QLatin1Char('_');
    return fitFileName(name, kMaxFileNameBytes);
}

QString joinOutputFolder(const QString& folder, const QString& fileName) {
    // A typed folder without its final "/" would otherwise put the file beside
    // the folder, under a name the user never chose.
    if (!folder.isEmpty() && !folder.endsWith(QLatin1Char('/')) && QFileInfo(folder).isDir())
        return folder + QLatin1Char('/') + fileName;
    return folder + fileName;
}

void CreateOutputFolder(const QString& folder) {
    if (folder.isEmpty())
        return;
    const std::filesystem::path path(QFile::encodeName(folder).toStdString());
    std::error_code error;
    if (std::filesystem::is_directory(path, error))
        return;
    // The number the original platform gives a path it cannot use.
    constexpr long kPathFileAccessError = 75;
    const QString cannot = QStringLiteral("The folder %1 cannot be created: ").arg(folder);
    if (std::filesystem::exists(std::filesystem::symlink_status(path, error)))
        throw Failure(cannot + QStringLiteral("a file of that name exists"), kPathFileAccessError);
    std::filesystem::create_directories(path, error);
    if (error)
        throw Failure(cannot + QString::fromLocal8Bit(error.message().c_str()),
                      kPathFileAccessError);
}

bool outputFolderReady(core::ErrorTrap& trap, int line, core::CheckList& rows,
                       const QString& folder) {
    bool anyTicked = false;
    for (int row = 1; row <= rows.count() && !anyTicked; ++row)
        anyTicked = rows.checked(row);
    if (!anyTicked)
        return true;
    const int failuresBefore = trap.failureCount();
    trap.step(line, [&] { CreateOutputFolder(folder); });
    return trap.failureCount() == failuresBefore;
}

void nameFileForDriver(core::ErrorTrap& trap, const DriverFileLines& lines, Registry& registry,
                       const std::function<QString()>& subject, qint64 sequence,
                       const std::function<QString()>& outputFolder, DriverFileState& state) {
    trap.step(lines.name, [&] { state.fileName = OutputFileName(subject(), sequence); });
    trap.step(lines.fullPath,
              [&] { state.fullPath = joinOutputFolder(outputFolder(), state.fileName); });
    writeDriverKey(trap, lines, registry, state);
}

void writeDriverKey(core::ErrorTrap& trap, const DriverFileLines& lines, Registry& registry,
                    DriverFileState& state) {
    // The registry's results are not examined. The byte count is that of the
    // stored text, so no character of a path is cut.
    trap.step(lines.createKey, [&] {
        DWORD disposition = 0;
        registry.RegCreateKeyEx(HKEY_CURRENT_USER, PdfWriterDriver::kKey, 0, QString(),
                                REG_OPTION_NON_VOLATILE, KEY_ALL_KEY_RIGHTS, nullptr, &state.key,
                                &disposition);
    });
    QByteArray data;
    trap.step(lines.pathData, [&] { data = state.fullPath.toUtf8(); });
    trap.step(lines.writePath, [&] {
        registry.RegSetValueEx(state.key, QStringLiteral("OutputFile"), 0, REG_SZ, data,
                               static_cast<DWORD>(data.size()));
    });
    trap.step(lines.bypassData, [&] { data = QByteArrayLiteral("1"); });
    trap.step(lines.writeBypass, [&] {
        registry.RegSetValueEx(state.key, QStringLiteral("BypassSaveAs"), 0, REG_SZ, data, 1);
    });
    trap.step(lines.closeKey, [&] { registry.RegCloseKey(state.key); });
}

} // namespace pendrel::pdfexport
