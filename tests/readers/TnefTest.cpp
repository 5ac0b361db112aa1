// winmail.dat: the TNEF fixtures wrapped in MIME messages as mail programs
// receive them, read by the message reader; and damaged streams, which must
// cost neither the message nor the process.
#include "TnefWriter.h"
#include "platform/Failure.h"
#include "readers/eml/EmlMessage.h"
#include "readers/tnef/TnefStream.h"

#include <QFile>
#include <QtEndian>
#include <gtest/gtest.h>
#include <vector>

using namespace pendrel;
using namespace pendrel::test::tnef;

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
    return readers::readEmlMessageData(messageWith(stream), QStringLiteral("test"));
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
        ASSERT_EQ(namesOf(item), listed(name));
        for (const auto& attachment : item.attachments)
            EXPECT_FALSE(attachment.data.isEmpty());
        // The same bytes each time, and the same as the stream read alone.
        EXPECT_EQ(item.attachments.first().data, besideText(stream).attachments.first().data);
        ASSERT_FALSE(readers::readTnef(stream).attachments.isEmpty());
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
    ASSERT_EQ(namesOf(item),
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
    const QByteArray message = propertyList(
        2, longProperty(0x37050003, 5) + stringProperty(0x3001001E, QByteArray("Minutes\0", 8)));
    const auto tnef = readers::readTnef(stream(
        attachment("GRUE~1.TXT", "hello", propertyList(1, unicodeProperty(0x3707001F, longName))) +
        attachment("PLAN.TXT", "plan") + attachment("MINUTES", "\x78\x9F\x3E\x22", message)));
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

// What Debian's libytnef refused whole (a sender, subject or title past 100
// bytes, as an Exchange X500 sender is; an empty file) is read: the files come
// out with their names and bytes, the empty one as a file with no bytes.
TEST(TnefTest, LongNamesAndAnEmptyFileAreRead) {
    const QByteArray x500 = "/O=EXCHANGELABS/OU=EXCHANGE ADMINISTRATIVE GROUP (FYDIBOHF23SPDLT)"
                            "/CN=RECIPIENTS/CN=" +
                            QByteArray(120, 'a');
    const QByteArray subject = "Quarterly figures " + QByteArray(300, 's');
    const QByteArray title = QByteArray(150, 't') + ".txt";
    const QByteArray sender = propertyList(2, stringProperty(0x0C1A001E, "Ann " + x500 + '\0') +
                                                  stringProperty(0x0C1F001E, x500 + '\0'));
    const QByteArray tnef =
        stream(attribute(1, 0x00008000, little32(0x00040004) + x500 + '\0') +
               attribute(1, 0x00018004, subject + '\0') + attribute(1, 0x00069003, sender) +
               attachment(title, "long title") + attachment("EMPTY.TXT", ""));
    const auto read = readers::readTnef(tnef);
    EXPECT_EQ(read.subject, QString::fromLatin1(subject));
    ASSERT_EQ(read.attachments.size(), 2);
    EXPECT_EQ(read.attachments[0].fileName, QString::fromLatin1(title));
    EXPECT_EQ(read.attachments[0].data, "long title");
    EXPECT_EQ(read.attachments[1].fileName, "EMPTY.TXT");
    EXPECT_TRUE(read.attachments[1].data.isEmpty());
    EXPECT_FALSE(read.attachments[1].data.isNull()); // a file to save, not a record
    const auto item = besideText(tnef);
    EXPECT_EQ(namesOf(item), QStringList({QString::fromLatin1(title), "EMPTY.TXT"}));
    EXPECT_TRUE(item.readerNotes.isEmpty());
}

// Many attributes and many files cost one pass: 100,000 renderings with
// nothing behind them, and 10,000 files, each read whole under its name.
TEST(TnefTest, ManyAttributesAndFilesAreRead) {
    QByteArray renderings;
    for (int n = 0; n < 100000; ++n)
        renderings += attribute(2, 0x00069002, QByteArray(5, '\1'));
    EXPECT_TRUE(readers::readTnef(stream(renderings)).attachments.isEmpty());

    QByteArray files;
    for (int n = 0; n < 10000; ++n)
        files += attachment(QByteArray::number(n) + ".txt", "file " + QByteArray::number(n));
    const auto read = readers::readTnef(stream(files));
    ASSERT_EQ(read.attachments.size(), 10000);
    for (int n = 0; n < 10000; ++n) {
        EXPECT_EQ(read.attachments[n].fileName, QString::number(n) + ".txt");
        EXPECT_EQ(read.attachments[n].data, "file " + QByteArray::number(n));
    }
}

// A stream that cannot be read is refused with its reason: an attribute whose
// length runs past the end (refused before its bytes are read), one whose
// checksum the stream ends inside or before (its bytes "ab" sum to 0x00C3, so a
// zero read past the end would pass for the lost half), one that fails its
// checksum, a property count its list cannot hold. The message keeps the
// winmail.dat and notes why the files inside it are not shown.
TEST(TnefTest, DamageIsRefusedWithItsReason) {
    QByteArray pastEnd = stream(attribute(1, 0x00018004, "subject") + attachment("A.TXT", "abc"));
    qToLittleEndian<quint32>(0xFFFFFFF0, pastEnd.data() + 6 + 5);
    const QByteArray whole = stream(attachment("A.TXT", "ab"));
    ASSERT_EQ(whole.right(4), QByteArray("ab\xC3\x00", 4));
    const QByteArray halfSum = whole.chopped(1);
    // Held in a buffer of exactly its size, with no zero after it: a read past
    // its end is a read past the buffer, which the sanitizer build stops at.
    const std::vector<char> exact(whole.cbegin(), whole.cend() - 2);
    const QByteArray noSum = QByteArray::fromRawData(exact.data(), qsizetype(exact.size()));
    QByteArray badSum = stream(attachment("A.TXT", "abc"));
    badSum[badSum.size() - 2] = char(badSum[badSum.size() - 2] ^ 1);
    const QByteArray tooMany =
        stream(attribute(1, 0x00069003, propertyList(1000, longProperty(0x0E080003, 1))));
    const QList<std::pair<QByteArray, QString>> cases = {
        {pastEnd, "TNEF attribute of 4294967280 bytes runs past the end of the stream"},
        {noSum, "TNEF attribute of 2 bytes runs past the end of the stream"},
        {halfSum, "TNEF attribute of 2 bytes runs past the end of the stream"},
        {badSum, "a TNEF attribute fails its checksum"},
        {tooMany, "a TNEF property list is damaged: a property count of 1000 is more than it "
                  "holds"}};
    for (const auto& [damaged, reason] : cases) {
        SCOPED_TRACE(reason.toStdString());
        try {
            readers::readTnef(damaged);
            ADD_FAILURE() << "read";
        } catch (const Failure& failure) {
            EXPECT_EQ(failure.description(), reason);
        }
        const auto item = besideText(damaged);
        ASSERT_EQ(namesOf(item), QStringList({"winmail.dat"}));
        EXPECT_EQ(item.attachments[0].data, damaged);
        EXPECT_EQ(item.readerNotes, QStringList({"winmail.dat kept as it is: " + reason}));
    }
}
