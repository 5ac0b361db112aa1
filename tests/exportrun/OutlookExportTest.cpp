// "Start Exporting Checked Items To PDF" of the main window, against an Outlook
// held in memory: the printer protocol, the rows it prints, and what it reports.
#include "platform/PdfWriterDriver.h"
#include "support/MainWindowTest.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>

using namespace pendrel;
using outlook::testing::FakeItem;

namespace {

class OutlookExportTest : public test::MainWindowTest {
protected:
    std::vector<FakeItem*> items;

    void SetUp() override {
        h.printerSystem.printers = {"Office"};
        h.printers.setDefaultPrinter("Office");
        auto& inbox = outlook.store("Personal Folders").folder("Inbox");
        for (const QString subject : {"First", "Re: Q3/Q4 plan?", "", "Say \"hi\"", "Fifth"})
            items.push_back(&inbox.mail(subject));
        openWindow();
        form->Text3->setText("/out/");
        form->PushButton1->click(); // collect
        h.ui.clearRecords();
        outlook.clearLog();
    }

    void tick(std::initializer_list<int> rows) {
        for (int row : rows)
            form->ListView1->items().setChecked(row, true);
    }

    QString driverValue(const QString& name) {
        platform::RegistryValue value;
        if (h.registry.readValue(platform::HKEY_CURRENT_USER, platform::PdfWriterDriver::kKey, name,
                                 &value))
            return "<absent>";
        return value.toText().value_or("<not text>");
    }

    QStringList prints() const { return outlook.log().filter("PrintOut"); }

