#include "readers/tnef/TnefParse.h"

#include "platform/Failure.h"

#include <QtEndian>

namespace pendrel::readers::tnef {

namespace {

constexpr quint32 kSignature = 0x223E9F78;
constexpr qsizetype kStreamHead = 4 + 2; // signature, key
constexpr qsizetype kAttributeHead = 1 + 4 + 4;
constexpr qsizetype kChecksum = 2;
constexpr quint8 kAttachmentLevel = 2;

// The attributes read, by the name part of their id (the type part repeats
// what the name implies).
enum Attribute : quint16 {
    kSubject = 0x8004,
    kBody = 0x800C,
    kAttachData = 0x800F,
    kAttachTitle = 0x8010,
    kAttachRendering = 0x9002,
    kMessageProperties = 0x9003,
    kAttachProperties = 0x9005,
    kOemCodePage = 0x9007,
};

bool isPadding(QByteArrayView tail) {
    for (const char c : tail)
        if (c != '\0' && c != '\r' && c != '\n' && c != ' ')
            return false;
    return true;
}

quint16 checksum(QByteArrayView data) {
    quint32 sum = 0;
    for (const char c : data)
        sum += quint8(c);
    return quint16(sum);
}

} // namespace

TnefParse parseTnef(const QByteArray& stream) {
    if (stream.size() < kStreamHead || qFromLittleEndian<quint32>(stream.constData()) != kSignature)
        throw Failure(QStringLiteral("not a TNEF stream"));
    TnefParse parse;
    const QByteArrayView bytes(stream);
    // The attachment that attributes of the attachment level belong to.
    TnefAttachment* attachment = nullptr;
    const auto current = [&] {
        // An attachment's attribute before any rendering attribute still
        // belongs to an attachment, not to nothing.
        if (!attachment)
            attachment = &parse.attachments.emplace_back();
        return attachment;
    };
    qsizetype at = kStreamHead;
    while (at < bytes.size()) {
        const qsizetype left = bytes.size() - at;
        if (left < kAttributeHead) {
            // Line ends or zero bytes that a gateway added after the last
            // attribute are padding; anything else is an attribute cut off.
            if (isPadding(bytes.sliced(at)))
                break;
            throw Failure(QStringLiteral("TNEF stream cut short in an attribute header"));
        }
        const quint8 level = quint8(bytes[at]);
        const quint32 id = qFromLittleEndian<quint32>(bytes.data() + at + 1);
        const quint32 length = qFromLittleEndian<quint32>(bytes.data() + at + 5);
        // The claim is checked before a byte of it is read.
        if (quint64(length) + kChecksum > quint64(left - kAttributeHead))
            throw Failure(
                QStringLiteral("TNEF attribute of %1 bytes runs past the end of the stream")
                    .arg(length));
        const QByteArrayView data = bytes.sliced(at + kAttributeHead, qsizetype(length));
        at += kAttributeHead + qsizetype(length);
        if (checksum(data) != qFromLittleEndian<quint16>(bytes.data() + at))
            throw Failure(QStringLiteral("a TNEF attribute fails its checksum"));
        at += kChecksum;
        switch (quint16(id & 0xFFFF)) {
        case kAttachRendering:
            attachment = &parse.attachments.emplace_back();
            break;
        case kAttachTitle:
            current()->title = data.toByteArray();
            break;
        case kAttachData:
            // Not null even when empty: an empty file is a file.
            current()->data = QByteArray(data.data(), data.size());
            break;
        case kAttachProperties:
            current()->properties.read(data);
            break;
        case kMessageProperties:
            parse.properties.read(data);
            break;
        case kSubject:
            if (level != kAttachmentLevel)
                parse.subject = data.toByteArray();
            break;
        case kBody:
            parse.body = data.toByteArray();
            break;
        case kOemCodePage:
            parse.oemCodePage = data.toByteArray();
            break;
        default:
            break;
        }
    }
    return parse;
}

} // namespace pendrel::readers::tnef
