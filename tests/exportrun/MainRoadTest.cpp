// The main road as a user walks it, with real clicks and key presses on the real
// main window, on a fresh machine: no printer chosen as default anywhere, no
// registry files. Every mail row of a real Outlook data file becomes one PDF in
// the typed folder (made by the run: it does not exist yet), named by the rule,
// with no box but "Done.", and the printer settings are afterwards what they
// were before: still no printer chosen.
#include "app/Form1.h"
#include "app/ListView.h"
#include "export/DriverFileSteps.h"
#include "outlook/store/PstOutlook.h"
#include "printout/MailPrinting.h"
#include "support/AppHarness.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardPaths>
#include <QTest>
#include <gtest/gtest.h>

using namespace pendrel;

namespace {

class MainRoadTest : public ::testing::Test {
protected:
    test::AppHarness h;
    std::unique_ptr<app::Form1> form;
    QString profile = h.root.file("home/Documents/Outlook Files");
    QString out = h.root.file("home/pdfs/from outlook");

    void SetUp() override {
        if (!QDir(PENDREL_FIXTURES_DIR).exists())
            FAIL() << "the mail store fixtures are missing from " PENDREL_FIXTURES_DIR;
        QDir().mkpath(profile);
        ASSERT_FALSE(QFile::exists(h.registry.hiveFile(platform::HKEY_CURRENT_USER)));
        ASSERT_FALSE(h.printerSystem.systemDefault.has_value());
        form = std::make_unique<app::Form1>(
            h.ctx, outlook::pstApplicationFactory(profile,
                                                  std::make_shared<printout::MailPrinting>(h.ctx)));
        form->Form_Load();
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    }

    QString copyFixture(const QString& name, const QString& folder) {
        const QString target = folder + "/" + name;
        QDir().mkpath(folder);
        EXPECT_TRUE(QFile::copy(QStringLiteral(PENDREL_FIXTURES_DIR "/pst/") + name, target));
        QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner);
        return target;
    }

    static void click(QWidget* widget) {
        QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
    }

    static void type(QLineEdit* box, const QString& text) {
        click(box);
        QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(box, Qt::Key_Backspace);
        QTest::keyClicks(box, text);
        ASSERT_EQ(box->text(), text);
    }

    QStringList boxTexts() const {
        QStringList texts;
        for (const auto& box : h.ui.boxes())
            texts << box.request.text;
        return texts;
    }

    // Collect, tick every row, type the folder without its final "/", export;
    // then every row is one PDF, numbered in list order.
    void walkTheRoad() {
        const QString printerBefore = h.printers.defaultPrinter();
        const QStringList printerSettingsBefore = h.printerSettings();
        ASSERT_FALSE(printerSettingsBefore.isEmpty());
        ASSERT_EQ(printerSettingsBefore[0], "Device absent");
        click(form->PushButton1);
        EXPECT_EQ(boxTexts(), QStringList{"Done."});
        auto& list = form->ListView1->items();
        const int rows = list.count();
        ASSERT_GT(rows, 0);

        click(form->PushButton5);
        for (int i = 1; i <= rows; ++i)
            ASSERT_TRUE(list.checked(i)) << i;
        type(form->Text3, out);
        h.ui.clearRecords();

        click(form->PushButton3);

        EXPECT_EQ(boxTexts(), QStringList{}) << boxTexts().join(" | ").toStdString();
        QStringList expected;
        for (int i = 1; i <= rows; ++i)
            expected << pdfexport::OutputFileName(list.subItem(i, 6), i);
        QStringList written = QDir(out).entryList(QDir::Files | QDir::Hidden);
        written.sort();
        QStringList sortedExpected = expected;
        sortedExpected.sort();
        EXPECT_EQ(written, sortedExpected);
        // Nothing was written beside the folder.
        EXPECT_TRUE(
            QDir(QFileInfo(out).absolutePath()).entryList({"*.pdf"}, QDir::Files).isEmpty());
        const bool canRead = !QStandardPaths::findExecutable("pdftotext").isEmpty();
        for (int i = 1; i <= rows; ++i) {
            QFile pdf(out + "/" + expected[i - 1]);
            ASSERT_TRUE(pdf.open(QIODevice::ReadOnly)) << expected[i - 1].toStdString();
            EXPECT_TRUE(pdf.read(5) == "%PDF-") << expected[i - 1].toStdString();
            const QString subject = list.subItem(i, 6).simplified();
            if (canRead && !subject.isEmpty()) {
                QProcess text;
                text.start("pdftotext", {"-enc", "UTF-8", pdf.fileName(), "-"});
                text.waitForFinished(60000);
                EXPECT_TRUE(
                    QString::fromUtf8(text.readAllStandardOutput()).simplified().contains(subject))
                    << expected[i - 1].toStdString();
            }
        }
        EXPECT_EQ(h.printers.defaultPrinter(), printerBefore);
        EXPECT_EQ(h.printerSettings(), printerSettingsBefore);
        EXPECT_EQ(h.clock.sleeps().size(), static_cast<size_t>(rows));
    }
};

