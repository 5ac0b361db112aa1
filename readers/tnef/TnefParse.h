#pragma once
// A TNEF stream taken apart: after its signature and key, a run of attributes,
// each a level byte, a 32-bit id, a 32-bit length, that many bytes and a 16-bit
// checksum (the sum of the bytes). An attachment's rendering attribute starts
// the attachment; the attributes after it (its title, its bytes, its property
// list) belong to it. The walk is one pass over the stream, whatever the
// number of attributes or attachments.
#include "readers/tnef/MapiProperties.h"

#include <QByteArray>
#include <QList>

namespace pendrel::readers::tnef {

struct TnefAttachment {
    // The short (8.3) name as written, up to its zero byte or not.
    QByteArray title;
    // The file's bytes; null when the stream gives none (an empty file is
    // empty, not null).
    QByteArray data;
    MapiProperties properties;
};

struct TnefParse {
    // The message's attributes as written: 8-bit text in the stream's code
    // page, the code page a 32-bit number.
    QByteArray subject;
    QByteArray body;
    QByteArray oemCodePage;
    MapiProperties properties;
    QList<TnefAttachment> attachments;
};

// Raises a Failure naming the reason when the stream is not TNEF, an attribute
// runs past the stream's end or fails its checksum, or a property list is
// damaged.
TnefParse parseTnef(const QByteArray& stream);

} // namespace pendrel::readers::tnef
