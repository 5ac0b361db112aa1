#pragma once
// How an export run steers the PDF writer: remember the user's default printer,
// make the PDF writer the default, name the next file in the driver's key before
// every print request, and give the user's printer back at the end.
#include "core/AppContext.h"

namespace pendrel::pdfexport {

class PdfWriterControl {
public:
    explicit PdfWriterControl(core::AppContext& ctx) : ctx_(ctx) {}

    // The default printer's name. When it cannot be read, shows its own message
    // ("Error No: ...") and returns "". Also notes whether the user had chosen a
    // printer at all, for RestoreDefaultPrinter.
    QString GetDefaultPrinter();

    // Makes the named printer the default. Raises a Failure for an empty name or
    // a printer that is not installed; the default then stays as it was.
    // Making the PDF writer the default records the printer it replaces
    // (export/PrinterRecord.h); making another printer the default drops that
    // record.
    void SetDefaultPrinter(const QString& name);

    // The end of a run: gives back the printer saved at its start. When the user
    // had chosen no printer then (the print system's default or the PDF writer
    // served), none is left chosen now: the PDF writer stops being the chosen
    // printer, and the saved name is not made a choice the user never made. An
    // empty saved name (the default could not be read) is skipped the same way,
    // so no "printer name is invalid" failure follows.
    void RestoreDefaultPrinter(const QString& saved);

    // Writes "OutputFile" (the path) and "BypassSaveAs" ("1") under the driver's
    // key, creating the key when it is absent. The registry's results are not
    // examined: a key that cannot be written leaves the driver with what it held.
    void SetPdfOutputFile(const QString& path);

private:
    core::AppContext& ctx_;
    // Whether the user had chosen a printer when GetDefaultPrinter last read it.
    bool userHadChosen_ = true;
};

// The text of GetDefaultPrinter's message.
QString defaultPrinterErrorText(long number, const QString& description);

} // namespace pendrel::pdfexport
