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
    // ("Error No: ...") and returns "".
    QString GetDefaultPrinter();

    // Makes the named printer the default. Raises a Failure for an empty name or
    // a printer that is not installed; the default then stays as it was.
    // Making the PDF writer the default records the printer it replaces
    // (export/PrinterRecord.h); making another printer the default drops that
    // record.
    void SetDefaultPrinter(const QString& name);

    // The end of a run: gives back the printer saved at its start. An empty
    // saved name (the default could not be read) is skipped, so no "printer name
    // is invalid" failure follows; the PDF writer then stops being the user's
    // chosen printer, so it is not left as the default for good.
    void RestoreDefaultPrinter(const QString& saved);

    // Writes "OutputFile" (the path) and "BypassSaveAs" ("1") under the driver's
    // key, creating the key when it is absent. The registry's results are not
    // examined: a key that cannot be written leaves the driver with what it held.
    void SetPdfOutputFile(const QString& path);

private:
    core::AppContext& ctx_;
};

// The text of GetDefaultPrinter's message.
QString defaultPrinterErrorText(long number, const QString& description);

} // namespace pendrel::pdfexport
