#pragma once
// The Outlook Express window's embedded browser. It shows what it is sent to on
// an off-screen page and prints it without a dialog. A mail message file (an
// .eml file or its browser copy, a single Internet message of any MIME
// structure, 8-bit or UTF-16 text) shows as the printed message the Outlook
// export prints, header block first; anything else shows as the page it is.
#include "platform/Clock.h"
#include "platform/Printers.h"
#include "platform/WebPage.h"

#include <chrono>

namespace pendrel::pdfexport {

class WebBrowser {
public:
    // ReadyState once the page is loaded.
    static constexpr int ReadyStateComplete = platform::WebPage::ReadyStateComplete;

    // Loading and printing let window events run through `pump`.
    explicit WebBrowser(platform::EventPump& pump) : page_(pump) {}

    // Starts showing the file or address. Raises a Failure when a message file
    // cannot be read.
    void Navigate(const QString& path);
    int ReadyState() const { return page_.ReadyState(); }
    // Lets events run until the page is complete or the timeout has passed; true
    // when complete.
    bool waitUntilComplete(std::chrono::milliseconds timeout) {
        return page_.waitUntilComplete(timeout);
    }
    // The print without a dialog: the page as it is now, on the default printer,
    // as a job with this title.
    void printWithoutDialog(platform::Printers& printers, const QString& title) {
        page_.printToDefaultPrinter(printers, title);
    }

    platform::WebPage& page() { return page_; }

private:
    platform::WebPage page_;
};

// Whether a path names a mail message (an .eml file or its browser copy).
bool isMessageFile(const QString& path);

} // namespace pendrel::pdfexport
