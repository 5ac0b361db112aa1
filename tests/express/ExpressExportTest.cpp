// "Start Exporting Checked Items To PDF" of the Outlook Express window: each
// ticked message shown in the window's browser and printed to its own PDF.
#include "app/Form2.h"
#include "express/EmlHeaders.h"
#include "platform/PdfWriterDriver.h"
#include "support/AppHarness.h"

#include <QDir>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTest>
#include <gtest/gtest.h>

using namespace pendrel;

namespace {

QByteArray message(const QString& subject, const QString& body) {
    return QStringLiteral(
               "From: Ana <ana@example.org>\r\nTo: Rui <rui@example.org>\r\nSubject: %1\r\n"
               "Date: Thu, 14 Mar 2024 09:26:53 +0000\r\nMIME-Version: 1.0\r\n"
               "Content-Type: text/plain; charset=utf-8\r\n\r\n%2\r\n")
        .arg(subject, body)
        .toUtf8();
}

class ExpressExportTest : public ::testing::Test {
protected:
    test::AppHarness h;
    QWidget owner;
    std::unique_ptr<app::Form2> form;
    QString out = h.root.file("pdf");

    void SetUp() override {
        QDir().mkpath(out);
        h.printerSystem.printers = {"Office"};
        h.printers.setDefaultPrinter("Office");
        h.writeProgramFile("a.eml", message("First message", "Olá, the first body."));
        h.writeProgramFile("b.eml", message("Re: Q3/Q4 plan?", "Second body."));
        h.writeProgramFile("c.eml", message("Third message", "Третье письмо, third body."));
        form = std::make_unique<app::Form2>(h.ctx, &owner);
        form->Form_Load();
        form->Text3->setText(out + "/");
        express::ParseEMLFiles(h.ctx, h.ctx.programFolder, form->ListView2->items(),
                               form->EmlFileNames);
        h.ui.clearRecords();
    }

    QStringList pdfs() const { return QDir(out).entryList(QDir::Files, QDir::Name); }

    QString pdfText(const QString& name) const {
        QProcess text;
        text.start("pdftotext", {"-enc", "UTF-8", out + "/" + name, "-"});
        text.waitForFinished(30000);
        return QString::fromUtf8(text.readAllStandardOutput());
    }

