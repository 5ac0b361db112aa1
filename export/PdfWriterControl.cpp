#include "export/PdfWriterControl.h"

#include "core/ErrorTrap.h"
#include "export/PrinterRecord.h"
#include "platform/Failure.h"
#include "platform/PdfWriterDriver.h"
#include "platform/Printers.h"

namespace pendrel::pdfexport {

using namespace platform;

QString defaultPrinterErrorText(long number, const QString& description) {
    return QStringLiteral("Error No: ") + QString::number(number) + QStringLiteral("\r\n") +
           description + QStringLiteral("\r\n") +
           QStringLiteral("Has occured in modPrinters.GetDefaultPrinter") + QStringLiteral("\r\n") +
           QStringLiteral("Please contact Technical Support");
}

QString PdfWriterControl::GetDefaultPrinter() {
    try {
        return ctx_.printers.defaultPrinter();
    } catch (const Failure& failure) {
        ctx_.ui.messageBox({defaultPrinterErrorText(failure.number(), failure.description()),
                            QString(), MessageIcon::Critical, MessageButtons::Ok});
    } catch (...) {
        ctx_.ui.messageBox(
            {defaultPrinterErrorText(0, core::describeFailure(std::current_exception())), QString(),
             MessageIcon::Critical, MessageButtons::Ok});
    }
    return {};
}

void PdfWriterControl::SetDefaultPrinter(const QString& name) {
    const bool toWriter = name.compare(kPdfWriterName, Qt::CaseInsensitive) == 0;
    if (toWriter)
        recordPrinterToRestore(ctx_);
    ScriptNetwork network(ctx_.printers);
    network.SetDefaultPrinter(name);
    if (!toWriter)
        forgetPrinterToRestore(ctx_);
}

void PdfWriterControl::RestoreDefaultPrinter(const QString& saved) {
    if (!saved.trimmed().isEmpty()) {
        SetDefaultPrinter(saved);
        return;
    }
    try {
        if (ctx_.printers.hasChosenDefault() &&
            ctx_.printers.defaultPrinter().compare(kPdfWriterName, Qt::CaseInsensitive) == 0)
            ctx_.printers.forgetDefaultPrinter();
    } catch (const Failure&) {
        // Still unreadable: nothing can be given back.
    }
    forgetPrinterToRestore(ctx_);
}

void PdfWriterControl::SetPdfOutputFile(const QString& path) {
    Registry& registry = ctx_.registry;
    HKEY key = 0;
    DWORD disposition = 0;
    registry.RegCreateKeyEx(HKEY_CURRENT_USER, PdfWriterDriver::kKey, 0, QString(),
                            REG_OPTION_NON_VOLATILE, KEY_ALL_KEY_RIGHTS, nullptr, &key,
                            &disposition);
    // The byte count is that of the stored text, so no character of a path is cut.
    const QByteArray file = path.toUtf8();
    registry.RegSetValueEx(key, QStringLiteral("OutputFile"), 0, REG_SZ, file,
                           static_cast<DWORD>(file.size()));
    registry.RegSetValueEx(key, QStringLiteral("BypassSaveAs"), 0, REG_SZ, QByteArrayLiteral("1"),
                           1);
    registry.RegCloseKey(key);
}

} // namespace pendrel::pdfexport
