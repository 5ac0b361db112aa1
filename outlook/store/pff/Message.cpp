/*
 * Reads message-level values of an item held by reference: texts through libpff's message string
 * getters, delivery and submit times, the three bodies, the recipient table and attachments. Each
 * call follows libpff's 1/0/-1 result convention. A 0 becomes nullopt, so an absent value can be
 * told apart from an empty one, and -1 throws a Failure with the library's reason. Sizes are
 * checked against the item's limit before any buffer is allocated. Recipient and attachment
 * handles come back as new owning Items with the same limit.
 */
#include "outlook/store/pff/Message.h"

#include <vector>

namespace pendrel::outlook::pff {

namespace {

using SizeFunction = int (*)(libpff_item_t*, size_t*, libpff_error_t**);
using ReadFunction = int (*)(libpff_item_t*, uint8_t*, size_t, libpff_error_t**);

// A body that libpff hands out with its size first; the size counts a final zero.
std::optional<QByteArray> readBody(const Item& item, SizeFunction sizeOf, ReadFunction read,
                                   const QString& what) {
    // sizeOf and read must be a matching pair of libpff getters for the same body kind.
    Error error;
    size_t size = 0;
    int result = sizeOf(item.get(), &size, error.out());
    if (result == -1)
        throw failure(what + QStringLiteral(" could not be read"), error);
    // A result of 0 means the message has no body of this kind. That gives nullopt, not an empty
    // body.
    if (result == 0)
        return std::nullopt;
    // Checked before allocating, so a damaged size cannot force a huge buffer.
    item.checkSize(size);
    // A body whose size is zero is present but empty.
    if (size == 0)
        return QByteArray();
    QByteArray bytes(static_cast<qsizetype>(size), '\0');
    result = read(item.get(), reinterpret_cast<uint8_t*>(bytes.data()), size, error.out());
    if (result == -1)
        throw failure(what + QStringLiteral(" could not be read"), error);
    if (result == 0)
        return std::nullopt;
    // Chops every trailing zero, not only the terminator: a size of 6 for "Hello" plus its
    // terminator gives 5 bytes.
    while (!bytes.isEmpty() && bytes.endsWith('\0'))
        bytes.chop(1);
    return bytes;
}

} // namespace

std::optional<QString> Message::string(uint32_t entryType) const {
    Error error;
    size_t size = 0;
    int result =
        libpff_message_get_entry_value_utf8_string_size(item_.get(), entryType, &size, error.out());
    if (result == -1)
        throw failure(QStringLiteral("A text of the item could not be read"), error);
    if (result == 0)
        return std::nullopt;
    item_.checkSize(size);
    // The size counts the final zero, so a size of 1 is a present but empty text.
    if (size <= 1)
        return QString();
    std::vector<uint8_t> buffer(size, 0);
    result = libpff_message_get_entry_value_utf8_string(item_.get(), entryType, buffer.data(), size,
                                                        error.out());
    if (result == -1)
        throw failure(QStringLiteral("A text of the item could not be read"), error);
    if (result == 0)
        return std::nullopt;
    const char* text = reinterpret_cast<const char*>(buffer.data());
    // qstrnlen stops at the first zero within size. This drops the terminator and never reads past
    // the buffer.
    return QString::fromUtf8(text, static_cast<qsizetype>(qstrnlen(text, size)));
}

std::optional<uint64_t> Message::deliveryTime() const {
    Error error;
    uint64_t value = 0;
    const int result = libpff_message_get_delivery_time(item_.get(), &value, error.out());
    if (result == -1)
        throw failure(QStringLiteral("The item's delivery time could not be read"), error);
    // A result of 0, meaning no such time, gives nullopt.
    return result == 1 ? std::optional<uint64_t>(value) : std::nullopt;
}

std::optional<uint64_t> Message::clientSubmitTime() const {
    Error error;
    uint64_t value = 0;
    const int result = libpff_message_get_client_submit_time(item_.get(), &value, error.out());
    if (result == -1)
        throw failure(QStringLiteral("The item's sending time could not be read"), error);
    return result == 1 ? std::optional<uint64_t>(value) : std::nullopt;
}

std::optional<QString> Message::plainTextBody() const {
    const auto bytes =
        readBody(item_, libpff_message_get_plain_text_body_size, libpff_message_get_plain_text_body,
                 QStringLiteral("The item's text"));
    if (!bytes)
        return std::nullopt;
    // Only the plain body is decoded to a QString, as UTF-8. The HTML and RTF bodies stay as
    // bytes.
    return QString::fromUtf8(*bytes);
}

std::optional<QByteArray> Message::htmlBody() const {
    return readBody(item_, libpff_message_get_html_body_size, libpff_message_get_html_body,
                    QStringLiteral("The item's HTML text"));
}

std::optional<QByteArray> Message::rtfBody() const {
    return readBody(item_, libpff_message_get_rtf_body_size, libpff_message_get_rtf_body,
                    QStringLiteral("The item's RTF text"));
}

std::optional<Item> Message::recipients() const {
    Error error;
    libpff_item_t* table = nullptr;
    const int result = libpff_message_get_recipients(item_.get(), &table, error.out());
    if (result == -1)
        throw failure(QStringLiteral("The item's recipients could not be read"), error);
    if (result == 0)
        return std::nullopt;
    return Item(table, item_.sizeLimit());
}

int Message::attachmentCount() const {
    Error error;
    int count = 0;
    // A result of 0 throws here too; only 1 yields a count.
    if (libpff_message_get_number_of_attachments(item_.get(), &count, error.out()) != 1)
        throw failure(QStringLiteral("The item's attachments could not be read"), error);
    return count;
}

Item Message::attachment(int index) const {
    Error error;
    libpff_item_t* attachment = nullptr;
    if (libpff_message_get_attachment(item_.get(), index, &attachment, error.out()) != 1)
        throw failure(QStringLiteral("An attachment of the item could not be read"), error);
    return Item(attachment, item_.sizeLimit());
}

} // namespace pendrel::outlook::pff
