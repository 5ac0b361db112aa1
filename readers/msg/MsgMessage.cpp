/*
 * Presents a message storage of a compound file, with its recipient and attachment storages, as
 * the property interfaces that the shared message-content rules read. The constructor parses the
 * message's own storage and each numbered recipient and attachment storage up front, in number
 * order. Attachments are held shared, so each MsgAttachment handed out can outlive the call. An
 * attached message is parsed only when its subject or content is asked for.
 */
#include "readers/msg/MsgMessage.h"

#include "outlook/store/PropertyTags.h"
#include "readers/rtf/CompressedRtf.h"

namespace pendrel::readers {

namespace {

namespace tags = outlook::tags;

// Property type codes: binary data kept as a stream, and an object kept as a substorage, as an
// attached message is.
constexpr uint16_t kTypeBinary = 0x0102;
constexpr uint16_t kTypeObject = 0x000d;

class MsgAttachment final : public outlook::AttachmentProperties {
public:
    explicit MsgAttachment(std::shared_ptr<const MsgStorage> storage)
        : storage_(std::move(storage)) {}

    std::optional<QString> text(uint32_t tag) const override { return storage_->text(tag); }

    // An attached message is a storage of its own; so is an attached object of
    // another program, which says so by its method, or, where the method is
    // missing, by holding no message properties.
    bool isItem() const override {
        const auto method = storage_->integer(tags::kAttachMethod);
        // A method that is present but is not the embedded-message one rules out an item at once.
        if (method && *method != tags::kAttachEmbeddedMessage)
            return false;
        const auto attached = storage_->substorage(tags::kAttachData, kTypeObject);
        if (!attached)
            return false;
        return method || attached->subItem(QStringLiteral("__properties_version1.0"));
    }

    std::optional<QString> itemSubject() const override {
        auto item = storage_->substorage(tags::kAttachData, kTypeObject);
        if (!item)
            return std::nullopt;
        // A bare MsgStorage reads only the attached message's own fields, with the parent's size
        // limit and code page, so its recipients and attachments are not parsed just to get a
        // subject.
        const MsgStorage attached(std::move(*item), MsgStorage::Kind::AttachedMessage,
                                  storage_->sizeLimit(), storage_->codePage());
        return attached.text(tags::kSubject);
    }

    QByteArray data() const override {
        // An attachment without a binary data stream gives empty bytes, not a failure.
        return storage_->stream(tags::kAttachData, kTypeBinary).value_or(QByteArray());
    }

    void readAttachedMessage(
        const std::function<void(const outlook::MessageProperties&)>& read) const override {
        // This is the same test as isItem(), so an object of another program is not read as a
        // message here.
        if (!isItem())
            return;
        auto item = storage_->substorage(tags::kAttachData, kTypeObject);
        if (!item)
            return;
        // The attached message exists only during the callback, so read must not keep a reference
        // to it.
        const MsgMessage attached(std::move(*item), MsgStorage::Kind::AttachedMessage,
                                  storage_->sizeLimit(), storage_->codePage());
        read(attached);
    }

private:
    std::shared_ptr<const MsgStorage> storage_;
};

} // namespace

MsgMessage::MsgMessage(cfb::Item storage, MsgStorage::Kind kind, qint64 sizeLimit, int codePage)
    : message_(std::move(storage), kind, sizeLimit, codePage) {
    // Recipients and attachments get message_.codePage(), which differs from the codePage argument
    // when the message named a code page of its own.
    for (auto& item : message_.numbered(QStringLiteral("__recip_version1.0_#")))
        recipients_.emplace_back(std::move(item), MsgStorage::Kind::Recipient, sizeLimit,
                                 message_.codePage());
    for (auto& item : message_.numbered(QStringLiteral("__attach_version1.0_#")))
        attachments_.push_back(std::make_shared<const MsgStorage>(
            std::move(item), MsgStorage::Kind::Attachment, sizeLimit, message_.codePage()));
}

std::optional<QString> MsgMessage::text(uint32_t tag) const {
    return message_.text(tag);
}

std::optional<uint32_t> MsgMessage::integer(uint32_t tag) const {
    return message_.integer(tag);
}

std::optional<uint64_t> MsgMessage::deliveryTime() const {
    return message_.time(tags::kDeliveryTime);
}

std::optional<uint64_t> MsgMessage::clientSubmitTime() const {
    return message_.time(tags::kClientSubmitTime);
}

std::optional<QString> MsgMessage::plainBody() const {
    return message_.text(tags::kPlainBody);
}

// The HTML body is kept as bytes as written, or now and then as a text; a
// text is handed out as UTF-8 (htmlBodyCharset()).
std::optional<QByteArray> MsgMessage::htmlBody() const {
    if (auto bytes = message_.stream(tags::kHtmlBody, kTypeBinary))
        return bytes;
    if (const auto text = message_.text(tags::kHtmlBody))
        return text->toUtf8();
    return std::nullopt;
}

QByteArray MsgMessage::htmlBodyCharset() const {
    // This checks the same stream as htmlBody(), so the charset matches the form it returns: empty
    // for stored bytes, utf-8 for a text.
    if (message_.has(tags::kHtmlBody, kTypeBinary))
        return {};
    return message_.text(tags::kHtmlBody) ? QByteArrayLiteral("utf-8") : QByteArray();
}

std::optional<QByteArray> MsgMessage::rtfBody() const {
    const auto stored = message_.stream(tags::kRtfCompressed, kTypeBinary);
    if (!stored)
        return std::nullopt;
    return decompressRtf(*stored);
}

int MsgMessage::recipientCount() const {
    return static_cast<int>(recipients_.size());
}

std::optional<QString> MsgMessage::recipientText(int row, uint32_t tag) const {
    // at() throws std::out_of_range for a row outside 0 to recipientCount()-1.
    return recipients_.at(static_cast<size_t>(row)).text(tag);
}

std::optional<uint32_t> MsgMessage::recipientInteger(int row, uint32_t tag) const {
    return recipients_.at(static_cast<size_t>(row)).integer(tag);
}

int MsgMessage::attachmentCount() const {
    return static_cast<int>(attachments_.size());
}

std::unique_ptr<outlook::AttachmentProperties> MsgMessage::attachment(int index) const {
    return std::make_unique<MsgAttachment>(attachments_.at(static_cast<size_t>(index)));
}

} // namespace pendrel::readers
