/*
 * Finds one property of an item by tag within one property set and reads its value as bytes, UTF-8
 * text, a 32-bit integer, a FILETIME or a double. The constructor opens the set and looks up the
 * entry; the destructor frees both. The readers use entry_ directly, so they are called only after
 * found() is true. Byte and text reads check the reported size against the caller's limit before
 * allocating.
 */
#include "outlook/store/pff/RecordEntry.h"

#include <vector>

namespace pendrel::outlook::pff {

RecordEntry::RecordEntry(libpff_item_t* item, int recordSet, uint32_t entryType) {
    Error error;
    // Any result but 1 throws, including for a set index the item does not have.
    if (libpff_item_get_record_set_by_index(item, recordSet, &set_, error.out()) != 1)
        throw failure(QStringLiteral("The item's properties could not be read"), error);
    // Matching any value type finds the tag whatever type it is stored as. The reader that is
    // called later does the conversion, and throws if it cannot.
    const int result = libpff_record_set_get_entry_by_type(
        set_, entryType, 0, &entry_, LIBPFF_ENTRY_VALUE_FLAG_MATCH_ANY_VALUE_TYPE, error.out());
    if (result == -1)
        throw failure(QStringLiteral("A property of the item could not be read"), error);
    // A null entry_ is what found() reports as a missing property.
    if (result == 0)
        entry_ = nullptr;
}

RecordEntry::~RecordEntry() {
    // Frees the entry before the set it was taken from. Errors from freeing are dropped.
    libpff_record_entry_free(&entry_, nullptr);
    libpff_record_set_free(&set_, nullptr);
}

size_t RecordEntry::dataSize() const {
    Error error;
    size_t size = 0;
    if (libpff_record_entry_get_data_size(entry_, &size, error.out()) != 1)
        throw failure(QStringLiteral("The size of a property could not be read"), error);
    return size;
}

QByteArray RecordEntry::data(qint64 sizeLimit) const {
    const size_t size = dataSize();
    // The size is checked before the buffer is made, so a damaged entry cannot force a huge
    // allocation.
    if (size > static_cast<quint64>(sizeLimit))
        throw Failure(QStringLiteral("A property of the item is damaged"), errors::kFailed);
    QByteArray bytes(static_cast<qsizetype>(size), '\0');
    // A zero-size value returns empty bytes without asking libpff for data.
    if (size == 0)
        return bytes;
    Error error;
    if (libpff_record_entry_get_data(entry_, reinterpret_cast<uint8_t*>(bytes.data()), size,
                                     error.out()) != 1)
        throw failure(QStringLiteral("A property of the item could not be read"), error);
    return bytes;
}

QString RecordEntry::utf8String(qint64 sizeLimit) const {
    Error error;
    size_t size = 0;
    if (libpff_record_entry_get_data_as_utf8_string_size(entry_, &size, error.out()) != 1)
        throw failure(QStringLiteral("A text of the item could not be read"), error);
    // The size counts the terminating zero. A value above the limit is taken as damage, not data.
    if (size > static_cast<quint64>(sizeLimit))
        throw Failure(QStringLiteral("A text of the item is damaged"), errors::kFailed);
    // A size of 1 holds only the terminator, so the text is empty.
    if (size <= 1)
        return QString();
    std::vector<uint8_t> buffer(size, 0);
    if (libpff_record_entry_get_data_as_utf8_string(entry_, buffer.data(), size, error.out()) != 1)
        throw failure(QStringLiteral("A text of the item could not be read"), error);
    // Decodes only up to the first zero within size, dropping the terminator.
    return QString::fromUtf8(
        reinterpret_cast<const char*>(buffer.data()),
        static_cast<qsizetype>(qstrnlen(reinterpret_cast<const char*>(buffer.data()), size)));
}

uint32_t RecordEntry::integer32() const {
    Error error;
    uint32_t value = 0;
    // A stored value that cannot be read as a 32-bit integer makes this throw.
    if (libpff_record_entry_get_data_as_32bit_integer(entry_, &value, error.out()) != 1)
        throw failure(QStringLiteral("A number of the item could not be read"), error);
    return value;
}

uint64_t RecordEntry::filetime() const {
    Error error;
    uint64_t value = 0;
    if (libpff_record_entry_get_data_as_filetime(entry_, &value, error.out()) != 1)
        throw failure(QStringLiteral("A time of the item could not be read"), error);
    return value;
}

double RecordEntry::floatingPoint() const {
    Error error;
    double value = 0;
    if (libpff_record_entry_get_data_as_floating_point(entry_, &value, error.out()) != 1)
        throw failure(QStringLiteral("A number of the item could not be read"), error);
    return value;
}

} // namespace pendrel::outlook::pff
