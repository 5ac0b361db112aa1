#pragma once
// A stored message's properties, as the reader of its file answers them: an
// item of a data file (pst/) or a message file (readers/msg/). The content of a
// message is made from these by one set of rules (MessageContent.h), so the
// same message reads and prints the same from either file.
//
// Every member reads when it is called and may throw Failure; a property the
// message does not have is std::nullopt.
#include <QByteArray>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace pendrel::outlook {

class MessageProperties;

class AttachmentProperties {
public:
    virtual ~AttachmentProperties() = default;

    // A text property by tag number (tags::kAttachLongFileName).
    virtual std::optional<QString> text(uint32_t tag) const = 0;
    // True for an attached message (or other Outlook item) rather than a file.
    virtual bool isItem() const = 0;
    // The attached item's subject as stored; nullopt when it has none.
    virtual std::optional<QString> itemSubject() const = 0;
    // The file's bytes; empty for an attached item.
    virtual QByteArray data() const = 0;
    // Calls `read` with the attached message's properties, which live only for
    // the call; does nothing for an attachment that holds no message.
    virtual void
    readAttachedMessage(const std::function<void(const MessageProperties&)>& /*read*/) const {}
};

class MessageProperties {
public:
    virtual ~MessageProperties() = default;

    // A text property by tag number (tags::kSubject), read in whatever form it
    // is stored (Unicode, or 8-bit in the message's code page).
    virtual std::optional<QString> text(uint32_t tag) const = 0;
    // A 32-bit integer property (a code page).
    virtual std::optional<uint32_t> integer(uint32_t tag) const = 0;
    // FILETIME values: 100-nanosecond steps since 1601-01-01 UTC.
    virtual std::optional<uint64_t> deliveryTime() const = 0;
    virtual std::optional<uint64_t> clientSubmitTime() const = 0;

    virtual std::optional<QString> plainBody() const = 0;
    // The HTML body as stored.
    virtual std::optional<QByteArray> htmlBody() const = 0;
    // The character set the HTML body's stored form fixes (a body kept as a
    // Unicode text and handed out as UTF-8); empty when the bytes are as written.
    virtual QByteArray htmlBodyCharset() const { return {}; }
    // The RTF body, decompressed.
    virtual std::optional<QByteArray> rtfBody() const = 0;

    // The recipient table, one row per recipient.
    virtual int recipientCount() const = 0;
    virtual std::optional<QString> recipientText(int row, uint32_t tag) const = 0;
    virtual std::optional<uint32_t> recipientInteger(int row, uint32_t tag) const = 0;

    virtual int attachmentCount() const = 0;
    virtual std::unique_ptr<AttachmentProperties> attachment(int index) const = 0;
};

} // namespace pendrel::outlook
