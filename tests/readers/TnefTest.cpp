// winmail.dat: the TNEF fixtures wrapped in MIME messages as mail programs
// receive them, read by the message reader; and damaged streams, which must
// cost neither the message nor the process.
#include "platform/Failure.h"
#include "readers/eml/EmlMessage.h"
#include "readers/tnef/TnefStream.h"

#include <QFile>
#include <QtEndian>
#include <gtest/gtest.h>

using namespace pendrel;

namespace {

QByteArray fixture(const QString& name) {
    QFile file(QStringLiteral(PENDREL_FIXTURES_DIR "/tnef/") + name);
    if (!file.open(QIODevice::ReadOnly))
        ADD_FAILURE() << "missing fixture " << name.toStdString();
    return file.readAll();
}

// The files another reader writes for a stream, one a line.
QStringList listed(const QString& stream) {
    QStringList names = QString::fromUtf8(fixture(stream + ".list")).split(u'\n');
    names.removeAll(QString());
    return names;
}

QByteArray tnefPart(const QByteArray& stream) {
    return "Content-Type: application/ms-tnef; name=\"winmail.dat\"\n"
           "Content-Transfer-Encoding: base64\n"
           "Content-Disposition: attachment; filename=\"winmail.dat\"\n\n" +
           stream.toBase64() + "\n";
}

const QByteArray kHead = "From: Ann Sender <ann@example.org>\nTo: bob@example.org\n"
                         "Date: Mon, 1 Jan 2024 10:00:00 +0000\nMIME-Version: 1.0\n";

// A text part and the stream beside it, as Outlook sends files to other programs.
mail::ItemContent besideText(const QByteArray& stream) {
    const QByteArray mail = kHead +
                            "Subject: Files\n"
                            "Content-Type: multipart/mixed; boundary=\"BB\"\n\n"
                            "--BB\nContent-Type: text/plain\n\nSee the files.\n--BB\n" +
                            tnefPart(stream) + "--BB--\n";
    return readers::readEmlMessageData(mail, QStringLiteral("test"));
}

// The stream as the message's only part: its body is the message's body.
mail::ItemContent alone(const QByteArray& stream) {
    return readers::readEmlMessageData(kHead + tnefPart(stream), QStringLiteral("test"));
}

QStringList namesOf(const mail::ItemContent& item) {
    QStringList names;
    for (const auto& attachment : item.attachments)
        names << attachment.fileName;
    return names;
}

// The stream with each attribute's checksum made right again, so that a change
// inside an attribute reaches the code that reads it.
QByteArray withChecksums(QByteArray stream) {
    qsizetype at = 6;
    while (at + 9 <= stream.size()) {
        const quint32 length = qFromLittleEndian<quint32>(stream.constData() + at + 5);
        at += 9;
        if (length > quint64(stream.size() - at) || stream.size() - at - qsizetype(length) < 2)
            break;
        quint16 sum = 0;
        for (qsizetype i = 0; i < qsizetype(length); ++i)
            sum += quint8(stream[at + i]);
        at += length;
        qToLittleEndian(sum, stream.data() + at);
        at += 2;
    }
    return stream;
}

// One attribute of a stream: level, id, length, data, checksum.
QByteArray attribute(quint8 level, quint32 id, const QByteArray& data) {
    QByteArray bytes(1, char(level));
    bytes += QByteArray(8, '\0');
    qToLittleEndian(id, bytes.data() + 1);
    qToLittleEndian(quint32(data.size()), bytes.data() + 5);
    quint16 sum = 0;
    for (const char c : data)
        sum += quint8(c);
    bytes += data + QByteArray(2, '\0');
    qToLittleEndian(sum, bytes.data() + bytes.size() - 2);
    return bytes;
}

QByteArray little(quint32 value) {
    QByteArray bytes(4, '\0');
    qToLittleEndian(value, bytes.data());
    return bytes;
}

// A string property of a property list: tag, one value, its length, its bytes
// padded to four.
QByteArray stringProperty(quint32 tag, QByteArray value) {
    const qsizetype length = value.size();
    value += QByteArray((4 - length % 4) % 4, '\0');
    return little(tag) + little(1) + little(quint32(length)) + value;
}

QByteArray unicodeProperty(quint32 tag, const QString& text) {
    return stringProperty(
        tag, QByteArray(reinterpret_cast<const char*>(text.utf16()), (text.size() + 1) * 2));
}

// An attachment as Outlook writes one: its rendering, short title, bytes and its
// property list (count first).
QByteArray attachmentAttributes(const QByteArray& title, const QByteArray& data,
                                const QByteArray& properties = {}) {
    QByteArray bytes = attribute(2, 0x00069002, QByteArray(14, '\0')) +
                       attribute(2, 0x00018010, title + '\0') + attribute(2, 0x0006800F, data);
    if (!properties.isEmpty())
        bytes += attribute(2, 0x00069005, properties);
    return bytes;
}

// Reads a stream that may be damaged: it either reads or fails with a reason.
void readOrFail(const QByteArray& stream) {
    try {
        readers::readTnef(stream);
    } catch (const Failure& failure) {
        EXPECT_FALSE(failure.description().isEmpty());
    }
}

} // namespace

