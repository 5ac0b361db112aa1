// The first main road end to end, offscreen: collect a real Outlook data file,
// tick two rows, choose the output folder, export, and find one real PDF per
// ticked message, named by the rule and holding its message.
#include "app/Form1.h"
#include "export/DriverFileSteps.h"
#include "outlook/store/PstOutlook.h"
#include "platform/PdfWriterDriver.h"
#include "printout/MailPrinting.h"
#include "support/AppHarness.h"
#include "support/DocsPictures.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardPaths>
#include <gtest/gtest.h>

using namespace pendrel;

namespace {

QString pdfText(const QString& path) {
    QProcess process;
    process.start("pdftotext", {"-enc", "UTF-8", path, "-"});
    process.waitForFinished(60000);
    return QString::fromUtf8(process.readAllStandardOutput()).simplified();
}

// The first words of a body's text, leaving out addresses of pictures and links,
// which the text form of an HTML body carries but a printed page does not show.
QStringList firstWords(const QString& text, int count) {
    QStringList words;
    for (const QString& word : text.simplified().split(' ', Qt::SkipEmptyParts)) {
        if (word.contains("://") || word.startsWith('<') || word.startsWith('['))
            continue;
        words << word;
        if (words.size() == count)
            break;
    }
    return words;
}

class EndToEndTest : public ::testing::Test {
protected:
    test::AppHarness h;
    std::unique_ptr<app::Form1> form;
    QString profile = h.root.file("profile");
    QString out = h.root.file("pdf");

    void SetUp() override {
        if (!QDir(PENDREL_FIXTURES_DIR).exists())
            FAIL() << "the mail store fixtures are missing from " PENDREL_FIXTURES_DIR;
        if (QStandardPaths::findExecutable("pdftotext").isEmpty())
            GTEST_SKIP() << "pdftotext is not installed";
        // The data file belongs to the profile, so the export finds its items
        // again by their entry identifiers.
        QDir().mkpath(profile);
        QDir().mkpath(out);
        QFile::copy(PENDREL_FIXTURES_DIR "/pst/outlook-sample.pst",
                    profile + "/outlook-sample.pst");
        h.printerSystem.printers = {"Office"};
        h.printers.setDefaultPrinter("Office");
        form = std::make_unique<app::Form1>(
            h.ctx, outlook::pstApplicationFactory(profile,
                                                  std::make_shared<printout::MailPrinting>(h.ctx)));
        form->Form_Load();
    }
};

TEST_F(EndToEndTest, TwoTickedMessagesBecomeTwoPdfsNamedByTheRule) {
    form->Option3->click();
    form->PushButton1->click();
    auto& list = form->ListView1->items();
    ASSERT_GE(list.count(), 5);

    list.setChecked(2, true);
    list.setChecked(5, true);
    h.ui.answerNextFolder(out);
    form->PushButton7->click();
    ASSERT_EQ(form->Text3->text(), out + "/");
    h.ui.clearRecords();

    form->PushButton3->click();

    EXPECT_TRUE(h.ui.boxes().empty()) << h.ui.boxes().front().request.text.toStdString();
    const QStringList expected = {pdfexport::OutputFileName(list.subItem(2, 6), 1),
                                  pdfexport::OutputFileName(list.subItem(5, 6), 2)};
    QStringList written = QDir(out).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    QStringList sortedExpected = expected;
    sortedExpected.sort();
    EXPECT_EQ(written, sortedExpected);

    // Each PDF holds its own message: subject, sender and the start of the body.
    auto session =
        outlook::createObject(outlook::pstApplicationFactory(profile), outlook::kOutlookProgId)
            ->GetNamespace("MAPI");
    for (int k = 0; k < 2; ++k) {
        const int row = k == 0 ? 2 : 5;
        const auto item = session->GetItemFromID(list.subItem(row, 7));
        const QString text = pdfText(out + "/" + expected[k]);
        EXPECT_TRUE(text.contains(item->subject().simplified())) << expected[k].toStdString();
        EXPECT_TRUE(text.contains(item->SenderName().simplified())) << expected[k].toStdString();
        for (const QString& word : firstWords(item->Body(), 3))
            EXPECT_TRUE(text.contains(word)) << word.toStdString();
    }

    // What an exported PDF looks like, for the README.
    if (const QString docs = test::docsPictureFolder(); !docs.isEmpty())
        QProcess::execute("pdftoppm", {"-png", "-r", "60", "-f", "1", "-l", "1", "-singlefile",
                                       out + "/" + expected[0], docs + "/exported-page"});

    EXPECT_EQ(h.printers.defaultPrinter(), "Office");
    platform::RegistryValue value;
    h.registry.readValue(platform::HKEY_CURRENT_USER, platform::PdfWriterDriver::kKey, "OutputFile",
                         &value);
    EXPECT_EQ(value.toText().value_or(""), out + "/" + expected[1]);
    h.registry.readValue(platform::HKEY_CURRENT_USER, platform::PdfWriterDriver::kKey,
                         "BypassSaveAs", &value);
    EXPECT_EQ(value.toText().value_or(""), "1");
    EXPECT_EQ(h.clock.sleeps().size(), 2u);
}

} // namespace
