#pragma once
// "Start Exporting Checked Items To PDF" of the main window: every ticked mail
// row becomes one PDF through the PDF writer, found again in Outlook by its entry
// identifier and printed by it; the user's default printer comes back at the end.
#include "core/AppContext.h"
#include "core/CheckList.h"
#include "core/RunningCommand.h"
#include "outlook/ApplicationFactory.h"
#include "platform/MousePointer.h"

#include <functional>

namespace pendrel::pdfexport {

class OutlookItemExport {
public:
    // The window's mail list, its output folder text (read for every row), its
    // pointer, and the window that owns the boxes.
    OutlookItemExport(core::AppContext& ctx, core::CheckList& list,
                      std::function<QString()> outputFolder, platform::MousePointer& pointer,
                      outlook::ApplicationFactory factory, QWidget* owner);

    // A second click while a run goes on (its prints may let window events run)
    // is refused without a message: the printer saved by the first run stays the
    // user's, and that run gives it back.
    void PushButton3_Click();

    // Ends a running export after the message being printed: no further row is
    // printed, its pause is not waited out, the saved printer is restored and no
    // box is shown. For the program ending on a signal; a run that is not going
    // is not affected.
    void stop() { run_.stop(); }
    bool isRunning() const { return run_.isRunning(); }

private:
    core::AppContext& ctx_;
    core::CheckList& list_;
    std::function<QString()> outputFolder_;
    platform::MousePointer& pointer_;
    outlook::ApplicationFactory factory_;
    QWidget* owner_;
    core::RunningCommand run_;
};

} // namespace pendrel::pdfexport
