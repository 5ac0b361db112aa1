#pragma once
// The reads that only a message item answers: texts in the message's own code
// page, its times, bodies, recipients and attachments.
#include "outlook/store/pff/Item.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <optional>

namespace pendrel::outlook::pff {

class Message {
public:
    explicit Message(const Item& item) : item_(item) {}

    // A text property (subject, sender ...), by property tag number.
    std::optional<QString> string(uint32_t entryType) const;
    // FILETIME values: 100-nanosecond steps since 1601-01-01 UTC.
    std::optional<uint64_t> deliveryTime() const;
    std::optional<uint64_t> clientSubmitTime() const;

    std::optional<QString> plainTextBody() const;
    // The HTML body as stored, in the message's character set.
    std::optional<QByteArray> htmlBody() const;
    // The RTF body, decompressed.
    std::optional<QByteArray> rtfBody() const;

    // The recipient table: one property set per recipient.
    std::optional<Item> recipients() const;
    int attachmentCount() const;
    Item attachment(int index) const;

private:
    const Item& item_;
};

} // namespace pendrel::outlook::pff
