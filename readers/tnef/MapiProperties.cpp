#include "readers/tnef/MapiProperties.h"

#include "platform/Failure.h"

#include <QtEndian>

namespace pendrel::readers::tnef {

namespace {

constexpr quint16 kMultipleValues = 0x1000;
constexpr quint16 kFirstNamedId = 0x8000;

Failure damaged(const QString& what) {
    return Failure(QStringLiteral("a TNEF property list is damaged: %1").arg(what));
}

// The bytes of a fixed-size value as stored; 0 for a type whose values carry
// their own length, -1 for a type this reader does not know (whose length
// cannot be known either).
int fixedSize(quint16 type) {
    switch (type) {
    case 0x0002: // a 16-bit integer, padded to four
    case 0x0003: // 32-bit integer
    case 0x0004: // 32-bit float
    case 0x000A: // error code
    case 0x000B: // boolean, padded to four
        return 4;
    case 0x0005: // double
    case 0x0006: // currency
    case 0x0007: // application time
    case 0x0014: // 64-bit integer
    case 0x0040: // time
        return 8;
    case 0x0048: // class id
        return 16;
    case kTypeObject:
    case kTypeString8:
    case kTypeUnicode:
    case kTypeBinary:
        return 0;
    default:
        return -1;
    }
}

// Reads the list front to back; every length and count is checked against
// what is left before it is used, so no claim reaches past the list and a
// count costs nothing before the bytes it counts are there.
class Cursor {
public:
    explicit Cursor(QByteArrayView bytes) : bytes_(bytes) {}

    qsizetype left() const { return bytes_.size() - at_; }

    quint32 u32(const char* what) {
        if (left() < 4)
            throw damaged(QStringLiteral("it ends inside %1").arg(QLatin1String(what)));
        const quint32 value = qFromLittleEndian<quint32>(bytes_.data() + at_);
        at_ += 4;
        return value;
    }

    QByteArrayView take(quint64 size, const char* what) {
        if (size > quint64(left()))
            throw damaged(QStringLiteral("%1 of %2 bytes runs past its end")
                              .arg(QLatin1String(what))
                              .arg(size));
        const QByteArrayView taken = bytes_.sliced(at_, qsizetype(size));
        at_ += qsizetype(size);
        return taken;
    }

    // Values are padded to four bytes; the padding of the list's last value
    // may be left off.
    void pad(quint64 size) { at_ += qMin(qsizetype((4 - size % 4) % 4), left()); }

    // A count of values of at least minimum bytes each that the list can hold.
    quint32 count(const char* what, qsizetype minimum) {
        const quint32 value = u32(what);
        if (value > quint64(left() / minimum))
            throw damaged(QStringLiteral("%1 of %2 is more than it holds")
                              .arg(QLatin1String(what))
                              .arg(value));
        return value;
    }

private:
    QByteArrayView bytes_;
    qsizetype at_ = 0;
};

} // namespace

void MapiProperties::read(QByteArrayView list) {
    Cursor cursor(list);
    // Each property takes at least its type and id and one four-byte value.
    const quint32 count = cursor.count("a property count", 8);
    for (quint32 n = 0; n < count; ++n) {
        const quint32 tag = cursor.u32("a property's type and id");
        const quint16 type = quint16(tag & 0xFFFF);
        const quint16 id = quint16(tag >> 16);
        if (id >= kFirstNamedId) {
            // A named property: its set's GUID, then a number or a name.
            cursor.take(16, "a property set");
            const quint32 kind = cursor.u32("a property name's kind");
            if (kind == 0) {
                cursor.u32("a property name's number");
            } else if (kind == 1) {
                const quint32 size = cursor.u32("a property name's length");
                cursor.take(size, "a property name");
                cursor.pad(size);
            } else {
                throw damaged(QStringLiteral("a property name of kind %1").arg(kind));
            }
        }
        const bool multiple = type & kMultipleValues;
        const quint16 single = type & ~kMultipleValues;
        const int size = fixedSize(single);
        if (size < 0)
            throw damaged(QStringLiteral("a property of unknown type 0x%1").arg(type, 4, 16));
        // A value of variable size, or one of several, comes after a count; a
        // single fixed-size value stands alone.
        const quint32 values = (size == 0 || multiple) ? cursor.count("a value count", 4) : 1;
        QByteArray first;
        for (quint32 v = 0; v < values; ++v) {
            QByteArrayView value;
            if (size == 0) {
                const quint32 length = cursor.u32("a value's length");
                value = cursor.take(length, "a value");
                cursor.pad(length);
            } else {
                value = cursor.take(quint64(size), "a value");
            }
            if (v == 0)
                first = value.toByteArray();
        }
        // Named properties are the writer's own; a reader asks for none.
        if (id >= kFirstNamedId || first.isEmpty())
            continue;
        if (!values_.contains(tag))
            values_.insert(tag, first);
    }
}

const QByteArray* MapiProperties::find(quint16 type, quint16 id) const {
    const auto it = values_.constFind(quint32(id) << 16 | type);
    return it == values_.cend() ? nullptr : &*it;
}

} // namespace pendrel::readers::tnef
