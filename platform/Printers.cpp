/*
 * Lists the machine's printers, keeps the user's default printer in the registry and routes print
 * jobs. The PDF writer is a separate PrintTarget that this class puts in front of the print
 * system's printers while it is marked installed. The user's choice is the first field of the
 * "Device" value, so a chosen default outlives the process. It is read again on each call, and
 * only when it is absent do the print system's default and then the PDF writer serve. Every
 * failure is raised as a Failure whose number comes from the error codes in the header or from the
 * registry.
 */
#include "platform/Printers.h"

#include "platform/Failure.h"

namespace pendrel::platform {

namespace {

const QString kWindowsKey =
    QStringLiteral("Software\\Microsoft\\Windows NT\\CurrentVersion\\Windows");
const QString kDeviceValue = QStringLiteral("Device");

} // namespace

Printers::Printers(Registry& registry, PrintTarget& pdfWriter, PrinterSystem& system)
    : registry_(registry), pdfWriter_(pdfWriter), system_(system) {}

// A system printer with the PDF writer's name, in any case, is dropped so the name is listed once.
// For example, if the system names the PDF writer's name in lower case and "Office", the list is
// the writer's own spelling, then "Office".
QStringList Printers::installed() {
    QStringList names;
    if (pdfWriterInstalled_)
        names << kPdfWriterName;
    for (const QString& name : system_.names())
        if (name.compare(kPdfWriterName, Qt::CaseInsensitive) != 0)
            names << name;
    return names;
}

bool Printers::isInstalled(const QString& name) {
    return installed().contains(name, Qt::CaseInsensitive);
}

// A missing value, a value that is not text, or an empty first field all mean "no choice"
// (nullopt). Only other registry errors raise. The name is not checked against the installed
// printers.
std::optional<QString> Printers::storedDefault() {
    RegistryValue device;
    const LSTATUS status =
        registry_.readValue(HKEY_CURRENT_USER, kWindowsKey, kDeviceValue, &device);
    if (status == ERROR_FILE_NOT_FOUND)
        return std::nullopt;
    if (status != ERROR_SUCCESS)
        throw Failure(
            QStringLiteral("No default printer is set: the user's printer setting cannot be read "
                           "(registry error %1)")
                .arg(status),
            NoDefaultPrinterError);
    const auto text = device.toText();
    if (!text)
        return std::nullopt;
    // Only the part before the first comma counts, trimmed: "Office ,winspool,Ne00:" gives
    // "Office".
    const QString name = text->section(QLatin1Char(','), 0, 0).trimmed();
    if (name.isEmpty())
        return std::nullopt;
    return name;
}

QString Printers::defaultPrinter() {
    if (auto stored = storedDefault())
        return *stored;
    if (auto system = system_.defaultName(); system && !system->isEmpty())
        return *system;
    // As Windows makes an installed printer the default when none is chosen: the
    // PDF writer is always installed.
    if (pdfWriterInstalled_)
        return kPdfWriterName;
    throw Failure(QStringLiteral("No default printer is set"), NoDefaultPrinterError);
}

void Printers::setDefaultPrinter(const QString& name) {
    // The name is matched without regard to case but stored in its installed spelling: "office" is
    // stored as "Office,winspool,Ne00:".
    const QStringList names = installed();
    const auto match = std::find_if(names.begin(), names.end(), [&](const QString& installedName) {
        return installedName.compare(name, Qt::CaseInsensitive) == 0;
    });
    if (name.trimmed().isEmpty() || match == names.end())
        throw Failure(QStringLiteral("The printer name is invalid."), InvalidPrinterNameError);
    HKEY key = 0;
    // createKey opens the key when it exists and makes it otherwise. A failure from either step is
    // raised with the registry's own number.
    LSTATUS status = registry_.createKey(HKEY_CURRENT_USER, kWindowsKey, &key);
    if (status == ERROR_SUCCESS) {
        status = registry_.setString(key, kDeviceValue, *match + QStringLiteral(",winspool,Ne00:"));
        registry_.closeKey(key);
    }
    if (status != ERROR_SUCCESS)
        throw Failure(
            QStringLiteral("The default printer cannot be stored (registry error %1)").arg(status),
            status);
}

void Printers::forgetDefaultPrinter() {
    HKEY key = 0;
    // A key that cannot be opened means there is nothing to forget. The result of deleteValue is
    // ignored, so a value that is already absent is not an error.
    if (registry_.openKey(HKEY_CURRENT_USER, kWindowsKey, &key, KEY_ALL_ACCESS) != ERROR_SUCCESS)
        return;
    registry_.deleteValue(key, kDeviceValue);
    registry_.closeKey(key);
}

void Printers::print(const QString& printer, const PrintJob& job) {
    if (pdfWriterInstalled_ && printer.compare(kPdfWriterName, Qt::CaseInsensitive) == 0) {
        pdfWriter_.print(job);
        return;
    }
    // Without the PDF writer installed, its name is checked against the print system's own names
    // only.
    if (!system_.names().contains(printer, Qt::CaseInsensitive))
        throw Failure(QStringLiteral("The printer name is invalid."), InvalidPrinterNameError);
    system_.print(printer, job);
}

} // namespace pendrel::platform
