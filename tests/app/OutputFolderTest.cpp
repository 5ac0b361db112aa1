// The "..." buttons beside both windows' output folders.
#include "app/Form1.h"
#include "app/Form2.h"
#include "support/AppHarness.h"

#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>

using namespace pendrel;

namespace {

// Each test starts from a loaded main window whose folder box and stored "Location" both read
// "/before/", so a test can tell whether a click changed either of them.
class OutputFolderTest : public ::testing::Test {
protected:
    test::AppHarness h;
    app::Form1 form{h.ctx, nullptr};

    void SetUp() override {
        // Form_Load runs first, so the values written after it are the ones every test starts
        // from.
        form.Form_Load();
        h.settings->write("Location", "/before/");
        form.Text3->setText("/before/");
    }
};

TEST_F(OutputFolderTest, AChosenFolderGetsAFinalSeparatorAndIsStoredAtOnce) {
    // The queued answer serves one picker only; the picker's title is recorded too, and exactly
    // one title is expected.
    h.ui.answerNextFolder("/data/pdf");
    form.PushButton7->click();
    EXPECT_EQ(form.Text3->text(), "/data/pdf/");
    // Reading through reopenSettings shows the value was written when the folder was chosen.
    EXPECT_EQ(h.reopenSettings().read("Location", ""), "/data/pdf/");
    ASSERT_EQ(h.ui.folderTitles().size(), 1u);
    EXPECT_EQ(h.ui.folderTitles()[0], "Please select folder:");
}

TEST_F(OutputFolderTest, TheRootKeepsItsSingleSeparatorAndCancelChangesNothing) {
    // "/" already ends in a separator, so nothing is added; the second click has no queued answer,
    // leaves box and setting at "/" and shows no message box.
    h.ui.answerNextFolder("/");
    form.PushButton7->click();
    EXPECT_EQ(form.Text3->text(), "/");
    form.PushButton7->click(); // cancelled
    EXPECT_EQ(form.Text3->text(), "/");
    EXPECT_EQ(h.reopenSettings().read("Location", ""), "/");
    EXPECT_TRUE(h.ui.boxes().empty());
}

// The clicks here have no queued answers, so the box changes only through setText; the picker
// starts at the typed text when that folder exists, with or without its "/", and at "" when it
// does not.
TEST_F(OutputFolderTest, ThePickerOpensAtTheFolderTheBoxNamesWhenItExists) {
    const QString existing = h.root.file("pdf");
    QDir().mkpath(existing);
    form.Text3->setText(existing); // typed without its final "/"
    form.PushButton7->click();
    form.Text3->setText(existing + "/");
    form.PushButton7->click();
    form.Text3->setText("/no/such/folder/");
    form.PushButton7->click();
    EXPECT_EQ(h.ui.folderStarts(), (std::vector<QString>{existing, existing + "/", ""}));
}

// Typing alone, with no click, reaches the setting, and no separator is added; only a picked
// folder gets one.
TEST_F(OutputFolderTest, TypedTextIsStoredAsTyped) {
    form.Text3->setText("/typed/without/separator");
    EXPECT_EQ(h.reopenSettings().read("Location", ""), "/typed/without/separator");
}

// whileModal must be set up before PushButton4 opens the second window; its picker writes "OE
// Location" and leaves the main window's box and "Location" at "/before/".
TEST_F(OutputFolderTest, TheOutlookExpressWindowKeepsItsOwnFolder) {
    h.ui.whileModal([&](QDialog& dialog) {
        auto& second = static_cast<app::Form2&>(dialog);
        h.ui.answerNextFolder("/oe/out");
        second.PushButton8->click();
        EXPECT_EQ(second.Text3->text(), "/oe/out/");
    });
    form.PushButton4->click();
    EXPECT_EQ(h.reopenSettings().read("OE Location", ""), "/oe/out/");
    EXPECT_EQ(h.reopenSettings().read("Location", ""), "/before/");
    EXPECT_EQ(form.Text3->text(), "/before/");
}

} // namespace
