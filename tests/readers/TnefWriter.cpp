#include "TnefWriter.h"

#include <QtEndian>

namespace pendrel::test::tnef {

QByteArray little32(quint32 value) {
    QByteArray bytes(4, '\0');
    qToLittleEndian(value, bytes.data());
    return bytes;
}

QByteArray attribute(quint8 level, quint32 id, const QByteArray& data) {
    quint16 sum = 0;
    for (const char c : data)
        sum += quint8(c);
    QByteArray checksum(2, '\0');
    qToLittleEndian(sum, checksum.data());
    return QByteArray(1, char(level)) + little32(id) + little32(quint32(data.size())) + data +
           checksum;
}

QByteArray stream(const QByteArray& attributes) {
    return little32(0x223E9F78) + QByteArray(2, '\0') + attributes;
}

QByteArray longProperty(quint32 tag, quint32 value) {
    return little32(tag) + little32(value);
}

QByteArray stringProperty(quint32 tag, QByteArray value) {
    const qsizetype length = value.size();
    value += QByteArray((4 - length % 4) % 4, '\0');
    return little32(tag) + little32(1) + little32(quint32(length)) + value;
}

QByteArray unicodeProperty(quint32 tag, const QString& text) {
    QByteArray utf16((text.size() + 1) * 2, '\0');
    for (qsizetype i = 0; i < text.size(); ++i)
        qToLittleEndian(text[i].unicode(), utf16.data() + 2 * i);
    return stringProperty(tag, utf16);
}

QByteArray propertyList(quint32 count, const QByteArray& properties) {
    return little32(count) + properties;
}

QByteArray attachment(const QByteArray& title, const QByteArray& data,
                      const QByteArray& properties) {
    QByteArray bytes = attribute(2, 0x00069002, QByteArray(14, '\0')) +
                       attribute(2, 0x00018010, title + '\0') + attribute(2, 0x0006800F, data);
    if (!properties.isEmpty())
        bytes += attribute(2, 0x00069005, properties);
    return bytes;
}

QByteArray messageWith(const QByteArray& stream, const QByteArray& subject) {
    return "From: Ann Sender <ann@example.org>\nTo: bob@example.org\nSubject: " + subject +
           "\nDate: Mon, 1 Jan 2024 10:00:00 +0000\nMIME-Version: 1.0\n"
           "Content-Type: multipart/mixed; boundary=\"BB\"\n\n"
           "--BB\nContent-Type: text/plain\n\nSee the files.\n--BB\n"
           "Content-Type: application/ms-tnef; name=\"winmail.dat\"\n"
           "Content-Transfer-Encoding: base64\n"
           "Content-Disposition: attachment; filename=\"winmail.dat\"\n\n" +
           stream.toBase64() + "\n--BB--\n";
}

} // namespace pendrel::test::tnef
