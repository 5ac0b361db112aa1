/*
 * Exports each ticked row of the Outlook Express window's message list as one PDF. For each row it
 * reads the row's subject into the writer's key, copies the row's .eml file to a ".mht" copy, and
 * prints that copy through the browser, which sends it to the PDF writer. Every step runs under
 * one ErrorTrap, which reports a failure under the step's line number. The default printer is
 * switched to the PDF writer before the loop and given back after it, even when a stop ended the
 * loop early; the ".mht" copies are deleted last.
 */
#include "export/ExpressMessageExport.h"

#include "core/ErrorTrap.h"
#include "core/MainHelpers.h"
#include "export/DriverFileSteps.h"
#include "export/PdfWriterControl.h"
#include "export/PrintInBrowser.h"
#include "platform/Failure.h"
#include "platform/Files.h"
#include "platform/PdfWriterDriver.h"

#include <chrono>

namespace pendrel::pdfexport {

using core::Closing;
using core::ErrorTrap;
using namespace platform;

namespace {
// The message list's sub-item column that holds the subject, read for each ticked row's file name.
constexpr int kSubjectColumn = 2;
} // namespace

ExpressMessageExport::ExpressMessageExport(core::AppContext& ctx, express::ExpressWindow& window)
    : ctx_(ctx), window_(window) {}

ExpressMessageExport::~ExpressMessageExport() = default;

// The browser is made only on first use and kept for later runs.
WebBrowser& ExpressMessageExport::browser() {
    if (!browser_)
        browser_ = std::make_unique<WebBrowser>(ctx_.events);
    return *browser_;
}

void ExpressMessageExport::PushButton7_Click() {
    if (run_.isRunning())
        return;
    // Lives until the procedure returns by any path, including the early return when the folder
    // cannot be made.
    const core::RunningCommand::Run run(run_);
    // Checked before each row and before "Done."; it is also handed to WaitSeconds for the pause
    // between messages.
    const auto stopped = [this] { return run_.stopRequested(); };
    ErrorTrap trap{
        ctx_.errors,
        {QStringLiteral("Form2"), QStringLiteral("PushButton7_Click"), Closing::Screenshot}};
    PdfWriterControl printer(ctx_);
    // Wide counters: a list of any length exports (16-bit ones stopped at 32767).
    qint64 sequence = 0;
    // Read once, at step 106: rows added during the run are not visited, and if that step fails
    // the count stays 0 and no row is exported.
    qint64 rowCount = 0;
    QString messageFile;
    DriverFileState file;
    // Matches the browser copies in the work folder, for the clean-up after the loop.
    const QString mhtPattern = ctx_.workFolder + QStringLiteral("/*.mht");

    core::CheckList& messages = window_.messageList();
    // A typed folder that does not exist yet is made now; one that cannot be made
    // is reported once, and the run prints nothing rather than a box per row. It
    // reports at the procedure's first line, as a step before any of its own.
    if (!outputFolderReady(trap, 100, messages, window_.outputFolder()))
        return;
    trap.step(100, [&] { savedPrinter_ = printer.GetDefaultPrinter(); });
    trap.step(102, [&] { printer.SetDefaultPrinter(kPdfWriterName); });
    // Counts only rows that reach step 154, so with rows 2 and 5 ticked the files end "_1.pdf" and
    // "_2.pdf".
    trap.step(104, [&] { sequence = 1; });
    const QStringList& emlFileNames = window_.emlFileNames();
    MousePointer& pointer = window_.pointer();
    const auto outputFolder = [this] { return window_.outputFolder(); };
    trap.step(106, [&] { rowCount = messages.count(); });
    for (qint64 row = 1; row <= rowCount && !stopped(); ++row) {
        const int r = static_cast<int>(row);
        if (trap.test(108, [&] { return !messages.checked(r); }))
            continue;
        trap.step(110, [&] { pointer.set(MousePointer::Hourglass); });
        trap.step(112, [&] {
            // List rows are numbered from 1 and the names from 0, so row 3 reads emlFileNames[2];
            // a row with no name raises error 9.
            if (r > emlFileNames.size())
                throw Failure(QStringLiteral("Subscript out of range"), 9);
            messageFile = ctx_.workFile(emlFileNames[r - 1]);
        });
        nameFileForDriver(
            trap,
            {.name = 114,
             .fullPath = 132,
             .createKey = 134,
             .pathData = 136,
             .writePath = 138,
             .bypassData = 140,
             .writeBypass = 142,
             .closeKey = 144},
            ctx_.registry, [&] { return messages.subItem(r, kSubjectColumn); }, sequence,
            outputFolder, file);
        trap.step(146, [&] { pointer.set(MousePointer::Hourglass); });
        // The copy's name is the message file's with ".mht" appended, for example "a.eml" becomes
        // "a.eml.mht".
        const QString browserCopy = messageFile + QStringLiteral(".mht");
        trap.step(148, [&] {
            if (!copyFile(messageFile, browserCopy))
                throw Failure(QStringLiteral("File not found: ") + messageFile, 53);
        });
        // Prints on the default printer, which is the PDF writer after step 102, and waits up to
        // kPageLoadTimeout for the page.
        trap.step(150, [&] { PrintInBrowser(browser(), ctx_.events, ctx_.printers, browserCopy); });
        // A fixed 3-second pause follows each print before the sequence advances and the 10-second
        // wait begins.
        trap.step(152, [&] { ctx_.clock.sleep(std::chrono::milliseconds(3000)); });
        trap.step(154, [&] { ++sequence; });
        trap.step(156, [&] { core::WaitSeconds(10, ctx_.clock, ctx_.events, stopped); });
        trap.step(158, [&] { pointer.set(MousePointer::Hourglass); });
    }
    // Runs after the loop however it ended, including a stop, so the user's printer comes back.
    trap.step(162, [&] { printer.RestoreDefaultPrinter(savedPrinter_); });
    // The copies are deleted only when at least one is found.
    if (trap.test(164, [&] { return !findFiles(mhtPattern).isEmpty(); }))
        trap.step(166, [&] { core::DeleteFilesQuietly(mhtPattern); });
    trap.step(168, [&] { pointer.set(MousePointer::Default); });
    // A run ended by closing the window has no window left to say "Done." over.
    if (!stopped())
        trap.step(170, [&] {
            ctx_.ui.messageBox(
                {QStringLiteral("Done."), QString(), MessageIcon::None, MessageButtons::Ok},
                window_.dialogOwner());
        });
}

} // namespace pendrel::pdfexport
