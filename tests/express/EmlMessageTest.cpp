// Reading an Internet message file into what its printout is made of, and the
// Outlook Express road end to end on the DBX fixture.
#include "readers/eml/EmlMessage.h"

#include "app/Form2.h"
#include "express/EmlHeaders.h"
#include "platform/Failure.h"
#include "platform/ProcessStart.h"
#include "support/AppHarness.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <gtest/gtest.h>

using namespace pendrel;

namespace {

const char* kMultipart = "From: =?UTF-8?Q?Jo=C3=A3o_Silva?= <joao@example.org>\r\n"
                         "To: Ana <ana@example.org>, rui@example.org\r\n"
                         "Cc: Mei <mei@example.org>\r\n"
                         "Subject: =?ISO-8859-1?Q?Relat=F3rio_mensal?=\r\n"
                         "Date: Thu, 14 Mar 2024 09:26:53 +0000\r\n"
                         "MIME-Version: 1.0\r\n"
                         "Content-Type: multipart/mixed; boundary=\"outer\"\r\n\r\n"
                         "--outer\r\n"
                         "Content-Type: multipart/related; boundary=\"inner\"\r\n\r\n"
                         "--inner\r\n"
                         "Content-Type: text/html; charset=iso-8859-1\r\n"
                         "Content-Transfer-Encoding: quoted-printable\r\n\r\n"
                         "<p>Ol=E1, see <img src=3D\"cid:logo@x\"></p>\r\n"
                         "--inner\r\n"
                         "Content-Type: image/png\r\n"
                         "Content-ID: <logo@x>\r\n"
                         "Content-Transfer-Encoding: base64\r\n\r\n"
                         "iVBORw0KGgo=\r\n"
                         "--inner--\r\n"
                         "--outer\r\n"
                         "Content-Type: text/plain; name=\"notes.txt\"\r\n"
                         "Content-Disposition: attachment; filename=\"notes.txt\"\r\n"
                         "Content-Transfer-Encoding: base64\r\n\r\n"
                         "aGVsbG8=\r\n"
                         "--outer--\r\n";

TEST(EmlMessageTest, HeadersBodiesAndPartsAreDecoded) {
    test::TempFolder folder;
    const auto item = readers::readEmlMessage(folder.write("m.eml", kMultipart));
    EXPECT_EQ(item.subject, QString::fromUtf8("Relatório mensal"));
    EXPECT_EQ(item.senderName, QString::fromUtf8("João Silva"));
    EXPECT_EQ(item.senderEmailAddress, "joao@example.org");
    EXPECT_TRUE(item.to.contains("Ana"));
    EXPECT_TRUE(item.to.contains("rui@example.org"));
    EXPECT_TRUE(item.cc.contains("Mei"));
    EXPECT_EQ(item.sentOn.toUTC(), QDateTime(QDate(2024, 3, 14), QTime(9, 26, 53), Qt::UTC));
    EXPECT_TRUE(item.htmlBody.contains("cid:logo@x"));
    EXPECT_EQ(item.htmlCharset, "iso-8859-1");
    ASSERT_EQ(item.attachments.size(), 2);
    EXPECT_EQ(item.attachments[0].contentId, "logo@x");
    EXPECT_EQ(item.attachments[0].data, QByteArray::fromBase64("iVBORw0KGgo="));
    EXPECT_EQ(item.attachments[1].fileName, "notes.txt");
    EXPECT_EQ(item.attachments[1].data, "hello");
}

TEST(EmlMessageTest, APlainMessageKeepsItsTextAndAMissingFileFails) {
    test::TempFolder folder;
    const auto item = readers::readEmlMessage(
        folder.write("p.eml", "Subject: plain\r\nContent-Type: text/plain; "
                              "charset=windows-1252\r\n\r\nCaf\xe9 au lait\r\n"));
    EXPECT_EQ(item.plainBody.trimmed(), QString::fromUtf8("Café au lait"));
    EXPECT_THROW(readers::readEmlMessage(folder.file("missing.eml")), Failure);
}

// The Date header keeps the sender's offset; one that names no readable time is
// kept as written, and a message without one has neither.
TEST(EmlMessageTest, TheDateKeepsItsOffsetOrItsTextAsWritten) {
    const auto dated = readers::readEmlMessageData(
        "Subject: d\r\nDate: Fri, 26 Sep 2014 01:27:34 -0300\r\n\r\nx\r\n", "d.eml");
    EXPECT_EQ(dated.sentOn.toUTC(), QDateTime(QDate(2014, 9, 26), QTime(4, 27, 34), Qt::UTC));
    EXPECT_EQ(dated.sentOffset, -3 * 3600);
    EXPECT_TRUE(dated.sentAsWritten.isEmpty());

    const auto unread = readers::readEmlMessageData(
        "Subject: d\r\nDate: the day after the storm\r\n\r\nx\r\n", "d.eml");
    EXPECT_FALSE(unread.sentOn.isValid());
    EXPECT_EQ(unread.sentOffset, std::nullopt);
    EXPECT_EQ(unread.sentAsWritten, "the day after the storm");

    const auto undated = readers::readEmlMessageData("Subject: d\r\n\r\nx\r\n", "d.eml");
    EXPECT_FALSE(undated.sentOn.isValid());
    EXPECT_TRUE(undated.sentAsWritten.isEmpty());
}

// A text part nested deeper than the MIME parser goes (1,024 levels) still prints,
// decoded, without the thousands of boundaries around it.
TEST(EmlMessageTest, TheTextOfAMessageNestedThousandsDeepIsPrinted) {
    QByteArray text = "Subject: deep\r\nMIME-Version: 1.0\r\n";
    for (int i = 0; i < 10000; ++i)
        text += "Content-Type: multipart/mixed; boundary=\"b" + QByteArray::number(i) +
                "\"\r\n\r\n--b" + QByteArray::number(i) + "\r\n";
    text += "Content-Type: text/plain; charset=utf-8\r\n"
            "Content-Transfer-Encoding: quoted-printable\r\n\r\nthe deepest t=C3=A9xt\r\n";
    for (int i = 9999; i >= 0; --i)
        text += "--b" + QByteArray::number(i) + "--\r\n";
    EXPECT_EQ(readers::readEmlMessageData(text, "deep.eml").plainBody.trimmed(),
              QString::fromUtf8("the deepest téxt"));
}

QByteArray utf16(const QString& text, bool bigEndian) {
    QByteArray bytes = bigEndian ? QByteArray("\xFE\xFF", 2) : QByteArray("\xFF\xFE", 2);
    for (const QChar c : text) {
        const char low = static_cast<char>(c.unicode() & 0xFF);
        const char high = static_cast<char>(c.unicode() >> 8);
        bytes.append(bigEndian ? high : low).append(bigEndian ? low : high);
    }
    return bytes;
}

// A message saved as UTF-16 text reads as the text it shows: its own characters
// stand as they are whatever charset a part declares, while a transfer-encoded
// part still decodes in its declared charset.
TEST(EmlMessageTest, AUtf16FileReadsAsTheTextItHolds) {
    test::TempFolder folder;
    const QString text = QString::fromUtf8(
        "Subject: Relatório\r\nFrom: Zoë <zoe@example.org>\r\nMIME-Version: 1.0\r\n"
        "Content-Type: multipart/mixed; boundary=\"b\"\r\n\r\n"
        "--b\r\nContent-Type: text/plain; charset=iso-8859-1\r\n"
        "Content-Transfer-Encoding: 8bit\r\n\r\nOlá, 8-bit\r\n"
        "--b\r\nContent-Type: text/html; charset=windows-1252\r\n"
        "Content-Transfer-Encoding: base64\r\n\r\nPHA+Q2Fm6TwvcD4=\r\n--b--\r\n");
    for (const bool bigEndian : {false, true}) {
        const auto item = readers::readEmlMessage(folder.write("u.eml", utf16(text, bigEndian)));
        EXPECT_EQ(item.subject, QString::fromUtf8("Relatório"));
        EXPECT_EQ(item.senderName, QString::fromUtf8("Zoë"));
        EXPECT_EQ(item.plainBody.trimmed(), QString::fromUtf8("Olá, 8-bit"));
        EXPECT_EQ(item.htmlBody, QByteArray("<p>Caf\xe9</p>"));
        EXPECT_EQ(item.htmlCharset, "windows-1252");
    }
}

TEST(OutlookExpressRoadTest, ADbxFileBecomesPdfsOfItsMessages) {
    const QString converter = QStringLiteral(PENDREL_PROGRAM_DIR "/DBXToEML");
    if (QStandardPaths::findExecutable("undbx").isEmpty() ||
        QStandardPaths::findExecutable("pdftotext").isEmpty() || !QFile::exists(converter) ||
        !QFile::exists(PENDREL_FIXTURES_DIR "/dbx/inbox-sample.dbx"))
        FAIL() << "undbx, pdftotext, the converter or the DBX fixture is missing";
    test::AppHarness h;
    platform::QtProcessStarter starter;
    core::AppContext ctx = h.contextWith(starter);
    QFile::copy(converter, ctx.programFile("DBXToEML"));
    const QString dbx = h.root.file("Inbox.dbx");
    QFile::copy(PENDREL_FIXTURES_DIR "/dbx/inbox-sample.dbx", dbx);
    const QString out = h.root.file("pdf");
    QDir().mkpath(out);
    h.printerSystem.printers = {"Office"};
    h.printers.setDefaultPrinter("Office");

    QWidget owner;
    app::Form2 form(ctx, &owner);
    form.Form_Load();
    form.Text3->setText(out + "/");
    h.ui.answerNextOpen({dbx});
    form.PushButton1->click(); // add the file
    form.PushButton5->click(); // tick it
    form.PushButton2->click(); // convert
    ASSERT_EQ(form.ListView2->items().count(), 28);
    ASSERT_EQ(form.EmlFileNames.size(), 28);
    form.ListView2->items().setChecked(1, true);
    form.ListView2->items().setChecked(2, true);
    h.ui.clearRecords();
    form.PushButton7->click(); // export

    EXPECT_TRUE(h.errorBoxes().empty());
    const QStringList pdfs = QDir(out).entryList(QDir::Files, QDir::Name);
    ASSERT_EQ(pdfs.size(), 2);
    for (int k = 0; k < 2; ++k) {
        const auto item = readers::readEmlMessage(ctx.programFile(form.EmlFileNames[k]));
        QProcess text;
        text.start("pdftotext",
                   {"-enc", "UTF-8",
                    out + "/" + pdfs.filter(QStringLiteral("_%1.pdf").arg(k + 1)).value(0), "-"});
        text.waitForFinished(30000);
        const QString printed = QString::fromUtf8(text.readAllStandardOutput()).simplified();
        EXPECT_TRUE(printed.contains(item.senderEmailAddress))
            << item.senderEmailAddress.toStdString();
    }
    form.close(); // the messages go with the window
    EXPECT_TRUE(QDir(ctx.programFolder).entryList({"*.eml", "*.mht"}, QDir::Files).isEmpty());
}

} // namespace
