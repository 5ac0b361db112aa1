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
constexpr int kSubjectColumn = 2;
} // namespace

ExpressMessageExport::ExpressMessageExport(core::AppContext& ctx, core::CheckList& messages,
                                           const QStringList& emlFileNames,
                                           std::function<QString()> outputFolder,
                                           MousePointer& pointer, QWidget* owner)
    : ctx_(ctx), messages_(messages), emlFileNames_(emlFileNames),
      outputFolder_(std::move(outputFolder)), pointer_(pointer), owner_(owner) {}

ExpressMessageExport::~ExpressMessageExport() = default;

WebPage& ExpressMessageExport::browser() {
    if (!browser_)
        browser_ = std::make_unique<WebPage>(ctx_.events);
    return *browser_;
}

void ExpressMessageExport::PushButton7_Click() {
    ErrorTrap trap{
        ctx_.errors,
        {QStringLiteral("Form2"), QStringLiteral("PushButton7_Click"), Closing::Screenshot}};
    PdfWriterControl printer(ctx_);
    // Wide counters: a list of any length exports (16-bit ones stopped at 32767).
    qint64 sequence = 0;
    qint64 rowCount = 0;
    QString messageFile;
    DriverFileState file;
    const QString mhtPattern = ctx_.programFolder + QStringLiteral("/*.mht");

    trap.step(100, [&] { savedPrinter_ = printer.GetDefaultPrinter(); });
    trap.step(102, [&] { printer.SetDefaultPrinter(kPdfWriterName); });
    trap.step(104, [&] { sequence = 1; });
    trap.step(106, [&] { rowCount = messages_.count(); });
    for (qint64 row = 1; row <= rowCount; ++row) {
        const int r = static_cast<int>(row);
        if (trap.test(108, [&] { return !messages_.checked(r); }))
            continue;
        trap.step(110, [&] { pointer_.set(MousePointer::Hourglass); });
        trap.step(112, [&] {
            if (r > emlFileNames_.size())
                throw Failure(QStringLiteral("Subscript out of range"), 9);
            messageFile = ctx_.programFile(emlFileNames_[r - 1]);
        });
        nameFileForDriver(
            trap, {114, 116, 132, 134, 136, 138, 140, 142, 144}, ctx_.registry,
            [&] { return messages_.subItem(r, kSubjectColumn); }, sequence, outputFolder_, file);
        trap.step(146, [&] { pointer_.set(MousePointer::Hourglass); });
        const QString browserCopy = messageFile + QStringLiteral(".mht");
        trap.step(148, [&] {
            if (!copyFile(messageFile, browserCopy))
                throw Failure(QStringLiteral("File not found: ") + messageFile, 53);
        });
        trap.step(150, [&] { PrintInBrowser(browser(), ctx_.events, ctx_.printers, browserCopy); });
        trap.step(152, [&] { ctx_.clock.sleep(std::chrono::milliseconds(3000)); });
        trap.step(154, [&] { ++sequence; });
        trap.step(156, [&] { core::WaitSeconds(10, ctx_.clock, ctx_.events); });
        trap.step(158, [&] { pointer_.set(MousePointer::Hourglass); });
    }
    trap.step(162, [&] { printer.SetDefaultPrinter(savedPrinter_); });
    if (trap.test(164, [&] { return !findFiles(mhtPattern).isEmpty(); }))
        trap.step(166, [&] { core::DeleteFilesQuietly(mhtPattern); });
    trap.step(168, [&] { pointer_.set(MousePointer::Default); });
    trap.step(170, [&] {
        ctx_.ui.messageBox(
            {QStringLiteral("Done."), QString(), MessageIcon::None, MessageButtons::Ok}, owner_);
    });
}

} // namespace pendrel::pdfexport
