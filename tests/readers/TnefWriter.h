#pragma once
// TNEF streams built in a test, byte by byte as the format lays them out, so a
// test can make any shape (thousands of files, long names, damage) without a
// stored file.
#include <QByteArray>
#include <QString>

namespace pendrel::test::tnef {

QByteArray little32(quint32 value);

// One attribute: level (1 the message, 2 an attachment), id, length, data and
// the checksum of the data.
QByteArray attribute(quint8 level, quint32 id, const QByteArray& data);

// The signature and key, then the attributes.
QByteArray stream(const QByteArray& attributes);

// Properties of a property list: tag, then the value (a string after its
// count and length, padded to four).
QByteArray longProperty(quint32 tag, quint32 value);
QByteArray stringProperty(quint32 tag, QByteArray value);
QByteArray unicodeProperty(quint32 tag, const QString& text);
// A list of count properties, their bytes one after the other.
QByteArray propertyList(quint32 count, const QByteArray& properties);

// An attachment as Outlook writes one: its rendering, short title, bytes and,
// when given, its property list.
QByteArray attachment(const QByteArray& title, const QByteArray& data,
                      const QByteArray& properties = {});

// The stream as the only part beside a text part of a MIME message.
QByteArray messageWith(const QByteArray& stream, const QByteArray& subject = "Files");

} // namespace pendrel::test::tnef
