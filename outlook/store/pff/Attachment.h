#pragma once
// The reads that only an attachment item answers.
#include "outlook/store/pff/Item.h"

#include <QByteArray>
#include <optional>

namespace pendrel::outlook::pff {

class Attachment {
public:
    explicit Attachment(const Item& item) : item_(item) {}

    // A file's bytes ('d'), an attached Outlook item ('i') or a reference ('r').
    int type() const;
    // The file's bytes; empty for an attached item or a reference.
    QByteArray data() const;
    // The attached item; nullopt when the attachment is not one.
    std::optional<Item> attachedItem() const;

private:
    const Item& item_;
};

} // namespace pendrel::outlook::pff
