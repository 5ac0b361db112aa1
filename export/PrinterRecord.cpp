#include "export/PrinterRecord.h"

#include "core/ProcessRecord.h"
#include "platform/Failure.h"
#include "platform/PdfWriterDriver.h"
#include "platform/Printers.h"

namespace pendrel::pdfexport {

using namespace platform;

namespace {

std::optional<QString> driverText(Registry& registry, const QString& name) {
    RegistryValue value;
    if (registry.readValue(HKEY_CURRENT_USER, PdfWriterDriver::kKey, name, &value) != ERROR_SUCCESS)
        return std::nullopt;
    return value.toText();
}

} // namespace

void recordPrinterToRestore(core::AppContext& ctx) {
    // Without a printer of the user's choosing the record is "": a run must then
    // leave no printer chosen, not make a choice the user never made.
    QString current;
    try {
        if (ctx.printers.hasChosenDefault())
            current = ctx.printers.defaultPrinter();
    } catch (...) {
        return;
    }
    if (current.compare(kPdfWriterName, Qt::CaseInsensitive) == 0)
        return;
    HKEY key = 0;
    if (ctx.registry.createKey(HKEY_CURRENT_USER, PdfWriterDriver::kKey, &key) != ERROR_SUCCESS)
        return;
    ctx.registry.setString(key, kSavedPrinterValue, current);
    ctx.registry.setString(key, kSavedByProcessValue, core::thisProcessRecord(ctx.processes));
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
    if (core::recordedProcessRuns(
            ctx.processes, driverText(ctx.registry, kSavedByProcessValue).value_or(QString())))
        return false;
    bool restored = true;
    if (saved->trimmed().isEmpty()) {
        leaveNoPrinterChosen(ctx);
    } else {
        try {
            ctx.printers.setDefaultPrinter(*saved);
        } catch (...) {
            // A printer removed since cannot come back; the record goes all the same.
            restored = false;
        }
    }
    forgetPrinterToRestore(ctx);
    return restored;
}

void leaveNoPrinterChosen(core::AppContext& ctx) {
    try {
        if (ctx.printers.hasChosenDefault() &&
            ctx.printers.defaultPrinter().compare(kPdfWriterName, Qt::CaseInsensitive) == 0)
            ctx.printers.forgetDefaultPrinter();
    } catch (const Failure&) {
        // Unreadable settings: nothing can be given back.
    }
}

} // namespace pendrel::pdfexport
