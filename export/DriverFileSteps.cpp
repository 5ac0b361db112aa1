#include "export/DriverFileSteps.h"

#include "export/OutputFileName.h"
#include "platform/PdfWriterDriver.h"

#include <QFileInfo>

namespace pendrel::pdfexport {

using namespace platform;

QString joinOutputFolder(const QString& folder, const QString& fileName) {
    // A typed folder without its final "/" would otherwise put the file beside
    // the folder, under a name the user never chose.
    if (!folder.isEmpty() && !folder.endsWith(QLatin1Char('/')) && QFileInfo(folder).isDir())
        return folder + QLatin1Char('/') + fileName;
    return folder + fileName;
}

void nameFileForDriver(core::ErrorTrap& trap, const DriverFileLines& lines, Registry& registry,
                       const std::function<QString()>& subject, qint64 sequence,
                       const std::function<QString()>& outputFolder, DriverFileState& state) {
    trap.step(lines.name, [&] { state.fileName = outputFileBaseName(subject(), sequence); });
    int line = lines.firstReplacement;
    for (const char16_t c : kReplacedInFileNames) {
        trap.step(line, [&] { state.fileName.replace(QChar(c), QLatin1Char(' ')); });
        line += 2;
    }
    trap.step(lines.fullPath,
              [&] { state.fullPath = joinOutputFolder(outputFolder(), state.fileName); });
    // The registry's results are not examined. The byte count is that of the
    // stored text, so no character of a path is cut.
    trap.step(lines.createKey, [&] {
        DWORD disposition = 0;
        registry.RegCreateKeyEx(HKEY_CURRENT_USER, PdfWriterDriver::kKey, 0, QString(),
                                REG_OPTION_NON_VOLATILE, 0x3F, nullptr, &state.key, &disposition);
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
