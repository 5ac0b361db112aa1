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

} // namespace
