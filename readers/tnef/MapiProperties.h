#pragma once
// A MAPI property list as a TNEF stream carries one (the message's, or an
// attachment's): a count, then each property's type and id, the name of a
// named property, and its values. Only what a reader asks for is kept: the
// first value of each property that is not named.
#include <QByteArray>
#include <QByteArrayView>
#include <QHash>

namespace pendrel::readers::tnef {

// The property types a reader asks for.
constexpr quint16 kTypeLong = 0x0003;
constexpr quint16 kTypeObject = 0x000D;
constexpr quint16 kTypeString8 = 0x001E;
constexpr quint16 kTypeUnicode = 0x001F;
constexpr quint16 kTypeBinary = 0x0102;

class MapiProperties {
public:
    // Reads a property list and adds its properties; a property already read
    // keeps its first value. Raises a Failure naming the damage when a count or
    // a length claims more than the list holds or a type is unknown.
    void read(QByteArrayView list);

    // The first value of the property as stored (a string with its final zero,
    // a number as its four bytes); null when there is none or it has no bytes.
    const QByteArray* find(quint16 type, quint16 id) const;

private:
    QHash<quint32, QByteArray> values_;
};

} // namespace pendrel::readers::tnef
