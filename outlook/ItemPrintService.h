#pragma once
// Where the stand-in's items go when they are printed: something that lays an
// item out as a mail message and prints it on the current default printer.
#include "outlook/ItemContent.h"

namespace pendrel::outlook {

class ItemPrintService {
public:
    virtual ~ItemPrintService() = default;
    // Prints the item; raises a Failure when it cannot.
    virtual void printItem(const ItemContent& item) = 0;
};

} // namespace pendrel::outlook