    std::vector<int> reportedLines() const { return h.reportedLines("Form1.PushButton3_Click"); }
};

TEST_F(OutlookExportTest, NoTickedRowSwitchesPrintersBackAndSaysDone) {
    form->PushButton3->click();
    EXPECT_TRUE(outlook.log().contains("create Outlook.Application"));
    EXPECT_TRUE(prints().isEmpty());
    EXPECT_EQ(driverValue("OutputFile"), "<absent>");
    ASSERT_EQ(h.ui.boxes().size(), 1u);
    EXPECT_EQ(h.ui.boxes()[0].request.text, "Done.");
    EXPECT_EQ(h.ui.boxes()[0].request.icon, platform::MessageIcon::None);
    EXPECT_EQ(h.ui.boxes()[0].shownTitle, "Pendrel");
    EXPECT_EQ(h.printers.defaultPrinter(), "Office");
    EXPECT_TRUE(h.clock.sleeps().empty());
}

TEST_F(OutlookExportTest, TickedRowsPrintInOrderNumberedFromOneWithoutAClosingMessage) {
    tick({2, 5});
    form->PushButton3->click();
    EXPECT_EQ(prints(),
              (QStringList{"PrintOut " + items[1]->EntryID(), "PrintOut " + items[4]->EntryID()}));
    EXPECT_EQ(driverValue("OutputFile"), "/out/Fifth_2.pdf");
    EXPECT_EQ(driverValue("BypassSaveAs"), "1");
    EXPECT_TRUE(h.ui.boxes().empty());
    EXPECT_EQ(h.printers.defaultPrinter(), "Office");
    EXPECT_EQ(h.clock.sleeps(),
              (std::vector<std::chrono::milliseconds>(2, std::chrono::milliseconds(3000))));
    EXPECT_EQ(form->MousePointer().value(), 0);
}

TEST_F(OutlookExportTest, TheOutputFolderIsReadForEveryRowAndJoinedToTheFileName) {
    tick({1});
    // A typed existing folder without its final "/" still gets the file inside it.
    const QString existing = h.root.file("pdf");
    QDir().mkpath(existing);
    form->Text3->setText(existing);
    form->PushButton3->click();
    EXPECT_EQ(driverValue("OutputFile"), existing + "/First_1.pdf");
    form->Text3->setText(existing + "/");
    form->PushButton3->click();
    EXPECT_EQ(driverValue("OutputFile"), existing + "/First_1.pdf");
    // A text that names nothing yet is the folder the user wants: it is made.
    const QString typed = h.root.file("new/pdfs");
    form->Text3->setText(typed);
    form->PushButton3->click();
    EXPECT_TRUE(QFileInfo(typed).isDir());
    EXPECT_EQ(driverValue("OutputFile"), typed + "/First_1.pdf");
    form->Text3->setText("");
    form->PushButton3->click();
    EXPECT_EQ(driverValue("OutputFile"), "First_1.pdf");
    EXPECT_TRUE(reportedLines().empty());
    // A file is not a folder, and cannot become one: said once, nothing printed.
    const int printed = static_cast<int>(prints().size());
    const QString file = h.root.write("plain-file", "x");
    form->Text3->setText(file);
    form->PushButton3->click();
    EXPECT_EQ(reportedLines(), std::vector<int>{102});
    EXPECT_EQ(static_cast<int>(prints().size()), printed);
    EXPECT_EQ(driverValue("OutputFile"), "First_1.pdf");
}

TEST_F(OutlookExportTest, WithoutThePdfWriterTheRowsGoToTheUsersPrinter) {
    h.printers.setPdfWriterInstalled(false);
    tick({1, 3});
    form->PushButton3->click();
    EXPECT_EQ(reportedLines(), std::vector<int>{108});
    EXPECT_EQ(prints().size(), 2);
    EXPECT_EQ(h.printers.defaultPrinter(), "Office");
}

TEST_F(OutlookExportTest, WithoutOutlookEachTickedRowReportsItsFetchAndPrint) {
    outlook.setCreatable(false);
    tick({1, 2});
    form->PushButton3->click();
    EXPECT_EQ(reportedLines(), (std::vector<int>{110, 112, 180, 182, 180, 182}));
    EXPECT_EQ(driverValue("OutputFile"), "/out/Re  Q3 Q4 plan _2.pdf");
    EXPECT_EQ(h.printers.defaultPrinter(), "Office");
    // The plain closing wording.
    ASSERT_FALSE(h.errorBoxes().empty());
    EXPECT_TRUE(h.errorBoxes()[0].text.endsWith("\r\rPlease email support@tarnwick.example"));
}

TEST_F(OutlookExportTest, AFailedFetchNeverPrintsAnEarlierRowsMessage) {
    tick({1, 2, 3});
    form->ListView1->items().setSubItem(2, 7, "0000DEAD");
    form->PushButton3->click();
    EXPECT_EQ(reportedLines(), (std::vector<int>{180, 182}));
    EXPECT_EQ(prints(),
              (QStringList{"PrintOut " + items[0]->EntryID(), "PrintOut " + items[2]->EntryID()}));
    EXPECT_EQ(items[0]->printCount(), 1);
    EXPECT_EQ(driverValue("OutputFile"), "/out/_3.pdf");
}

TEST_F(OutlookExportTest, AMachineWithoutADefaultPrinterExportsWithoutABox) {
    platform::HKEY key = 0;
    h.registry.openKey(platform::HKEY_CURRENT_USER,
                       "Software\\Microsoft\\Windows NT\\CurrentVersion\\Windows", &key,
                       platform::KEY_ALL_ACCESS);
    h.registry.deleteValue(key, "Device");
    h.registry.closeKey(key);
    tick({1});
    form->PushButton3->click();
    EXPECT_TRUE(h.ui.boxes().empty());
    EXPECT_EQ(prints().size(), 1);
    EXPECT_EQ(h.printers.defaultPrinter(), platform::kPdfWriterName);
}

TEST_F(OutlookExportTest, AnUnreadableDefaultPrinterShowsItsMessageOnceAndSkipsTheRestore) {
    const QString hive = h.registry.hiveFile(platform::HKEY_CURRENT_USER);
    QFile::remove(hive);
    ASSERT_TRUE(QDir().mkpath(hive));
    tick({1});
    form->PushButton3->click();
    QStringList errorNo;
    for (const auto& box : h.ui.boxes())
        if (box.request.text.startsWith("Error No: 482"))
            errorNo << box.request.text;
    EXPECT_EQ(errorNo.size(), 1);
    // The writer cannot be made the default either; no "printer name is invalid" follows.
    EXPECT_EQ(reportedLines(), std::vector<int>{108});
    EXPECT_EQ(prints().size(), 1);
}

} // namespace
