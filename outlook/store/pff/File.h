#pragma once
// A data file opened with libpff for reading, owned and closed here.
#include "outlook/store/pff/Item.h"

#include <QString>
#include <libpff.h>
#include <optional>

namespace pendrel::outlook::pff {

class File {
public:
    // Opens the file at path; throws Failure with the library's reason when it
    // cannot be opened.
    explicit File(const QString& path);
    ~File();
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    // The largest value that can be read from the file: no stored value is
    // larger than the file (texts may grow when turned into UTF-8).
    qint64 sizeLimit() const { return sizeLimit_; }

    // The message store item (store properties); nullopt when the file has none.
    std::optional<Item> messageStore() const;
    // The folder above every other; nullopt when the file has none.
    std::optional<Item> rootFolder() const;
    // The item with this node identifier; nullopt when the file has none.
    std::optional<Item> itemByIdentifier(uint32_t identifier) const;

private:
    libpff_file_t* file_ = nullptr;
    bool open_ = false;
    qint64 sizeLimit_ = 0;
};

// True when the bytes at path begin as an Outlook data file does.
bool hasDataFileSignature(const QString& path);

} // namespace pendrel::outlook::pff
