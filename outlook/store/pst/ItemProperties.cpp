/*
 * Adapts a data file's message item to MessageProperties so that shared content-building code can
 * read it: each accessor wraps the held item in a pff::Message, or calls the item directly, and
 * returns what the library gives. The recipient table, and each attachment's embedded item, are
 * fetched once and kept in mutable members, so the const accessors can be called many times
 * without reopening anything. Attachments are handed out as AttachmentItem objects, which can in
 * turn show an embedded message through a new ItemProperties, so readers can descend into attached
 * mail.
 */
#include "outlook/store/pst/ItemProperties.h"

#include "outlook/store/PropertyTags.h"
#include "outlook/store/pff/Attachment.h"
#include "outlook/store/pff/Message.h"

namespace pendrel::outlook::pst {

namespace {

// Shows one attachment as AttachmentProperties; it owns its attachment item, while ItemProperties
// only refers to the message it was given.
class AttachmentItem final : public AttachmentProperties {
public:
    explicit AttachmentItem(pff::Item item) : item_(std::move(item)) {}

    std::optional<QString> text(uint32_t tag) const override { return item_.string(tag); }
    bool isItem() const override {
        return pff::Attachment(item_).type() == LIBPFF_ATTACHMENT_TYPE_ITEM;
    }
    std::optional<QString> itemSubject() const override {
        // The subject comes from the embedded item, so an attachment without one yields no
        // subject.
        const pff::Item* item = attachedItem();
        if (!item)
            return std::nullopt;
        return pff::Message(*item).string(tags::kSubject);
    }
    QByteArray data() const override { return pff::Attachment(item_).data(); }
    void
    readAttachedMessage(const std::function<void(const MessageProperties&)>& read) const override {
        // The ItemProperties given to read refers to the kept attached_ item, so it stays valid
        // only while this AttachmentItem lives.
        if (const pff::Item* item = attachedItem())
            read(ItemProperties(*item));
    }

private:
    // The library opens an attachment's item once: asked a second time, it
    // fails. The item is kept from the first time.
    const pff::Item* attachedItem() const {
        if (!attachedRead_) {
            attached_ = pff::Attachment(item_).attachedItem();
            attachedRead_ = true;
        }
        // An empty result is kept as well, so an attachment without an item is not asked again.
        return attached_ ? &*attached_ : nullptr;
    }

    pff::Item item_;
    mutable std::optional<pff::Item> attached_;
    mutable bool attachedRead_ = false;
};

} // namespace

std::optional<QString> ItemProperties::text(uint32_t tag) const {
    return pff::Message(message_).string(tag);
}

std::optional<uint32_t> ItemProperties::integer(uint32_t tag) const {
    return message_.integer(tag);
}

std::optional<uint64_t> ItemProperties::deliveryTime() const {
    return pff::Message(message_).deliveryTime();
}

std::optional<uint64_t> ItemProperties::clientSubmitTime() const {
    return pff::Message(message_).clientSubmitTime();
}

std::optional<QString> ItemProperties::plainBody() const {
    return pff::Message(message_).plainTextBody();
}

std::optional<QByteArray> ItemProperties::htmlBody() const {
    return pff::Message(message_).htmlBody();
}

std::optional<QByteArray> ItemProperties::rtfBody() const {
    return pff::Message(message_).rtfBody();
}

// Kept after the first read, including an empty result; all three recipient accessors go through
// here, so a message without a table reports 0 rows and no values.
const pff::Item* ItemProperties::recipients() const {
    if (!recipientsRead_) {
        recipients_ = pff::Message(message_).recipients();
        recipientsRead_ = true;
    }
    return recipients_ ? &*recipients_ : nullptr;
}

int ItemProperties::recipientCount() const {
    const pff::Item* table = recipients();
    return table ? table->recordSetCount() : 0;
}

std::optional<QString> ItemProperties::recipientText(int row, uint32_t tag) const {
    const pff::Item* table = recipients();
    // row selects the record set within the recipient table.
    return table ? table->string(tag, row) : std::nullopt;
}

std::optional<uint32_t> ItemProperties::recipientInteger(int row, uint32_t tag) const {
    const pff::Item* table = recipients();
    return table ? table->integer(tag, row) : std::nullopt;
}

int ItemProperties::attachmentCount() const {
    return pff::Message(message_).attachmentCount();
}

std::unique_ptr<AttachmentProperties> ItemProperties::attachment(int index) const {
    // Each call builds a new AttachmentItem, so its kept embedded item is not shared with earlier
    // calls for the same index.
    return std::make_unique<AttachmentItem>(pff::Message(message_).attachment(index));
}

} // namespace pendrel::outlook::pst
