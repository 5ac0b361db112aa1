#pragma once
// "Start Exporting Checked Items To PDF" of the main window: every ticked mail
// row becomes one PDF through the PDF writer, found again in Outlook by its entry
// identifier and printed by it; the user's default printer comes back at the end.
#include "core/AppContext.h"
#include "core/CheckList.h"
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

    void PushButton3_Click();

private:
    core::AppContext& ctx_;
    core::CheckList& list_;
    std::function<QString()> outputFolder_;
    platform::MousePointer& pointer_;
    outlook::ApplicationFactory factory_;
    QWidget* owner_;
};

} // namespace pendrel::pdfexport
