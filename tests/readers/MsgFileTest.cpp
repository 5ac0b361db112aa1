// The .msg reader: each fixture's content against its property streams as
// olecfexport writes them, a message read from memory, and files that are not
// whole message files.
#include "readers/msg/MsgFile.h"

#include "MsgStreams.h"
#include "platform/Failure.h"
#include "readers/rtf/CompressedRtf.h"

#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace pendrel::test {
namespace {

QByteArray fileBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class MsgFixtureTest : public ::testing::TestWithParam<const char*> {};

TEST_P(MsgFixtureTest, ShowsWhatItsPropertyStreamsHold) {
    const QString path = msgFixture(QString::fromLatin1(GetParam()));
    ASSERT_TRUE(QFileInfo::exists(path)) << "fixture missing: " << path.toStdString();
    const MsgStreams streams(path);
    ASSERT_TRUE(streams.ok()) << "olecfexport could not export " << path.toStdString();
    const mail::ItemContent content = readers::readMsgFile(path);

    EXPECT_FALSE(content.subject.isEmpty());
    EXPECT_EQ(content.subject, streams.text({}, 0x0037));
    QString senderName = streams.text({}, 0x0c1a);
    if (senderName.isEmpty())
        senderName = streams.text({}, 0x0042);
    QString senderAddress = streams.text({}, 0x0c1f);
    if (senderAddress.isEmpty())
        senderAddress = streams.text({}, 0x0065);
    EXPECT_EQ(content.senderName, senderName);
    EXPECT_EQ(content.senderEmailAddress, senderAddress);

    // The display lines as stored; every recipient is named in one of them.
    const QString displayTo = streams.text({}, 0x0e04);
    ASSERT_FALSE(displayTo.isEmpty());
    EXPECT_EQ(content.to, displayTo);
    if (const QString displayCc = streams.text({}, 0x0e03); !displayCc.isEmpty()) {
        EXPECT_EQ(content.cc, displayCc);
    }
    const QStringList recipients = streams.storages(QStringLiteral("__recip_version1.0_#"));
    EXPECT_FALSE(recipients.isEmpty());
    for (const QString& recipient : recipients) {
        const QString name = streams.text(recipient, 0x3001);
        EXPECT_TRUE(content.to.contains(name) || content.cc.contains(name)) << name.toStdString();
    }

    EXPECT_FALSE(content.plainBody.isEmpty());
    EXPECT_EQ(content.plainBody, streams.text({}, 0x1000));
    if (const auto sent = streams.time({}, 0x0039, 32)) {
        EXPECT_EQ(content.sentOn.toUTC(), *sent);
    } else {
        EXPECT_TRUE(content.sentOn.isNull());
    }
    if (const auto received = streams.time({}, 0x0e06, 32)) {
        EXPECT_EQ(content.receivedTime.toUTC(), *received);
    }
    if (const auto rtf = streams.stream(QStringLiteral("__substg1.0_10090102"))) {
        EXPECT_TRUE(content.rtfBody.startsWith("{\\rtf1"));
        EXPECT_EQ(content.rtfBody, readers::decompressRtf(*rtf));
    }

    const QStringList attachments = streams.storages(QStringLiteral("__attach_version1.0_#"));
    ASSERT_EQ(content.attachments.size(), attachments.size());
    for (qsizetype i = 0; i < attachments.size(); ++i) {
        const auto& attachment = content.attachments.at(i);
        QString name = streams.text(attachments.at(i), 0x3707);
        if (name.isEmpty())
            name = streams.text(attachments.at(i), 0x3704);
        EXPECT_FALSE(attachment.fileName.isEmpty());
        EXPECT_EQ(attachment.fileName, name);
        EXPECT_EQ(attachment.mimeType, streams.text(attachments.at(i), 0x370e));
        EXPECT_FALSE(attachment.embeddedItem);
        EXPECT_EQ(attachment.data,
                  streams.stream(attachments.at(i) + QStringLiteral("/__substg1.0_37010102")));
    }
}

INSTANTIATE_TEST_SUITE_P(Fixtures, MsgFixtureTest,
                         ::testing::Values("unicode.msg", "strange-date.msg"));

TEST(MsgFileTest, AMessageFileInMemoryReadsAsTheFileDoes) {
    const QString path = msgFixture(QStringLiteral("unicode.msg"));
    const mail::ItemContent fromFile = readers::readMsgFile(path);
    const mail::ItemContent fromMemory =
        readers::readMsgData(fileBytes(path), QStringLiteral("unicode.msg"));
    EXPECT_EQ(fromMemory.subject, fromFile.subject);
    EXPECT_EQ(fromMemory.to, fromFile.to);
    EXPECT_EQ(fromMemory.sentOn, fromFile.sentOn);
    EXPECT_EQ(fromMemory.plainBody, fromFile.plainBody);
    EXPECT_EQ(fromMemory.rtfBody, fromFile.rtfBody);
    ASSERT_EQ(fromMemory.attachments.size(), 2);
    ASSERT_EQ(fromFile.attachments.size(), 2);
    EXPECT_EQ(fromMemory.attachments.at(1).data, fromFile.attachments.at(1).data);
}

TEST(MsgFileTest, WhatIsNotAWholeMessageFileFailsWithAReason) {
    const TempFolder folder;
    const QByteArray whole = fileBytes(msgFixture(QStringLiteral("unicode.msg")));
    ASSERT_GT(whole.size(), 100000);
    const QList<std::pair<const char*, QByteArray>> cases = {
        {"text", "This is not a message file.\r\n"},
        {"empty", {}},
        {"header only", whole.left(512)},
        {"first sectors", whole.left(4096)},
        {"half", whole.left(whole.size() / 2)},
        {"all but the last sector", whole.left(whole.size() - 512)},
        // A header that claims more allocation sectors than the file holds is
        // refused before the reader sizes its tables by it (gigabytes).
        {"a header claiming 2^30 sectors",
         [&] {
             QByteArray header = whole.left(1024);
             header[0x2C] = 0;
             header[0x2F] = 0x40;
             return header;
         }()},
        {"a header claiming 2^30 extension sectors",
         [&] {
             QByteArray header = whole.left(1024);
             header[0x48] = 0;
             header[0x4B] = 0x40;
             return header;
         }()},
    };
    for (const auto& [what, bytes] : cases) {
        SCOPED_TRACE(what);
        const QString path = folder.write(QStringLiteral("%1.msg").arg(QLatin1String(what)), bytes);
        try {
            readers::readMsgFile(path);
            ADD_FAILURE() << "read as a message";
        } catch (const Failure& failure) {
            EXPECT_FALSE(failure.description().isEmpty());
        }
        try {
            readers::readMsgData(bytes, QStringLiteral("attached.msg"));
            ADD_FAILURE() << "read as a message";
        } catch (const Failure& failure) {
            EXPECT_TRUE(failure.description().startsWith(QStringLiteral("attached.msg: ")))
                << failure.what();
            if (QByteArray(what).startsWith("a header claiming")) {
                EXPECT_TRUE(failure.description().contains("declares more than the file holds"))
                    << failure.what();
            }
        }
    }
}

} // namespace
} // namespace pendrel::test
