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

bool becomesBlank(QChar c) {
    switch (c.unicode()) {
    case u'/':
    case u'\\':
    case u'*':
    case u':':
    case u'?':
    case u'<':
    case u'>':
    case u'|':
    case 0x200E: // left-to-right and right-to-left marks
    case 0x200F:
        return true;
    default:
        break;
    }
    return c.category() == QChar::Other_Control ||             // C0, DEL, C1
           (c.unicode() >= 0x202A && c.unicode() <= 0x202E) || // embeddings, overrides
           (c.unicode() >= 0x2066 && c.unicode() <= 0x2069);   // isolates
}

} // namespace

QString OutputFileName(const QString& subject, qint64 sequence) {
    QString name = subject + QLatin1Char('_') + QString::number(sequence) + QStringLiteral(".pdf");
    for (QChar& c : name)
        if (becomesBlank(c))
            c = QLatin1Char(' ');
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