    QString driverValue(const QString& name) {
        platform::RegistryValue value;
        h.registry.readValue(platform::HKEY_CURRENT_USER, platform::PdfWriterDriver::kKey, name,
                             &value);
        return value.toText().value_or("<absent>");
    }
};

TEST_F(ExpressExportTest, TickedMessagesBecomeNumberedPdfsAndTheCopiesAreRemoved) {
    ASSERT_EQ(form->ListView2->items().count(), 3);
    form->ListView2->items().setChecked(1, true);
    form->ListView2->items().setChecked(3, true);
    form->PushButton7->click();
    EXPECT_EQ(QDir(out).entryList(QDir::Files, QDir::Name),
              (QStringList{"First message_1.pdf", "Third message_2.pdf"}));
    if (!QStandardPaths::findExecutable("pdftotext").isEmpty()) {
        QProcess text;
        text.start("pdftotext", {"-enc", "UTF-8", out + "/Third message_2.pdf", "-"});
        text.waitForFinished(30000);
        EXPECT_TRUE(QString::fromUtf8(text.readAllStandardOutput()).contains("third body"));
    }
    EXPECT_TRUE(QDir(h.ctx.programFolder).entryList({"*.mht"}, QDir::Files).isEmpty());
    EXPECT_EQ(QDir(h.ctx.programFolder).entryList({"*.eml"}, QDir::Files).size(),
              3); // left in place
    EXPECT_EQ(h.printers.defaultPrinter(), "Office");
    EXPECT_EQ(driverValue("BypassSaveAs"), "1");
    ASSERT_EQ(h.ui.boxes().size(), 1u);
    EXPECT_EQ(h.ui.boxes()[0].request.text, "Done.");
    // Each message blocks 3 seconds and then waits 10 while events run.
    EXPECT_EQ(h.clock.sleeps().size(), 2u);
    EXPECT_EQ(form->MousePointer().value(), 0);
}

TEST_F(ExpressExportTest, NoTickedRowStillRestoresRemovesOldCopiesAndSaysDone) {
    h.writeProgramFile("old.eml.mht", "left over");
    form->PushButton7->click();
    EXPECT_TRUE(QDir(out).entryList(QDir::Files).isEmpty());
    EXPECT_TRUE(QDir(h.ctx.programFolder).entryList({"*.mht"}, QDir::Files).isEmpty());
    EXPECT_EQ(h.printers.defaultPrinter(), "Office");
    ASSERT_EQ(h.ui.boxes().size(), 1u);
    EXPECT_EQ(h.ui.boxes()[0].request.text, "Done.");
}

TEST_F(ExpressExportTest, TheSubjectRuleIsTheOutlookOne) {
    form->ListView2->items().setChecked(2, true);
    form->PushButton7->click();
    EXPECT_EQ(QDir(out).entryList(QDir::Files), QStringList{"Re  Q3 Q4 plan _1.pdf"});
    EXPECT_EQ(driverValue("OutputFile"), out + "/Re  Q3 Q4 plan _1.pdf");
}

TEST_F(ExpressExportTest, AMissingMessageFileIsReportedAndTheRunGoesOn) {
    form->ListView2->items().setChecked(1, true);
    form->ListView2->items().setChecked(3, true);
    QFile::remove(h.ctx.programFile("a.eml"));
    form->PushButton7->click();
    QStringList lines;
    for (const auto& box : h.errorBoxes())
        lines << box.text.section("at line ", 1, 1).left(3);
    EXPECT_EQ(lines.value(0), "148");
    EXPECT_TRUE(lines.contains("150"));
    EXPECT_TRUE(QFile::exists(out + "/Third message_2.pdf"));
    EXPECT_EQ(h.printers.defaultPrinter(), "Office");
}

// A second click while a run waits would save the PDF writer as "the user's
// printer" and leave it the default for good: it is refused without a word.
TEST_F(ExpressExportTest, ASecondExportDuringARunIsRefused) {
    form->show();
    form->ListView2->items().setChecked(1, true);
    form->ListView2->items().setChecked(2, true);
    bool clickedAgain = false;
    h.events.onPump([&](int) {
        if (!clickedAgain && h.printers.defaultPrinter() == platform::kPdfWriterName) {
            clickedAgain = true;
            QTest::mouseClick(form->PushButton7, Qt::LeftButton);
        }
    });
    QTest::mouseClick(form->PushButton7, Qt::LeftButton);
    h.events.onPump(nullptr);
    EXPECT_TRUE(clickedAgain);
    EXPECT_EQ(pdfs(), (QStringList{"First message_1.pdf", "Re  Q3 Q4 plan _2.pdf"}));
    EXPECT_EQ(h.printers.defaultPrinter(), "Office");
    ASSERT_EQ(h.ui.boxes().size(), 1u);
    EXPECT_EQ(h.ui.boxes()[0].request.text, "Done.");
}

// Closing the window while a run waits ends the run after the message being
// printed: the printer comes back, the copies go, no box for the rows left.
TEST_F(ExpressExportTest, ClosingTheWindowEndsTheRunAfterTheCurrentMessage) {
    form->show();
    form->PushButton4->click(); // tick all three
    int closedAt = 0;
    h.events.onPump([&](int pump) {
        if (closedAt == 0 && QFile::exists(out + "/First message_1.pdf")) {
            closedAt = pump;
            QTest::keyClick(form->Text3, Qt::Key_Escape);
        }
    });
    QTest::mouseClick(form->PushButton7, Qt::LeftButton);
    h.events.onPump(nullptr);
    ASSERT_GT(closedAt, 0);
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(pdfs(), QStringList{"First message_1.pdf"});
    EXPECT_EQ(h.printers.defaultPrinter(), "Office");
    EXPECT_TRUE(QDir(h.ctx.programFolder).entryList({"*.mht", "*.eml"}, QDir::Files).isEmpty());
    EXPECT_TRUE(h.ui.boxes().empty());
    // The 10-second wait after the printed message (200 pumps) was cut short:
    // only the closing's own clean-up let events run after the close.
    EXPECT_LT(h.events.count() - closedAt, 10);
}

// A message file saved as UTF-16 text is listed, so it exports too, printed as
// every message is: the header block first, then the body.
TEST_F(ExpressExportTest, AUtf16MessageFileExportsWithItsHeaderBlockFirst) {
    const QString text = QString::fromUtf8(
        "Received: from relay\r\nFrom: Zoë <zoe@example.org>\r\nTo: Rui <rui@example.org>\r\n"
        "Subject: Wide text\r\nDate: Fri, 15 Mar 2024 10:00:00 +0000\r\nMIME-Version: 1.0\r\n"
        "Content-Type: text/plain; charset=utf-8\r\n\r\nA body in sixteen-bit text, olá.\r\n");
    QByteArray bytes("\xFF\xFE", 2);
    bytes.append(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    h.writeProgramFile("wide.eml", bytes);
    form->ListView2->items().clear();
    form->EmlFileNames.clear();
    express::ParseEMLFiles(h.ctx, h.ctx.programFolder, form->ListView2->items(),
                           form->EmlFileNames);
    const int row = static_cast<int>(form->EmlFileNames.indexOf("wide.eml")) + 1;
    ASSERT_GT(row, 0);
    form->ListView2->items().setChecked(row, true);
    form->PushButton7->click();

    EXPECT_TRUE(h.errorBoxes().empty());
    ASSERT_EQ(pdfs(), QStringList{"Wide text_1.pdf"});
    if (QStandardPaths::findExecutable("pdftotext").isEmpty())
        return;
    const QString printed = pdfText("Wide text_1.pdf");
    const qsizetype subject = printed.indexOf("Wide text");
    const qsizetype body = printed.indexOf(QString::fromUtf8("sixteen-bit text, olá"));
    EXPECT_GE(subject, 0);
    EXPECT_GT(body, subject);
    EXPECT_TRUE(printed.contains(QString::fromUtf8("Zoë")));
}

} // namespace
