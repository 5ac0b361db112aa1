// Printing Outlook items through one page: what lands in the PDF writer's file.
#include "PdfProbe.h"
#include "platform/Failure.h"
#include "printout/Printout.h"

#include <QCoreApplication>
#include <QFile>
#include <QTcpServer>
#include <gtest/gtest.h>

using namespace pendrel;
using mail::ItemContent;
using printout::ItemPrinter;

namespace {

// The base fixture makes the PDF writer the default printer, so every print here becomes a PDF
// file under the harness's output folder.
class ItemPrinterTest : public test::PdfWriterTest {
protected:
    // Each test uses a single printer, so consecutive prints reuse the same page; the first test
    // depends on this to show that nothing of an earlier item is left over.
    ItemPrinter printer{h.events};

    // The file name is set before printing because the driver reads it when the job runs. A
    // missing file is reported but the test goes on, and the text then comes back empty, so the
    // content checks after it fail as well.
    QString print(const ItemContent& item, const QString& fileName) {
        const QString path = nextPdf(fileName);
        printer.print(item, h.printers);
        EXPECT_TRUE(QFile::exists(path)) << fileName.toStdString();
        return test::pdfText(path);
    }
};

// Builds a plain-text item with a fixed sender, recipient and sent time. Tests that need HTML or
// attachments add them to the returned item.
ItemContent message(const QString& subject, const QString& body) {
    ItemContent item;
    item.subject = subject;
    item.senderName = "Ann Example";
    item.senderEmailAddress = "ann@example.com";
    item.to = "Bob Reader";
    item.sentOn = QDateTime(QDate(2011, 6, 7), QTime(9, 30));
    item.plainBody = body;
    return item;
}

TEST_F(ItemPrinterTest, EachItemLandsInItsOwnFileWithItsHeaderAndBody) {
    const QString first =
        print(message("Lunch on Friday", "Shall we meet at noon?\nAnn"), "Lunch on Friday_1.pdf");
    EXPECT_TRUE(first.contains("Lunch on Friday"));
    EXPECT_TRUE(first.contains("Ann Example <ann@example.com>"));
    EXPECT_TRUE(first.contains("Shall we meet at noon?"));

    // The same page serves the next item: nothing of the first one remains.
    const QString second =
        print(message("Re: Q3/Q4 plan?", "Numbers attached."), "Re Q3 Q4 plan _2.pdf");
    EXPECT_TRUE(second.contains("Re: Q3/Q4 plan?"));
    EXPECT_TRUE(second.contains("Numbers attached."));
    // The second page would still carry the first subject if the reused page kept any of the first
    // item.
    EXPECT_FALSE(second.contains("Lunch on Friday"));
}

// This gives 120 short words on one line, then a run of 300 letters with no break that ends in
// "end".
TEST_F(ItemPrinterTest, LongPlainLinesWrapAndNothingIsCutOff) {
    QStringList words;
    for (int i = 1; i <= 120; ++i)
        words << QString("word%1").arg(i);
    const QString text =
        print(message("Wrapped", words.join(' ') + "\n" + QString(300, 'z') + "end\nlast line"),
              "Wrapped_1.pdf");
    // The trailing space keeps this from matching word10 through word120.
    EXPECT_TRUE(text.contains("word1 "));
    EXPECT_TRUE(text.contains("word120"));
    EXPECT_TRUE(text.contains("last line"));
    EXPECT_TRUE(text.contains("end")) << "an unbroken run of letters wraps too";
    // The 120 words need several lines.
    EXPECT_GT(text.left(text.indexOf("word120")).count('\n'), 3);
}

TEST_F(ItemPrinterTest, HtmlMailShowsInlinePicturesAndFetchesNothingRemote) {
    // This listens on a free loopback port. The tracker picture points at it, so any fetch would
    // show up as a pending connection.
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
    const QString remote = QString("http://127.0.0.1:%1/").arg(server.serverPort());
    ItemContent item = message("Site photos", {});
    item.htmlBody = QString("<html><head><style>p.MsoNormal { margin: 0 }</style></head><body>"
                            "<p class=MsoNormal>Photos from the site visit</p>"
                            "<img src=\"cid:site@01CC\" width=80 height=60>"
                            "<img src=\"%1tracker.gif\"><script>document.write('ran')</script>"
                            "</body></html>")
                        .arg(remote)
                        .toUtf8();
    item.htmlCharset = "utf-8";
    // site.png's content id matches the cid reference in the body. report.pdf has no content id,
    // so it can only be listed as an attachment.
    item.attachments = {
        {"site.png", "site@01CC", "image/png", test::pngBytes(80, 60, Qt::darkCyan), false, {}, {}},
        {"report.pdf", "", "application/pdf", "%PDF-1.4", false, {}, {}}};
    const QString path = nextPdf("Site photos_1.pdf");
    printer.print(item, h.printers);
    // This gives the server's socket a chance to register a connection attempt before
    // hasPendingConnections is checked.
    QCoreApplication::processEvents();

    const QString text = test::pdfText(path);
    EXPECT_TRUE(text.contains("Photos from the site visit"));
    EXPECT_TRUE(text.contains("report.pdf"));
    EXPECT_FALSE(text.contains("site.png")) << "a picture shown inline is no attachment to list";
    // The text "ran" would appear only if the script had run its document.write.
    EXPECT_FALSE(text.contains("ran"));
    // The picture itself, served from memory.
    EXPECT_EQ(test::pdfImages(path), QStringList{"80x60"});
    EXPECT_FALSE(server.hasPendingConnections());
    // The cleaner took the remote picture out: the request filter had nothing to stop.
    EXPECT_TRUE(printer.page().blockedRequests().isEmpty());
}

TEST_F(ItemPrinterTest, TextInOtherScriptsComesBack) {
    ItemContent item = message(QString::fromUtf8("Отчёт за июнь — 六月的报告"),
                               QString::fromUtf8("Здравствуйте, коллеги!\n"
                                                 "会议改到星期五。\n"
                                                 "Καλημέρα σας.\n"
                                                 "مرحبا بكم\n"
                                                 "Olá, inscrição confirmada ✅ 💼"));
    item.senderName = QString::fromUtf8("Анна Петрова");
    const QString text = print(item, "Report_1.pdf");
    for (const char* expected :
         {"Отчёт за июнь", "六月的报告", "Анна Петрова", "Здравствуйте, коллеги!", "会议改到星期五",
          "Καλημέρα σας", "مرحبا بكم", "Olá, inscrição confirmada", "💼"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << expected;
}

// Removing this key leaves no default printer chosen. Once the PDF writer is also uninstalled, no
// printer is left, and print must throw.
TEST_F(ItemPrinterTest, NoDefaultPrinterIsAFailure) {
    h.registry.deleteKey(platform::HKEY_CURRENT_USER,
                         "Software\\Microsoft\\Windows NT\\CurrentVersion\\Windows");
    // Without a chosen default the PDF writer serves; with no printer at all, none does.
    h.printers.setPdfWriterInstalled(false);
    EXPECT_THROW(printer.print(message("Nowhere", "text"), h.printers), Failure);
}

} // namespace
