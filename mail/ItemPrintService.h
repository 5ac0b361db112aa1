#pragma once
// Where an item goes when its mail source prints it: something that lays the
// item out as a mail message and prints it on the current default printer.
#include "mail/ItemContent.h"

namespace pendrel::mail {

class ItemPrintService {
public:
    virtual ~ItemPrintService() = default;
    // Prints the item; raises a Failure when it cannot.
    virtual void printItem(const ItemContent& item) = 0;
};

} // namespace pendrel::mail
