#pragma once
// "Start Exporting Checked Items To PDF" of the Outlook Express window: every
// ticked message row becomes one PDF, its .eml file shown in the window's
// browser as a web archive copy and printed from there through the PDF writer.
#include "core/AppContext.h"
#include "core/CheckList.h"
#include "platform/MousePointer.h"
#include "platform/WebPage.h"

#include <functional>
#include <memory>

namespace pendrel::pdfexport {

class ExpressMessageExport {
public:
    // messages: the message list; emlFileNames: the file behind each row;
    // outputFolder: read for every row.
    ExpressMessageExport(core::AppContext& ctx, core::CheckList& messages,
                         const QStringList& emlFileNames, std::function<QString()> outputFolder,
                         platform::MousePointer& pointer, QWidget* owner);
    ~ExpressMessageExport();

    void PushButton7_Click();

    // The default printer at the start of the last run.
    const QString& savedPrinter() const { return savedPrinter_; }
    // The window's browser; made at the first export.
    platform::WebPage& browser();

private:
    core::AppContext& ctx_;
    core::CheckList& messages_;
    const QStringList& emlFileNames_;
    std::function<QString()> outputFolder_;
    platform::MousePointer& pointer_;
    QWidget* owner_;
    QString savedPrinter_;
    std::unique_ptr<platform::WebPage> browser_;
};

} // namespace pendrel::pdfexport
