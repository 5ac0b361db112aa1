/*
 * Reads an attachment's kind, its stored bytes and the item attached inside it, all through the
 * libpff item that the Attachment holds by reference, so that Item must outlive the Attachment.
 * Each libpff result of -1 becomes a thrown Failure carrying the library's reason. A result of 0
 * becomes an empty byte array or nullopt.
 */
#include "outlook/store/pff/Attachment.h"

namespace pendrel::outlook::pff {

int Attachment::type() const {
    Error error;
    int type = 0;
    if (libpff_attachment_get_type(item_.get(), &type, error.out()) != 1)
        throw failure(QStringLiteral("The kind of an attachment could not be read"), error);
    return type;
}

QByteArray Attachment::data() const {
    Error error;
    size64_t size = 0;
    const int result = libpff_attachment_get_data_size(item_.get(), &size, error.out());
    if (result == -1)
        throw failure(QStringLiteral("An attachment could not be read"), error);
    // A result of 0 means the attachment holds no data of its own, as with an attached item or a
    // reference. It is answered with empty bytes, the same as a size of zero.
    if (result == 0 || size == 0)
        return {};
    // The size is checked before the buffer is allocated, so a damaged size far beyond the file
    // throws instead of allocating.
    item_.checkSize(size);
    QByteArray bytes(static_cast<qsizetype>(size), '\0');
    // The read position belongs to the attachment handle, so seeking to the start lets a second
    // data() call read the whole attachment again.
    if (libpff_attachment_data_seek_offset(item_.get(), 0, SEEK_SET, error.out()) < 0)
        throw failure(QStringLiteral("An attachment could not be read"), error);
    qsizetype done = 0;
    // A read may return fewer bytes than asked, so reading continues until the buffer is full.
    while (done < bytes.size()) {
        const ssize_t read = libpff_attachment_data_read_buffer(
            item_.get(), reinterpret_cast<uint8_t*>(bytes.data()) + done,
            static_cast<size_t>(bytes.size() - done), error.out());
        if (read < 0)
            throw failure(QStringLiteral("An attachment could not be read"), error);
        // A read of 0 before the size is reached ends the loop instead of spinning.
        if (read == 0)
            break;
        done += read;
    }
    // Drops the unfilled tail: a size of 100 with only 60 bytes read gives 60 bytes.
    bytes.truncate(done);
    return bytes;
}

std::optional<Item> Attachment::attachedItem() const {
    Error error;
    libpff_item_t* attached = nullptr;
    const int result = libpff_attachment_get_item(item_.get(), &attached, error.out());
    if (result == -1)
        throw failure(QStringLiteral("An attached item could not be opened"), error);
    if (result == 0)
        return std::nullopt;
    // The new Item owns the attached handle and takes the same size limit as its parent.
    return Item(attached, item_.sizeLimit());
}

} // namespace pendrel::outlook::pff
