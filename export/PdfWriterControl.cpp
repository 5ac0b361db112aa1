/*
 * Reads, switches and restores the default printer for an export run, and writes the PDF writer's
 * output path with the same key steps the runs use. GetDefaultPrinter sets userHadChosen_, which
 * RestoreDefaultPrinter reads, so both must be called on one object in that order.
 * SetDefaultPrinter keeps PrinterRecord's restore record in step with each switch.
 */
#include "export/PdfWriterControl.h"

#include "core/ErrorTrap.h"
#include "export/DriverFileSteps.h"
#include "export/PrinterRecord.h"
#include "platform/Failure.h"
#include "platform/PdfWriterDriver.h"
#include "platform/Printers.h"

namespace pendrel::pdfexport {

using namespace platform;

// Lines are joined with CR LF; number 5 with "x" begins "Error No: 5\r\nx\r\n".
QString defaultPrinterErrorText(long number, const QString& description) {
    return QStringLiteral("Error No: ") + QString::number(number) + QStringLiteral("\r\n") +
           description + QStringLiteral("\r\n") +
           QStringLiteral("Has occured in modPrinters.GetDefaultPrinter") + QStringLiteral("\r\n") +
           QStringLiteral("Please contact Technical Support");
}

QString PdfWriterControl::GetDefaultPrinter() {
    try {
        const QString name = ctx_.printers.defaultPrinter();
        // Set only when both reads succeed; after a failure it keeps its earlier value, true for a
        // new object.
        userHadChosen_ = ctx_.printers.hasChosenDefault();
        return name;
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
    // The name is compared without regard to case. The record is written before the switch, so it
    // still names the printer being replaced.
    const bool toWriter = name.compare(kPdfWriterName, Qt::CaseInsensitive) == 0;
    if (toWriter)
        recordPrinterToRestore(ctx_);
    ScriptNetwork network(ctx_.printers);
    network.SetDefaultPrinter(name);
    // This is reached only if the switch succeeded; when SetDefaultPrinter throws, the record
    // stays.
    if (!toWriter)
        forgetPrinterToRestore(ctx_);
}

void PdfWriterControl::RestoreDefaultPrinter(const QString& saved) {
    // A saved name made only of blanks counts as empty.
    if (userHadChosen_ && !saved.trimmed().isEmpty()) {
        SetDefaultPrinter(saved);
        return;
    }
    leaveNoPrinterChosen(ctx_);
    forgetPrinterToRestore(ctx_);
}

void PdfWriterControl::SetPdfOutputFile(const QString& path) {
    // The same key writes the export runs make, outside any trap: the registry's
    // results are not examined.
    DriverFileState state;
    state.fullPath = path;
    // The silent trap and the all-zero line numbers let the key steps run outside any run's
    // report.
    core::ErrorTrap trap = core::ErrorTrap::silent();
    writeDriverKey(trap, DriverFileLines{}, ctx_.registry, state);
}

} // namespace pendrel::pdfexport
