#pragma once
// One storage of a message file (the message, an attached message, a
// recipient or an attachment) and the properties it holds: each variable-size
// property in a stream of its own named by its tag and type
// ("__substg1.0_0037001F"), the fixed-size ones (numbers, times) in the
// property stream "__properties_version1.0".
#include "readers/msg/cfb/Item.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

namespace pendrel::readers {

class MsgStorage {
public:
    // What the storage is: its property stream's header is as long as that says.
    enum class Kind { Message, AttachedMessage, Recipient, Attachment };

    // Reads the property stream. sizeLimit bounds every stream (the file's
    // size); codePage is the one 8-bit texts are written in when the storage
    // names none of its own. Throws Failure when the property stream is
    // missing or damaged.
    MsgStorage(cfb::Item storage, Kind kind, qint64 sizeLimit, int codePage);

    // A text property by tag number: Unicode (001F), else 8-bit in the code page (001E).
    std::optional<QString> text(uint32_t tag) const;
    // Whether the storage holds a variable-size property of this type.
    bool has(uint32_t tag, uint16_t type) const;
    // The bytes of a variable-size property of this type (0x0102 binary).
    std::optional<QByteArray> stream(uint32_t tag, uint16_t type) const;
    // Fixed-size properties: a 32-bit integer (0003), a time (0040, FILETIME).
    std::optional<uint32_t> integer(uint32_t tag) const;
    std::optional<uint64_t> time(uint32_t tag) const;

    // The storage below this one holding the property, when it is one
    // ("__substg1.0_3701000D", an attached message or object).
    std::optional<cfb::Item> substorage(uint32_t tag, uint16_t type) const;
    // The storages below this one whose names start with prefix and end in
    // "#" and eight hexadecimal digits, in the order of those numbers.
    std::vector<cfb::Item> numbered(const QString& prefix) const;

    int codePage() const { return codePage_; }
    qint64 sizeLimit() const { return sizeLimit_; }

private:
    std::optional<QByteArray> fixedValue(uint32_t tag, uint16_t type) const;

    cfb::Item storage_;
    qint64 sizeLimit_;
    int codePage_;
    // The 8-byte value of each fixed-size property, by its tag and type.
    QHash<uint32_t, QByteArray> fixed_;
};

} // namespace pendrel::readers
