#include "printout/Printout.h"

#include "platform/Failure.h"

namespace pendrel::printout {

ItemPrinter::ItemPrinter(platform::EventPump& pump, std::chrono::milliseconds loadTimeout)
    : page_(pump), loadTimeout_(loadTimeout) {}

void ItemPrinter::print(const mail::ItemContent& item, platform::Printers& printers) {
    page_.setHtml(printoutHtml(item));
    if (!page_.waitUntilComplete(loadTimeout_))
        throw Failure(QStringLiteral("The message \"%1\" could not be laid out for printing "
                                     "within %2 seconds.")
                          .arg(item.subject)
                          .arg(loadTimeout_.count() / 1000.0));
    page_.printToDefaultPrinter(printers, item.subject);
}

} // namespace pendrel::printout
