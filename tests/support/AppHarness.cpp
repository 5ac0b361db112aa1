#include "support/AppHarness.h"

#include "export/PrinterRecord.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <stdexcept>

namespace pendrel::test {

namespace {
QString makeFolder(const TempFolder& root, const QString& name) {
    const QString path = root.file(name);
    QDir().mkpath(path);
    return path;
}
} // namespace

AppHarness::AppHarness(HarnessTime time)
    : settings(std::make_unique<core::SettingsStore>(root.file(QStringLiteral("settings.conf")))),
      ctx{ui,
          time == HarnessTime::Real ? static_cast<platform::Clock&>(systemClock) : clock,
          time == HarnessTime::Real ? static_cast<platform::EventPump&>(systemEvents) : events,
          random,
          shell,
          processes,
          starter,
          registry,
          printers,
          *settings,
          errors,
          makeFolder(root, QStringLiteral("program")),
          root.file(QStringLiteral("program"))} {
    shell.desktop = makeFolder(root, QStringLiteral("Desktop"));
    // No splash unless a test installs a picture: the program folder starts empty.
}

void AppHarness::installProgramFile(const QString& relativePath) {
    const QString from = QStringLiteral(PENDREL_PROGRAM_DIR "/") + relativePath;
    const QString to = ctx.programFile(relativePath);
    QDir().mkpath(QFileInfo(to).absolutePath());
    QFile::remove(to);
    if (!QFile::copy(from, to))
        throw std::runtime_error("cannot install program file " + from.toStdString());
}

QString AppHarness::writeProgramFile(const QString& relativePath, const QByteArray& bytes) {
    return root.write(QStringLiteral("program/") + relativePath, bytes);
}

core::SettingsStore AppHarness::reopenSettings() const {
    return core::SettingsStore(root.file(QStringLiteral("settings.conf")));
}

core::AppContext AppHarness::contextWith(platform::ProcessStarter& realStarter) {
    return core::AppContext{ui,        ctx.clock,         ctx.events,    random,   shell,
                            processes, realStarter,       registry,      printers, *settings,
                            errors,    ctx.programFolder, ctx.workFolder};
}

std::vector<platform::MessageBoxRequest> AppHarness::errorBoxes() const {
    std::vector<platform::MessageBoxRequest> result;
    for (const auto& box : ui.boxes())
        if (box.request.title == core::ErrorReport::kTitle)
            result.push_back(box.request);
    return result;
}

QStringList AppHarness::boxTexts() const {
    QStringList texts;
    for (const auto& box : ui.boxes())
        texts << box.request.text;
    return texts;
}

std::vector<int> AppHarness::reportedLines(const QString& procedure) const {
    const QString marker = QLatin1Char('.') + procedure + QStringLiteral(" at line ");
    std::vector<int> lines;
    for (const auto& box : errorBoxes()) {
        const qsizetype at = box.text.indexOf(marker);
        if (at >= 0)
            lines.push_back(box.text.mid(at + marker.size(), 3).toInt());
    }
    return lines;
}

} // namespace pendrel::test

namespace pendrel::test {

QStringList printerSettings(platform::Registry& registry) {
    const QString windowsKey =
        QStringLiteral("Software\\Microsoft\\Windows NT\\CurrentVersion\\Windows");
    QStringList settings;
    for (const auto& [key, name] :
         {std::pair{windowsKey, QStringLiteral("Device")},
          std::pair{platform::PdfWriterDriver::kKey, pdfexport::kSavedPrinterValue},
          std::pair{platform::PdfWriterDriver::kKey, pdfexport::kSavedByProcessValue}}) {
        platform::RegistryValue value;
        settings << (registry.readValue(platform::HKEY_CURRENT_USER, key, name, &value) == 0
                         ? name + QLatin1Char('=') + value.toText().value_or(QStringLiteral("?"))
                         : name + QStringLiteral(" absent"));
    }
    return settings;
}

} // namespace pendrel::test
