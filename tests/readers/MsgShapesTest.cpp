// .msg files shaped as the fixtures are not: an attached message, texts in the
// message's code page, recipients without display lines, an HTML body only,
// files of 4096-byte sectors, and hostile shapes held to their bound.
#include "MsgShapes.h"

#include "CompoundFile.h"
#include "platform/Failure.h"
#include "readers/msg/MsgFile.h"
#include "support/PeakMemory.h"
#include "support/TempFolder.h"

#include <QtEndian>
#include <gtest/gtest.h>

namespace pendrel::test {
namespace {

using Entries = std::vector<CompoundEntry>;

// A property stream: a header of that many bytes, then one entry per
// fixed-size property (tag and type, flags, 8 bytes of value).
QByteArray properties(int header, const std::vector<std::pair<quint32, quint64>>& values) {
    QByteArray bytes(header, '\0');
    for (const auto& [tag, value] : values) {
        QByteArray entry(16, '\0');
        qToLittleEndian<quint32>(tag, entry.data());
        qToLittleEndian<quint32>(6, entry.data() + 4);
        qToLittleEndian<quint64>(value, entry.data() + 8);
        bytes += entry;
    }
    return bytes;
}

QByteArray unicode(const QString& text) {
    return QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
}

CompoundEntry propertyStream(int header, const std::vector<std::pair<quint32, quint64>>& values) {
    return CompoundEntry::stream(QStringLiteral("__properties_version1.0"),
                                 properties(header, values));
}

CompoundEntry text(const char* tagAndType, const QByteArray& bytes) {
    return CompoundEntry::stream(QStringLiteral("__substg1.0_") + QLatin1String(tagAndType), bytes);
}

CompoundEntry recipient(int number, quint32 kind, const Entries& texts) {
    Entries entries = texts;
    entries.push_back(propertyStream(8, {{0x0c150003, kind}}));
    return CompoundEntry::folder(
        QStringLiteral("__recip_version1.0_#") +
            QStringLiteral("%1").arg(number, 8, 16, QLatin1Char('0')).toUpper(),
        entries);
}

// 2024-03-01 12:00:00 UTC as a FILETIME.
constexpr quint64 kSent = (1709294400ULL + 11644473600ULL) * 10000000ULL;

// Internet headers whose Date, folded and with the zone's name beside it, is
// kSent on the clock of UTC+01:00.
const QByteArray kHeaders = "Received: from a by b; Fri, 1 Mar 2024 11:00:05 +0000\r\n"
                            "Date: Fri, 1 Mar 2024\r\n 13:00:00 +0100 (CET)\r\n\r\n";

QByteArray shapedMessage(const QByteArray& headers = kHeaders) {
    const Entries attachedMessage = {
        propertyStream(24, {}),
        text("0037001F", unicode(QStringLiteral("Minutes of the meeting"))),
    };
    return compoundFile({
        // Code page 1252 for the 8-bit texts; no display lines.
        propertyStream(32, {{0x3ffd0003, 1252}, {0x00390040, kSent}}),
        text("0037001E", "Caf\xe9 report"),
        text("007D001E", headers),
        text("0C1A001F", unicode(QStringLiteral("Zo\u00eb Writer"))),
        text("0C1F001E", "zoe@example.com"),
        text("10130102", "<html><body><p>Gr\xfc\xdf"
                         "e</p></body></html>"),
        recipient(10, 1, {text("3001001F", unicode(QStringLiteral("Cy")))}),
        recipient(2, 1, {text("3001001E", "Ann")}),
        recipient(3, 2, {text("3003001F", unicode(QStringLiteral("bob@example.com")))}),
        CompoundEntry::folder(
            QStringLiteral("__attach_version1.0_#00000000"),
            {propertyStream(8, {{0x37050003, 5}}),
             text("3001001F", unicode(QStringLiteral("Minutes"))),
             CompoundEntry::folder(QStringLiteral("__substg1.0_3701000D"), attachedMessage)}),
        CompoundEntry::folder(QStringLiteral("__attach_version1.0_#00000001"),
                              {propertyStream(8, {{0x37050003, 1}}),
                               text("3704001F", unicode(QStringLiteral("NOTES~1.TXT"))),
                               text("3712001F", unicode(QStringLiteral(" <notes@x> "))),
                               text("37010102", "hello")}),
    });
}

// Headers whose Date names another instant, or that have none above the body,
// say nothing of the clock the message was sent by.
TEST(MsgShapesTest, OnlyADateOfTheSameInstantGivesTheWrittenOffset) {
    for (const QByteArray& headers :
         {QByteArray("Date: Fri, 1 Mar 2024 13:00:00 +0000\r\n\r\n"),
          QByteArray("Subject: x\r\n\r\nDate: Fri, 1 Mar 2024 13:00:00 +0100\r\n")}) {
        const auto content = readers::readMsgData(shapedMessage(headers), QStringLiteral("s.msg"));
        EXPECT_TRUE(content.sentOn.isValid());
        EXPECT_EQ(content.sentOffset, std::nullopt) << headers.toStdString();
    }
}

TEST(MsgShapesTest, ReadsWhatTheFixturesDoNotShow) {
    const QByteArray bytes = shapedMessage();
    const TempFolder folder;
    const QString path = folder.write(QStringLiteral("shaped.msg"), bytes);
    for (const auto& content :
         {readers::readMsgFile(path), readers::readMsgData(bytes, QStringLiteral("shaped.msg"))}) {
        EXPECT_EQ(content.subject, QStringLiteral("Caf\u00e9 report"));
        EXPECT_EQ(content.senderName, QStringLiteral("Zo\u00eb Writer"));
        EXPECT_EQ(content.senderEmailAddress, QStringLiteral("zoe@example.com"));
        EXPECT_EQ(content.to, QStringLiteral("Ann; Cy"));
        EXPECT_EQ(content.cc, QStringLiteral("bob@example.com"));
        EXPECT_EQ(content.sentOn.toUTC(), QDateTime::fromSecsSinceEpoch(1709294400, Qt::UTC));
        EXPECT_EQ(content.sentOffset, 3600);
        // No plain body: the HTML body's text, in the message's code page.
        EXPECT_EQ(content.htmlCharset, "windows-1252");
        EXPECT_EQ(content.plainBody.trimmed(), QStringLiteral("Gr\u00fc\u00dfe"));
        EXPECT_TRUE(content.rtfBody.isEmpty());
        ASSERT_EQ(content.attachments.size(), 2);
        EXPECT_TRUE(content.attachments.at(0).embeddedItem);
        EXPECT_EQ(content.attachments.at(0).embeddedSubject,
                  QStringLiteral("Minutes of the meeting"));
        EXPECT_EQ(content.attachments.at(0).fileName, QStringLiteral("Minutes"));
        EXPECT_TRUE(content.attachments.at(0).data.isEmpty());
        EXPECT_FALSE(content.attachments.at(1).embeddedItem);
        EXPECT_EQ(content.attachments.at(1).fileName, QStringLiteral("NOTES~1.TXT"));
        EXPECT_EQ(content.attachments.at(1).contentId, QStringLiteral("notes@x"));
        EXPECT_EQ(content.attachments.at(1).data, "hello");
    }
}

TEST(MsgShapesTest, ACompoundFileWithoutMessagePropertiesIsNotAMessage) {
    const QByteArray document =
        compoundFile({CompoundEntry::stream(QStringLiteral("WordDocument"), QByteArray(100, 'x'))});
    try {
        readers::readMsgData(document, QStringLiteral("letter.doc"));
        ADD_FAILURE() << "read as a message";
    } catch (const Failure& failure) {
        EXPECT_EQ(failure.description(),
                  QStringLiteral("letter.doc: The file is not an Outlook message file: it is a "
                                 "compound file without message properties"));
    }
}

// A file's last sector may end where its content does; a file of 16 MB in
// 512-byte sectors lists its allocation sectors in a chain of two sectors.
TEST(MsgShapesTest, ReadsFilesOfEitherSectorSize) {
    for (const int sectorSize : {512, 4096}) {
        for (const auto& [attachmentBytes, cut] :
             {std::pair{100, false}, std::pair{10000, false}, std::pair{100, true},
              std::pair{10000, true}, std::pair{16 << 20, false}}) {
            SCOPED_TRACE(sectorSize);
            SCOPED_TRACE(attachmentBytes);
            SCOPED_TRACE(cut);
            const auto content = readers::readMsgData(
                plainMessage(QStringLiteral("Plain"), sectorSize, attachmentBytes, cut),
                QStringLiteral("p.msg"));
            EXPECT_EQ(content.subject, QStringLiteral("Plain"));
            EXPECT_EQ(content.plainBody, QStringLiteral("The body of Plain"));
            ASSERT_EQ(content.attachments.size(), 1);
            EXPECT_EQ(content.attachments.at(0).fileName, QStringLiteral("data.bin"));
            EXPECT_EQ(content.attachments.at(0).data, QByteArray(attachmentBytes, 'a'));
        }
    }
}

// The shapes that once cost minutes, gigabytes or the whole process, at the
// sizes they were found at: each is read, or refused with its reason, at once
// and within the process's bound of memory.
TEST(MsgShapesTest, HostileShapesCostNoMoreThanTheirSize) {
    struct Shape {
        const char* what;
        QByteArray bytes;
        QString reason; // empty: the message reads
    };
    const QString shared = QStringLiteral("sectors shared between streams");
    const QString nested = QStringLiteral("nested more than 64 deep");
    const std::vector<Shape> shapes = {
        {"600 attachments on one chain", sharedChainMessage(600, 6 << 20), shared},
        {"600 small attachments on one mini chain", sharedChainMessage(600, 1000), shared},
        {"60,000 directory entries", manyEntriesMessage(60000), {}},
        {"20,000 recipients", manyRecipientsMessage(20000), {}},
        {"storages nested 60,000 deep", nestedMessage(60000), nested},
        {"storages nested 65 deep", nestedMessage(65), nested},
        {"storages nested 64 deep", nestedMessage(64), {}},
        {"a storage below itself", loopedDirectoryMessage(), QStringLiteral("links to entry")},
    };
    for (const Shape& shape : shapes) {
        SCOPED_TRACE(shape.what);
        try {
            const auto content = readers::readMsgData(shape.bytes, QStringLiteral("hostile.msg"));
            EXPECT_TRUE(shape.reason.isEmpty()) << "read as a message";
            EXPECT_FALSE(content.subject.isEmpty());
            if (QByteArray(shape.what).contains("recipients")) {
                EXPECT_TRUE(content.to.startsWith(QStringLiteral("R0; R1; ")));
                EXPECT_TRUE(content.to.endsWith(QStringLiteral("; R19999")));
            }
        } catch (const Failure& failure) {
            EXPECT_FALSE(shape.reason.isEmpty()) << failure.what();
            EXPECT_TRUE(failure.description().startsWith(QStringLiteral("hostile.msg: ")));
            EXPECT_TRUE(failure.description().contains(shape.reason)) << failure.what();
        }
    }
    EXPECT_LT(peakMegabytes(), 1024);
}

} // namespace
} // namespace pendrel::test
