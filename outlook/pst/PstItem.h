#pragma once
// An item of a store. Every member reads from the file when it is called;
// nothing is kept between calls.
#include "outlook/Automation.h"
#include "outlook/pff/Item.h"
#include "outlook/pst/Store.h"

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
    ItemContent content() override;

private:
    QString text(uint32_t entryType, uint32_t fallbackEntryType = 0) const;

    std::shared_ptr<Store> store_;
    pff::Item message_;
};

// Throws a Failure that starts "Could not open the item" unless the message's
// properties can be read.
void checkReadable(const pff::Item& message);

// A FILETIME (100-nanosecond steps since 1601-01-01 UTC) as local time, to the
// whole second; null for 0.
QDateTime fromFileTime(uint64_t fileTime);

// A subject as stored, without the marker some files put before it (0x01 and a
// character that tells the length of the "RE: " prefix).
QString storedSubject(const QString& raw);

} // namespace pendrel::outlook::pst