TEST(TnefTest, TheFilesInsideWinmailDatTakeItsPlaceWithTheirBytes) {
    for (const QString& name : {QStringLiteral("one-file"), QStringLiteral("two-files")}) {
        SCOPED_TRACE(name.toStdString());
        const QByteArray stream = fixture(name + ".tnef");
        const auto item = besideText(stream);
        EXPECT_EQ(item.plainBody.trimmed(), "See the files.");
        EXPECT_EQ(namesOf(item), listed(name));
        for (const auto& attachment : item.attachments)
            EXPECT_FALSE(attachment.data.isEmpty());
        // The same bytes each time, and the same as the stream read alone.
        EXPECT_EQ(item.attachments.first().data, besideText(stream).attachments.first().data);
        EXPECT_EQ(item.attachments.first().data,
                  readers::readTnef(stream).attachments.first().data);
    }
    const auto two = besideText(fixture("two-files.tnef"));
    ASSERT_EQ(two.attachments.size(), 2);
    EXPECT_EQ(two.attachments[0].data.size(), 244);
    EXPECT_EQ(two.attachments[1].data.size(), 893);
}

TEST(TnefTest, NamesOutsideAsciiAndPictureIdsAreRead) {
    const auto item = besideText(fixture("umlaut.tnef"));
    EXPECT_EQ(namesOf(item),
              QStringList({QStringLiteral("TBZ PARIV GmbH.jpg"), QStringLiteral("image003.jpg"),
                           QString::fromUtf8("UmlautAnhang-äüö.txt")}));
    EXPECT_TRUE(item.attachments[0].data.startsWith("\xFF\xD8")); // a JPEG, whole
    EXPECT_EQ(item.attachments[1].mimeType, "image/jpeg");
    EXPECT_EQ(item.attachments[1].contentId, "image003.jpg@01D2EE6A.85652C70");
    EXPECT_EQ(readers::readTnef(fixture("umlaut.tnef")).subject,
              QString::fromUtf8("UmlautAnhang TEST äöü +-*/~"));
}

// A long name stored as UTF-16 (here with a character beyond the first plane) is
// the file's name; without one, the short title is. An attached message is listed
// by its name, as an attached message, not as a file of Outlook's bytes.
TEST(TnefTest, LongUnicodeNamesShortTitlesAndAttachedMessages) {
    const QString longName = QString::fromUtf8("Grüße 😀 Überblick.txt");
    const QByteArray message = little(2) + little(0x37050003) + little(5) +
                               stringProperty(0x3001001E, QByteArray("Minutes\0", 8));
    const QByteArray stream =
        little(0x223E9F78) + QByteArray(2, '\0') +
        attachmentAttributes("GRUE~1.TXT", "hello",
                             little(1) + unicodeProperty(0x3707001F, longName)) +
        attachmentAttributes("PLAN.TXT", "plan") +
        attachmentAttributes("MINUTES", "\x78\x9F\x3E\x22", message);
    const auto tnef = readers::readTnef(stream);
    ASSERT_EQ(tnef.attachments.size(), 3);
    EXPECT_EQ(tnef.attachments[0].fileName, longName);
    EXPECT_EQ(tnef.attachments[0].data, "hello");
    EXPECT_EQ(tnef.attachments[1].fileName, "PLAN.TXT");
    EXPECT_EQ(tnef.attachments[1].data, "plan");
    EXPECT_TRUE(tnef.attachments[2].embeddedItem);
    EXPECT_EQ(tnef.attachments[2].embeddedSubject, "Minutes");
    EXPECT_TRUE(tnef.attachments[2].data.isEmpty());
}

