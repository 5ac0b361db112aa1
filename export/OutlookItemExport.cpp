#include "export/OutlookItemExport.h"

#include "core/ErrorTrap.h"
#include "core/ObjectUse.h"
#include "export/DriverFileSteps.h"
#include "export/PdfWriterControl.h"
#include "platform/Failure.h"
#include "platform/PdfWriterDriver.h"
#include "platform/Printers.h"

#include <chrono>

namespace pendrel::pdfexport {

using core::Closing;
using core::ErrorTrap;
using core::use;
using namespace platform;

namespace {

constexpr int kSubjectColumn = 6;
constexpr int kIdColumn = 7;

} // namespace

OutlookItemExport::OutlookItemExport(core::AppContext& ctx, core::CheckList& list,
                                     std::function<QString()> outputFolder, MousePointer& pointer,
                                     outlook::ApplicationFactory factory, QWidget* owner)
    : ctx_(ctx), list_(list), outputFolder_(std::move(outputFolder)), pointer_(pointer),
      factory_(std::move(factory)), owner_(owner) {}

void OutlookItemExport::PushButton3_Click() {
    if (run_.isRunning())
        return;
    const core::RunningCommand::Run run(run_);
    const auto stopped = [this] { return run_.stopRequested(); };
    ErrorTrap trap{ctx_.errors,
                   {QStringLiteral("Form1"), QStringLiteral("PushButton3_Click"), Closing::Plain}};
    PdfWriterControl printer(ctx_);
    QString savedPrinter;
    std::shared_ptr<outlook::Application> application;
    std::shared_ptr<outlook::Namespace> session;
    std::shared_ptr<outlook::Item> current;
    qint32 row = 0;
    qint32 ticked = 0;
    // Wide, so that any number of rows exports (a 16-bit counter stopped at 32767).
    qint64 sequence = 0;
    DriverFileState file;

    trap.step(100, [&] { pointer_.set(MousePointer::Hourglass); });
    // A typed folder that does not exist yet is made now; one that cannot be made
    // is reported once, and the run prints nothing rather than a box per row.
    if (!outputFolderReady(trap, 102, list_, outputFolder_())) {
        pointer_.set(MousePointer::Default);
        return;
    }
    trap.step(106, [&] { savedPrinter = printer.GetDefaultPrinter(); });
    trap.step(108, [&] { printer.SetDefaultPrinter(kPdfWriterName); });
    trap.step(110, [&] { application = outlook::createObject(factory_, outlook::kOutlookProgId); });
    trap.step(112, [&] { session = use(application).GetNamespace(QStringLiteral("MAPI")); });
    trap.step(130, [&] { row = 1; });
    trap.step(132, [&] { ticked = 0; });
    trap.step(134, [&] { ctx_.events.processPendingEvents(); });
    trap.step(136, [&] { sequence = 1; });
    while (!stopped() && trap.test(138, [&] { return row <= list_.count(); })) {
        if (trap.test(140, [&] { return !list_.checked(row); })) {
            trap.step(188, [&] { ++row; });
            continue;
        }
        trap.step(142, [&] { ++ticked; });
        nameFileForDriver(
            trap,
            {.name = 146,
             .fullPath = 164,
             .createKey = 168,
             .pathData = 170,
             .writePath = 172,
             .bypassData = 174,
             .writeBypass = 176,
             .closeKey = 178},
            ctx_.registry, [&] { return list_.subItem(row, kSubjectColumn); }, sequence,
            outputFolder_, file);
        // No earlier row's item may stand in for this row's: a failed fetch must
        // leave nothing to print, or the PDF would hold another message.
        current.reset();
        trap.step(180,
                  [&] { current = use(session).GetItemFromID(list_.subItem(row, kIdColumn)); });
        trap.step(182, [&] { use(current).PrintOut(); });
        // A stop heard while the message printed is not made to wait out the pause.
        if (!stopped())
            trap.step(184, [&] { ctx_.clock.sleep(std::chrono::milliseconds(3000)); });
        trap.step(186, [&] { ++sequence; });
        trap.step(188, [&] { ++row; });
    }
    trap.step(190, [&] { ctx_.events.processPendingEvents(); });
    trap.step(192, [&] { pointer_.set(MousePointer::Default); });
    // A run ended by the program ending has no window left to say "Done." over.
    if (!stopped() && !trap.test(194, [&] { return ticked > 0; }))
        trap.step(200, [&] {
            ctx_.ui.messageBox(
                {QStringLiteral("Done."), QString(), MessageIcon::None, MessageButtons::Ok},
                owner_);
        });
    trap.step(202, [&] { printer.RestoreDefaultPrinter(savedPrinter); });
    current.reset();
    session.reset();
    application.reset();
}

} // namespace pendrel::pdfexport
