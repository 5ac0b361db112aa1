#include "export/PrinterRecord.h"

#include "platform/Failure.h"
#include "platform/PdfWriterDriver.h"
#include "platform/Printers.h"

#include <QCoreApplication>

namespace pendrel::pdfexport {

using namespace platform;

namespace {

std::optional<QString> driverText(Registry& registry, const QString& name) {
    RegistryValue value;
    if (registry.readValue(HKEY_CURRENT_USER, PdfWriterDriver::kKey, name, &value) != ERROR_SUCCESS)
        return std::nullopt;
    return value.toText();
}

// "<pid> <image name>": the image name tells a reused process number apart.
QString thisProcess(Processes& processes) {
    const long long pid = QCoreApplication::applicationPid();
    QString image;
    try {
        for (const ProcessEntry& entry : processes.snapshot())
            if (entry.pid == pid)
                image = entry.imageName;
    } catch (const Failure&) {
    }
    return QString::number(pid) + QLatin1Char(' ') + image;
}

// Whether the process named by a record runs now; true when that cannot be told.
bool stillRunning(Processes& processes, const QString& recorded) {
    bool ok = false;
    const long long pid = recorded.section(QLatin1Char(' '), 0, 0).toLongLong(&ok);
    if (!ok)
        return false;
    const QString image = recorded.section(QLatin1Char(' '), 1);
    try {
        for (const ProcessEntry& entry : processes.snapshot())
            if (entry.pid == pid && (image.isEmpty() || entry.imageName == image))
                return true;
    } catch (const Failure&) {
        return true;
    }
    return false;
}

} // namespace

void recordPrinterToRestore(core::AppContext& ctx) {
    QString current;
    try {
        current = ctx.printers.defaultPrinter();
    } catch (...) {
        return;
    }
    if (current.isEmpty() || current.compare(kPdfWriterName, Qt::CaseInsensitive) == 0)
        return;
    HKEY key = 0;
    if (ctx.registry.createKey(HKEY_CURRENT_USER, PdfWriterDriver::kKey, &key) != ERROR_SUCCESS)
        return;
    ctx.registry.setString(key, kSavedPrinterValue, current);
    ctx.registry.setString(key, kSavedByProcessValue, thisProcess(ctx.processes));
    ctx.registry.closeKey(key);
}

void forgetPrinterToRestore(core::AppContext& ctx) {
    HKEY key = 0;
    if (ctx.registry.openKey(HKEY_CURRENT_USER, PdfWriterDriver::kKey, &key, KEY_ALL_ACCESS) !=
        ERROR_SUCCESS)
        return;
    ctx.registry.deleteValue(key, kSavedPrinterValue);
    ctx.registry.deleteValue(key, kSavedByProcessValue);
    ctx.registry.closeKey(key);
}

bool restorePrinterOfUnfinishedRun(core::AppContext& ctx) {
    const auto saved = driverText(ctx.registry, kSavedPrinterValue);
    if (!saved)
        return false;
    if (stillRunning(ctx.processes,
                     driverText(ctx.registry, kSavedByProcessValue).value_or(QString())))
        return false;
    bool restored = false;
    if (!saved->trimmed().isEmpty()) {
        try {
            ctx.printers.setDefaultPrinter(*saved);
            restored = true;
        } catch (...) {
            // A printer removed since cannot come back; the record goes all the same.
        }
    }
    forgetPrinterToRestore(ctx);
    return restored;
}

} // namespace pendrel::pdfexport