TEST_F(MainRoadTest, APstFileAnywhereOnDisk) {
    const QString pst = copyFixture("outlook-sample.pst", h.root.file("home/mail"));
    click(form->Option4);
    ASSERT_TRUE(form->Option4->isChecked());
    type(form->Text2, pst);
    walkTheRoad();
}

TEST_F(MainRoadTest, TheStoresOfTheProfile) {
    copyFixture("outlook-sample.pst", profile);
    click(form->Option3);
    ASSERT_TRUE(form->Option3->isChecked());
    walkTheRoad();
}

TEST_F(MainRoadTest, APstFileThatIsInTheProfileAlready) {
    copyFixture("sent-and-inbox.pst", profile);
    const QString pst = copyFixture("outlook-sample.pst", profile);
    click(form->Option4);
    type(form->Text2, pst);
    walkTheRoad();
    // Only the chosen file's mail was listed.
    EXPECT_EQ(form->ListView1->items().count(), 14);
}

// Only the list's last row ticked, by the keyboard: the typed folder is made
// for it all the same, and its one PDF written there without a box.
TEST_F(MainRoadTest, OnlyTheLastRowTickedStillGetsItsFolderMade) {
    copyFixture("outlook-sample.pst", profile);
    click(form->Option3);
    click(form->PushButton1);
    auto& list = form->ListView1->items();
    const int rows = list.count();
    ASSERT_GT(rows, 1);
    // The list shows its last rows a moment after the collection, as the user sees them.
    for (int i = 0; i < 100 && form->ListView1->model()->rowCount() < rows; ++i)
        QTest::qWait(20);
    form->ListView1->setFocus();
    QTest::keyClick(form->ListView1, Qt::Key_Home); // the first row becomes the current one
    QTest::keyClick(form->ListView1, Qt::Key_End);
    QTest::keyClick(form->ListView1, Qt::Key_Space);
    for (int i = 1; i <= rows; ++i)
        ASSERT_EQ(list.checked(i), i == rows) << i;
    type(form->Text3, out);
    ASSERT_FALSE(QFileInfo::exists(out));
    h.ui.clearRecords();
    click(form->PushButton3);
    EXPECT_EQ(boxTexts(), QStringList{}) << boxTexts().join(" | ").toStdString();
    const QStringList written = QDir(out).entryList(QDir::Files | QDir::Hidden);
    ASSERT_EQ(written.size(), 1) << written.join(" | ").toStdString();
    EXPECT_TRUE(written[0].endsWith("_1.pdf")) << written[0].toStdString();
    QFile pdf(out + "/" + written[0]);
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    EXPECT_TRUE(pdf.read(5) == "%PDF-");
}

// A folder that cannot be made is said once, with the system's reason, and
// nothing is printed or switched.
TEST_F(MainRoadTest, AFolderThatCannotBeMadeIsReportedOnceAndNothingIsPrinted) {
    copyFixture("outlook-sample.pst", profile);
    const QString file = h.root.write("home/pdfs", "a file, not a folder");
    click(form->Option3);
    click(form->PushButton1);
    click(form->PushButton5);
    type(form->Text3, file + "/outlook");
    h.ui.clearRecords();
    click(form->PushButton3);
    ASSERT_EQ(boxTexts().size(), 1) << boxTexts().join(" | ").toStdString();
    EXPECT_EQ(h.reportedLines("Form1.PushButton3_Click"), std::vector<int>{102});
    EXPECT_TRUE(boxTexts()[0].contains("Not a directory")) << boxTexts()[0].toStdString();
    EXPECT_TRUE(QDir(h.root.file("home")).entryList({"*.pdf"}, QDir::Files).isEmpty());
    EXPECT_TRUE(h.clock.sleeps().empty());
    ASSERT_FALSE(h.printerSettings().isEmpty());
    EXPECT_EQ(h.printerSettings()[0], "Device absent");
}

} // namespace
