#pragma once
// One property of a libpff item, found by its tag number in one property set;
// the set and the entry are owned and freed here.
#include "outlook/store/pff/Error.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <libpff.h>

namespace pendrel::outlook::pff {

class RecordEntry {
public:
    // Looks the property up; found() tells whether the item has it. Throws
    // Failure when the property set cannot be read.
    RecordEntry(libpff_item_t* item, int recordSet, uint32_t entryType);
    ~RecordEntry();
    RecordEntry(const RecordEntry&) = delete;
    RecordEntry& operator=(const RecordEntry&) = delete;

    bool found() const { return entry_ != nullptr; }
    size_t dataSize() const;
    QByteArray data(qint64 sizeLimit) const;
    QString utf8String(qint64 sizeLimit) const;
    uint32_t integer32() const;
    // A time: 100-nanosecond steps since 1601-01-01 UTC.
    uint64_t filetime() const;
    double floatingPoint() const;

private:
    libpff_record_set_t* set_ = nullptr;
    libpff_record_entry_t* entry_ = nullptr;
};

} // namespace pendrel::outlook::pff