// A message whose only body is in the stream prints that body: HTML as it is,
// RTF as its text, RTF that carries HTML as that HTML's text.
TEST(TnefTest, TheStreamsBodyIsPrintedWhenTheMessageHasNone) {
    const auto html = alone(fixture("body.tnef"));
    EXPECT_TRUE(html.htmlBody.contains("<HTML>"));
    EXPECT_TRUE(html.plainBody.startsWith("THE BILL OF RIGHTS"))
        << html.plainBody.left(200).toStdString();
    EXPECT_EQ(html.subject, "Bill of Rights"); // the message has none of its own
    EXPECT_FALSE(namesOf(html).contains("winmail.dat"));

    const auto rtf = alone(fixture("rtf.tnef"));
    EXPECT_TRUE(rtf.rtfBody.startsWith("{\\rtf1"));
    EXPECT_TRUE(rtf.htmlBody.isEmpty());
    // "aafg\\b ag": the blank ends the control word.
    EXPECT_TRUE(rtf.plainBody.startsWith("aafgag'alga'kgk")) << rtf.plainBody.toStdString();
    EXPECT_TRUE(rtf.plainBody.contains("Senior Engineer"));
    EXPECT_FALSE(rtf.plainBody.contains("fonttbl"));
    EXPECT_TRUE(rtf.attachments.isEmpty());

    const auto fromHtml = alone(fixture("umlaut.tnef"));
    EXPECT_FALSE(fromHtml.plainBody.isEmpty());
    EXPECT_FALSE(fromHtml.plainBody.contains("htmltag"));
    EXPECT_EQ(fromHtml.attachments.size(), 3);

    // A body of the message's own is kept.
    EXPECT_EQ(besideText(fixture("rtf.tnef")).plainBody.trimmed(), "See the files.");
}

// A stream that cannot be read stays the winmail.dat it was, bytes and all, and
// the message still reads.
TEST(TnefTest, ADamagedStreamStaysWinmailDat) {
    const QByteArray whole = fixture("two-files.tnef");
    for (const QByteArray& damaged :
         {whole.left(whole.size() / 2), QByteArray("not TNEF at all"), QByteArray()}) {
        const auto item = besideText(damaged);
        EXPECT_EQ(item.plainBody.trimmed(), "See the files.");
        ASSERT_EQ(namesOf(item), QStringList({"winmail.dat"}));
        EXPECT_EQ(item.attachments[0].data, damaged);
    }
    EXPECT_THROW(readers::readTnef(whole.left(whole.size() - 1)), Failure);
    EXPECT_THROW(readers::readTnef(whole + fixture("one-file.tnef").mid(6, 5)), Failure);
    EXPECT_EQ(readers::readTnef(whole + "\r\n").attachments.size(), 2); // padding
    EXPECT_EQ(namesOf(alone(whole.left(100))), QStringList({"winmail.dat"}));
}

// Hostile streams: cut anywhere, each byte of each attribute changed (its
// checksum made right, so the reader meets the change), lengths and counts that
// lie. Each reads or fails with a reason; none may crash.
TEST(TnefTest, HostileStreamsReadOrFailButNeverCrash) {
    for (const char* name : {"one-file.tnef", "rtf.tnef", "body.tnef"}) {
        const QByteArray whole = fixture(name);
        for (qsizetype cut = 0; cut < whole.size(); cut += 7)
            readOrFail(whole.left(cut));
        for (qsizetype at = 6; at < whole.size(); ++at)
            for (const char value : {'\xFF', '\x00', '\x81'}) {
                QByteArray changed = whole;
                changed[at] = value;
                readOrFail(withChecksums(changed));
            }
    }
    // A property count past what the library takes, in the message's property
    // list: it gives up with the count set and no properties behind it.
    QByteArray stream = fixture("one-file.tnef");
    const qsizetype props = stream.indexOf(QByteArray::fromHex("0103900600"));
    ASSERT_GT(props, 0);
    qToLittleEndian<quint32>(5000, stream.data() + props + 9);
    EXPECT_THROW(readers::readTnef(withChecksums(stream)), Failure);
}
