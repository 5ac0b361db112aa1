#pragma once
// Prints Outlook items on the default printer as mail messages are printed, through
// one off-screen browser page that serves every item of a run in turn.
#include "mail/ItemContent.h"
#include "platform/Clock.h"
#include "platform/Printers.h"
#include "platform/WebPage.h"
#include "printout/PrintoutHtml.h"

#include <chrono>

namespace pendrel::printout {

class ItemPrinter {
public:
    // Loading and rendering pump events through `pump`; a page that has not loaded
    // within `loadTimeout` is not printed.
    explicit ItemPrinter(platform::EventPump& pump,
                         std::chrono::milliseconds loadTimeout = std::chrono::seconds(30));

    // Lays the item out (printoutHtml), waits until the page is complete and sends
    // it to the default printer as a job titled with the item's subject. Raises a
    // Failure when the page does not load in time, cannot be rendered, or the
    // printer refuses the job; nothing is printed then.
    void print(const mail::ItemContent& item, platform::Printers& printers);

    platform::WebPage& page() { return page_; }

private:
    platform::WebPage page_;
    std::chrono::milliseconds loadTimeout_;
};

} // namespace pendrel::printout
