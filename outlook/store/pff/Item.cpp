/*
 * Wraps one owned libpff item. It reads the item's properties by tag through a RecordEntry made
 * for each call, and walks its subfolders and messages as a folder. Items are move-only: a move
 * hands the handle over and leaves the source empty, so the handle is freed exactly once. Every
 * Item made here passes on sizeLimit_, so values read from child items are bounded by the same
 * file size.
 */
#include "outlook/store/pff/Item.h"

#include "outlook/store/pff/RecordEntry.h"

#include <utility>

namespace pendrel::outlook::pff {

Item::Item(libpff_item_t* item, qint64 sizeLimit) : item_(item), sizeLimit_(sizeLimit) {}

Item::~Item() {
    // Any error from freeing the handle is dropped.
    libpff_item_free(&item_, nullptr);
}

// std::exchange empties the source, so only this object frees the handle.
Item::Item(Item&& other) noexcept
    : item_(std::exchange(other.item_, nullptr)), sizeLimit_(other.sizeLimit_) {}

Item& Item::operator=(Item&& other) noexcept {
    // Without the self-move guard, the handle would be freed and then assigned back to itself.
    if (this != &other) {
        libpff_item_free(&item_, nullptr);
        item_ = std::exchange(other.item_, nullptr);
        sizeLimit_ = other.sizeLimit_;
    }
    return *this;
}

void Item::checkSize(quint64 size) const {
    // With a limit of 3,004,096, a size of 5,000,000 throws. A default-constructed Item has a
    // limit of 0, so for it every nonzero size throws.
    if (size > static_cast<quint64>(sizeLimit_))
        throw Failure(QStringLiteral("The item is damaged: a value is larger than the file"),
                      errors::kFailed);
}

uint32_t Item::identifier() const {
    Error error;
    uint32_t id = 0;
    if (libpff_item_get_identifier(item_, &id, error.out()) != 1)
        throw failure(QStringLiteral("The item's identifier could not be read"), error);
    return id;
}

int Item::recordSetCount() const {
    Error error;
    int count = 0;
    if (libpff_item_get_number_of_record_sets(item_, &count, error.out()) != 1)
        throw failure(QStringLiteral("The item's properties could not be read"), error);
    return count;
}

std::optional<QString> Item::string(uint32_t entryType, int recordSet) const {
    // Each read opens the property set and looks the tag up afresh. The constructor throws when
    // the set cannot be read, while a missing tag gives nullopt.
    const RecordEntry entry(item_, recordSet, entryType);
    if (!entry.found())
        return std::nullopt;
    // Passing the limit lets RecordEntry reject an oversized text before allocating room for it.
    return entry.utf8String(sizeLimit_);
}

std::optional<QByteArray> Item::binary(uint32_t entryType, int recordSet) const {
    const RecordEntry entry(item_, recordSet, entryType);
    if (!entry.found())
        return std::nullopt;
    return entry.data(sizeLimit_);
}

std::optional<uint32_t> Item::integer(uint32_t entryType, int recordSet) const {
    const RecordEntry entry(item_, recordSet, entryType);
    if (!entry.found())
        return std::nullopt;
    return entry.integer32();
}

std::optional<uint64_t> Item::filetime(uint32_t entryType, int recordSet) const {
    const RecordEntry entry(item_, recordSet, entryType);
    if (!entry.found())
        return std::nullopt;
    return entry.filetime();
}

std::optional<double> Item::floatingPoint(uint32_t entryType, int recordSet) const {
    const RecordEntry entry(item_, recordSet, entryType);
    if (!entry.found())
        return std::nullopt;
    return entry.floatingPoint();
}

int Item::subFolderCount() const {
    Error error;
    int count = 0;
    if (libpff_folder_get_number_of_sub_folders(item_, &count, error.out()) != 1)
        throw failure(QStringLiteral("The folder's subfolders could not be read"), error);
    return count;
}

Item Item::subFolder(int index) const {
    Error error;
    libpff_item_t* sub = nullptr;
    // Any result other than 1 throws, including a 0 for an index with no subfolder. Valid indexes
    // run from 0 to subFolderCount() - 1.
    if (libpff_folder_get_sub_folder(item_, index, &sub, error.out()) != 1)
        throw failure(QStringLiteral("A subfolder could not be opened"), error);
    return Item(sub, sizeLimit_);
}

int Item::subMessageCount() const {
    Error error;
    int count = 0;
    if (libpff_folder_get_number_of_sub_messages(item_, &count, error.out()) != 1)
        throw failure(QStringLiteral("The folder's items could not be read"), error);
    return count;
}

Item Item::subMessage(int index) const {
    Error error;
    libpff_item_t* sub = nullptr;
    if (libpff_folder_get_sub_message(item_, index, &sub, error.out()) != 1)
        throw failure(QStringLiteral("Could not open the item"), error);
    return Item(sub, sizeLimit_);
}

} // namespace pendrel::outlook::pff
