// A store's item written as an Internet message: its received header fields
// first but for those of its old body, and a body that reads back to the item's.
#include "readers/eml/RebuiltEml.h"

#include "readers/eml/EmlMessage.h"

#include <QTimeZone>
#include <gtest/gtest.h>

using namespace pendrel;

namespace {

mail::ItemContent storedItem() {
    mail::ItemContent item;
    item.subject = QStringLiteral("Quarterly figures");
    item.senderName = QStringLiteral("Zoë Sender");
    item.senderEmailAddress = QStringLiteral("zoe@example.org");
    item.to = QStringLiteral("bob@example.org");
    item.sentOn = QDateTime(QDate(2014, 9, 26), QTime(4, 27, 34), QTimeZone::utc());
    item.sentOffset = -3 * 3600;
    item.plainBody = QStringLiteral("Numbers attached.\r\nLine with =_ and é.\r\n");
    item.htmlBody = "<p>Numbers attached.</p>";
    mail::AttachmentContent file;
    file.fileName = QStringLiteral("figures.csv");
    file.mimeType = QStringLiteral("text/csv");
    file.data = QByteArray("a,b\n1,2\n\0\xff", 10);
    mail::AttachmentContent forwarded;
    forwarded.embeddedItem = true;
    forwarded.embeddedSubject = QStringLiteral("Earlier note");
    item.attachments = {file, forwarded};
    return item;
}

} // namespace

TEST(RebuiltEml, ReadsBackToTheItemAndRepeatsItsBytes) {
    const mail::ItemContent item = storedItem();
    const QByteArray eml = readers::rebuiltEml(item);
    EXPECT_EQ(readers::rebuiltEml(item), eml);
    const mail::ItemContent back = readers::readEmlMessageData(eml, QStringLiteral("rebuilt"));
    EXPECT_EQ(back.subject, item.subject);
    EXPECT_EQ(back.senderName, item.senderName);
    EXPECT_EQ(back.senderEmailAddress, item.senderEmailAddress);
    EXPECT_EQ(back.to, item.to);
    EXPECT_EQ(back.sentOn.toUTC(), item.sentOn);
    EXPECT_EQ(back.sentOffset, item.sentOffset);
    EXPECT_EQ(back.plainBody.simplified(), item.plainBody.simplified());
    ASSERT_EQ(back.attachments.size(), 2);
    EXPECT_EQ(back.attachments[0].fileName, "figures.csv");
    EXPECT_EQ(back.attachments[0].data, item.attachments[0].data);
    EXPECT_TRUE(back.attachments[1].data.contains("Earlier note"));

    // A sender known by the address alone is written as that address, and a
    // file without a name gets one counted from 1.
    mail::ItemContent bare = item;
    bare.senderName = bare.senderEmailAddress;
    bare.attachments[0].fileName.clear();
    const QByteArray bareEml = readers::rebuiltEml(bare);
    EXPECT_TRUE(bareEml.contains("From: zoe@example.org\n")) << bareEml.toStdString();
    const mail::ItemContent bareBack = readers::readEmlMessageData(bareEml, "rebuilt");
    EXPECT_EQ(bareBack.attachments.value(0).fileName, "attachment-1");
}

TEST(RebuiltEml, ReceivedHeadersComeFirstWithoutTheOldBodysFields) {
    mail::ItemContent item = storedItem();
    item.internetHeaders = QStringLiteral(
        "Received: from a by b; Fri, 26 Sep 2014 01:27:40 -0300\r\n"
        "From: Zoe <zoe@example.org>\r\nSubject: As received\r\n"
        "MIME-Version: 1.0\r\nContent-Type: multipart/mixed;\r\n\tboundary=\"old\"\r\n"
        "Content-Transfer-Encoding: base64\r\nX-Kept: yes\r\n\r\n");
    const QByteArray eml = readers::rebuiltEml(item);
    EXPECT_TRUE(eml.startsWith("Received: from a by b")) << eml.toStdString();
    EXPECT_TRUE(eml.contains("X-Kept: yes"));
    EXPECT_FALSE(eml.contains("boundary=\"old\""));
    EXPECT_FALSE(eml.contains("Content-Transfer-Encoding: base64\nX-Kept"));
    const mail::ItemContent back = readers::readEmlMessageData(eml, QStringLiteral("rebuilt"));
    EXPECT_EQ(back.subject, "As received");
    EXPECT_EQ(back.sentOn.toUTC(), item.sentOn); // what the headers lack, the item gives
    EXPECT_EQ(back.plainBody.simplified(), item.plainBody.simplified());
    EXPECT_EQ(back.attachments.value(0).data, item.attachments[0].data);
}
