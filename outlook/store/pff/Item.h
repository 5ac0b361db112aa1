#pragma once
// One libpff item (folder, message, attachment, recipient table ...), owned and
// freed here, with the reads the program makes of it. A read that fails throws
// Failure; a property the item does not have is std::nullopt.
#include "outlook/store/pff/Error.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <libpff.h>
#include <optional>

namespace pendrel::outlook::pff {

class Item {
public:
    Item() = default;
    // Takes ownership of item. sizeLimit bounds every value read from it: a value
    // that claims more bytes than the file could hold is damage, not data.
    Item(libpff_item_t* item, qint64 sizeLimit);
    ~Item();
    Item(Item&& other) noexcept;
    Item& operator=(Item&& other) noexcept;
    Item(const Item&) = delete;
    Item& operator=(const Item&) = delete;

    libpff_item_t* get() const { return item_; }
    explicit operator bool() const { return item_ != nullptr; }
    qint64 sizeLimit() const { return sizeLimit_; }
    // Throws Failure when size is beyond sizeLimit().
    void checkSize(quint64 size) const;

    // The node identifier within the file.
    uint32_t identifier() const;
    // The number of property sets: 0 when the item's properties are missing.
    int recordSetCount() const;

    // Properties of the first property set, by property tag number (0x3001).
    std::optional<QString> string(uint32_t entryType, int recordSet = 0) const;
    std::optional<QByteArray> binary(uint32_t entryType, int recordSet = 0) const;
    std::optional<uint32_t> integer(uint32_t entryType, int recordSet = 0) const;
    // FILETIME values: 100-nanosecond steps since 1601-01-01 UTC.
    std::optional<uint64_t> filetime(uint32_t entryType, int recordSet = 0) const;
    std::optional<double> floatingPoint(uint32_t entryType, int recordSet = 0) const;

    // As a folder.
    int subFolderCount() const;
    Item subFolder(int index) const;
    int subMessageCount() const;
    Item subMessage(int index) const;

private:
    libpff_item_t* item_ = nullptr;
    qint64 sizeLimit_ = 0;
};

} // namespace pendrel::outlook::pff
