#pragma once
// "Start Exporting Checked Items To PDF" of the Outlook Express window: every
// ticked message row becomes one PDF, its .eml file copied beside itself, shown
// in the window's browser and printed from there through the PDF writer.
#include "core/AppContext.h"
#include "core/RunningCommand.h"
#include "export/WebBrowser.h"
#include "express/ExpressWindow.h"

#include <memory>

namespace pendrel::pdfexport {

class ExpressMessageExport {
public:
    ExpressMessageExport(core::AppContext& ctx, express::ExpressWindow& window);
    ~ExpressMessageExport();

    // A second click while a run goes on (the run lets window events run) is
    // refused without a message: the printer saved by the first run stays the
    // user's, and that run gives it back.
    void PushButton7_Click();

    // Ends a running export after the message being printed: no further row is
    // exported, the saved printer is restored and the browser copies deleted. For
    // the window closing; a run that is not going is not affected.
    void stop() { run_.stop(); }
    bool isRunning() const { return run_.isRunning(); }

    // The default printer at the start of the last run.
    const QString& savedPrinter() const { return savedPrinter_; }
    // The window's browser; made at the first export.
    WebBrowser& browser();

private:
    core::AppContext& ctx_;
    express::ExpressWindow& window_;
    QString savedPrinter_;
    std::unique_ptr<WebBrowser> browser_;
    core::RunningCommand run_;
};

} // namespace pendrel::pdfexport
