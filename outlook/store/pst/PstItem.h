#pragma once
// An item of a store. Every member reads from the file when it is called;
// nothing is kept between calls.
#include "outlook/Automation.h"
#include "outlook/store/pff/Item.h"
#include "outlook/store/pst/Store.h"
#include "outlook/store/pst/StoredValues.h"

#include <memory>

namespace pendrel::outlook::pst {

class PstItem final : public Item {
public:
    PstItem(std::shared_ptr<Store> store, pff::Item message);

    int Class() override;
    QDateTime ReceivedTime() override;
    QString SenderName() override;
    QString SenderEmailAddress() override;
    QString SenderEmailType() override;
    QString subject() override;
    QString Body() override;
    QString EntryID() override;
    void PrintOut() override;
    mail::ItemContent content() override;

private:
    std::shared_ptr<Store> store_;
    pff::Item message_;
};

// Throws a Failure that starts "Could not open the item" unless the message's
// properties can be read.
void checkReadable(const pff::Item& message);

} // namespace pendrel::outlook::pst
