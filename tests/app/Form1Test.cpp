// The main window driven offscreen: its load sequence, the settings it restores
// and writes back, pointer feedback, help, the second window and the unload.
#include "app/Form1.h"

#include "app/Form2.h"
#include "app/Splash.h"
#include "app/Twips.h"
#include "support/AppHarness.h"

#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace pendrel;
using pendrel::app::Form1;

namespace {

class Form1Test : public ::testing::Test {
protected:
    test::AppHarness h;

    std::unique_ptr<Form1> load() {
        auto form = std::make_unique<Form1>(h.ctx, nullptr);
        form->Form_Load();
        return form;
    }
};

TEST_F(Form1Test, FirstStartRestoresDefaultsAndWritesThemBack) {
    auto form = load();
    const QString desktop = *h.shell.desktop + "/";

    EXPECT_EQ(form->windowTitle(), "Pendrel");
    EXPECT_EQ(form->Text2->text(), "");
    EXPECT_EQ(form->Text3->text(), desktop);
    EXPECT_TRUE(form->Option3->isChecked());
    EXPECT_FALSE(form->Option4->isChecked());

    const auto stored = h.reopenSettings();
    EXPECT_EQ(stored.read("Location", "absent"), desktop);
    EXPECT_EQ(stored.read("Option3", "absent"), "True");
    EXPECT_EQ(stored.read("Option4", "absent"), "False");
    // Text2 stayed empty, so nothing was written for it.
    EXPECT_FALSE(stored.contains("PST File"));
    EXPECT_TRUE(h.ui.boxes().empty());
}

TEST_F(Form1Test, LoadIsCentredOnTheScreen) {
    auto form = load();
    const QRect screen = form->screen()->geometry();
    const QRect frame = form->frameGeometry();
    EXPECT_LE(std::abs(frame.left() - (screen.width() - frame.width()) / 2), 1);
    EXPECT_LE(std::abs(frame.top() - (screen.height() - frame.height()) / 2), 1);
}

TEST_F(Form1Test, StoredValuesAreRestored) {
    h.settings->write("PST File", "/mail/archive.pst");
    h.settings->write("Location", "/out/pdf/");
    h.settings->write("Option3", "False");
    h.settings->write("Option4", "True");
    auto form = load();
    EXPECT_EQ(form->Text2->text(), "/mail/archive.pst");
    EXPECT_EQ(form->Text3->text(), "/out/pdf/");
    EXPECT_FALSE(form->Option3->isChecked());
    EXPECT_TRUE(form->Option4->isChecked());
}

TEST_F(Form1Test, BothOptionsStoredFalseLeaveNeitherSelected) {
    h.settings->write("Option3", "False");
    h.settings->write("Option4", "false");
    auto form = load();
    EXPECT_FALSE(form->Option3->isChecked());
    EXPECT_FALSE(form->Option4->isChecked());
}

TEST_F(Form1Test, OptionValuesInOtherFormsConvert) {
    h.settings->write("Option3", "0");
    h.settings->write("Option4", "-1");
    auto form = load();
    EXPECT_FALSE(form->Option3->isChecked());
    EXPECT_TRUE(form->Option4->isChecked());
}

TEST_F(Form1Test, UnreadableOptionValueFallsBackToItsDefault) {
    h.settings->write("Option3", "maybe");
    auto form = load();
    EXPECT_TRUE(form->Option3->isChecked());
}

TEST_F(Form1Test, EditsAreStoredAtOnce) {
    auto form = load();
    form->Text2->setText("/a/b.pst");
    form->Text3->setText("/x/");
    form->Option4->click();
    const auto stored = h.reopenSettings();
    EXPECT_EQ(stored.read("PST File", ""), "/a/b.pst");
    EXPECT_EQ(stored.read("Location", ""), "/x/");
    EXPECT_EQ(stored.read("Option3", ""), "False");
    EXPECT_EQ(stored.read("Option4", ""), "True");
    form->Option3->click();
    EXPECT_EQ(h.reopenSettings().read("Option3", ""), "True");
    EXPECT_EQ(h.reopenSettings().read("Option4", ""), "False");
}

TEST_F(Form1Test, ListHasItsEightColumnsAndNoRows) {
    auto form = load();
    const auto& columns = form->ListView1->items().columns();
    const std::vector<std::pair<QString, int>> expected = {
        {"Root", 2000},    {"Folder", 2000}, {"Subfolder", 2000}, {"Date", 2000},
        {"From/To", 2000}, {"Email", 2000},  {"Subject", 7000},   {"ID", 1}};
    ASSERT_EQ(columns.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(columns[i].title, expected[i].first);
        EXPECT_EQ(columns[i].widthTwips, expected[i].second);
    }
    EXPECT_EQ(form->ListView1->items().count(), 0);
    // The identifier column is in the row but not visible.
    EXPECT_LE(form->ListView1->columnWidth(7), 1);
    EXPECT_EQ(form->ListView1->columnWidth(6), 467); // 7000 twips, rounded
}

TEST_F(Form1Test, ControlsSitWhereDesignedAtNinetySixDpi) {
    auto form = load();
    ASSERT_EQ(form->logicalDpiX(), 96) << "the geometry below is given for 96 DPI";
    struct Expected {
        QWidget* control;
        int left, top, width, height;
    };
    const Expected table[] = {
        {form->PushButton13, 120, 120, 7800, 405}, {form->Frame1, 120, 600, 7800, 1755},
        {form->Option3, 240, 300, 7335, 255},      {form->Option4, 240, 750, 1095, 255},
        {form->Text2, 1440, 705, 5205, 345},       {form->PushButton8, 6720, 705, 810, 345},
        {form->PushButton4, 240, 1185, 7320, 405}, {form->PushButton1, 120, 2475, 7800, 405},
        {form->ListView1, 120, 3000, 7800, 1605},  {form->Frame2, 120, 4665, 7800, 825},
        {form->Text3, 225, 300, 6660, 345},        {form->PushButton7, 6960, 300, 600, 345},
        {form->Frame3, 120, 5565, 7800, 825},      {form->Label1, 240, 330, 1095, 255},
        {form->Text1, 1200, 300, 4335, 345},       {form->PushButton2, 5640, 300, 1920, 345},
        {form->PushButton5, 120, 6510, 3840, 405}, {form->PushButton6, 4080, 6510, 3840, 405},
        {form->PushButton3, 120, 7020, 7800, 405}};
    for (const Expected& e : table)
        EXPECT_EQ(e.control->geometry(),
                  QRect(e.left / 15, e.top / 15, e.width / 15, e.height / 15))
            << e.control->objectName().toStdString();
    EXPECT_EQ(form->size(), QSize(8040 / 15, 7545 / 15));
}

TEST_F(Form1Test, CaptionsAndFrames) {
    auto form = load();
    EXPECT_EQ(form->PushButton13->text(), "Help");
    EXPECT_EQ(form->Frame1->title(), "Source");
    EXPECT_EQ(form->Frame2->title(), "Save PDF Files To This Folder");
    EXPECT_EQ(form->Frame3->title(), "Filter");
    EXPECT_EQ(form->Option3->text(),
              "Outlook 2000/2002/2003/2007/2010/etc. (Outlook but not Outlook Express)");
    EXPECT_EQ(form->Option4->text(), "PST File:");
    EXPECT_EQ(form->PushButton1->text(), "Get Emails From Outlook");
    EXPECT_EQ(form->PushButton3->text(), "Start Exporting Checked Items To PDF");
    EXPECT_EQ(form->PushButton4->text(), "Show Outlook Express Options");
    EXPECT_EQ(form->PushButton5->text(), "Check All Items");
    EXPECT_EQ(form->PushButton6->text(), "Uncheck All Items");
    EXPECT_EQ(form->PushButton2->text(), "Find");
    EXPECT_EQ(form->Option3->parentWidget(), form->Frame1);
    EXPECT_EQ(form->Text3->parentWidget(), form->Frame2);
    EXPECT_EQ(form->Text1->parentWidget(), form->Frame3);
    EXPECT_EQ(form->PushButton1->font().family(), "Arial");
}

TEST_F(Form1Test, TabOrderFollowsTheDesign) {
    auto form = load();
    form->show();
    QWidget* expected[] = {form->ListView1,    form->Text2,       form->Option3,
                           form->Option4,      form->PushButton8, form->PushButton1,
                           form->PushButton3,  form->PushButton5, form->PushButton6,
                           form->PushButton13, form->Text3,       form->PushButton7,
                           form->Text1,        form->PushButton2, form->PushButton4};
    // The next control that Tab reaches: the focus chain also holds parts that
    // take no focus (frames, labels, the list's header and scroll bars).
    const auto nextTabStop = [](QWidget* w) {
        do
            w = w->nextInFocusChain();
        while (!(w->focusPolicy() & Qt::TabFocus));
        return w;
    };
    for (std::size_t i = 0; i + 1 < std::size(expected); ++i)
        EXPECT_EQ(nextTabStop(expected[i]), expected[i + 1])
            << expected[i]->objectName().toStdString();
}

TEST_F(Form1Test, PointerFeedbackNeverReplacesTheBusyPointer) {
    auto form = load();
    auto& pointer = form->MousePointer();
    form->PushButton_MouseMove();
    EXPECT_EQ(pointer.value(), 99);
    form->Form_MouseMove();
    EXPECT_EQ(pointer.value(), 0);

    pointer.set(11);
    form->PushButton_MouseMove();
    EXPECT_EQ(pointer.value(), 11);
    form->Form_MouseMove();
    EXPECT_EQ(pointer.value(), 11);
}

TEST_F(Form1Test, MouseMovesOverControlsReachTheWindowsPointer) {
    auto form = load();
    form->show();
    QMouseEvent overButton(QEvent::MouseMove, QPointF(5, 5), QPointF(5, 5), Qt::NoButton,
                           Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(form->PushButton3, &overButton);
    EXPECT_EQ(form->MousePointer().value(), 99);
    QMouseEvent overFrame(QEvent::MouseMove, QPointF(5, 5), QPointF(5, 5), Qt::NoButton,
                          Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(form->Frame2, &overFrame);
    EXPECT_EQ(form->MousePointer().value(), 0);
    QCoreApplication::sendEvent(form->PushButton13, &overButton);
    QCoreApplication::sendEvent(form->ListView1->viewport(), &overFrame);
    EXPECT_EQ(form->MousePointer().value(), 0);
}

TEST_F(Form1Test, HandPointerPictureComesFromTheProgramFolder) {
    {
        auto form = load();
        EXPECT_FALSE(form->MousePointer().hasCustomPicture());
    }
    h.installProgramFile("HAND-M.CUR");
    auto form = load();
    EXPECT_TRUE(form->MousePointer().hasCustomPicture());
}

TEST_F(Form1Test, HelpShowsItsTextWordForWord) {
    auto form = load();
    form->PushButton13->click();
    ASSERT_EQ(h.ui.boxes().size(), 1u);
    const auto& box = h.ui.boxes().front();
    EXPECT_EQ(box.request.text,
              "If you are getting a query message that says\r\n\r\n"
              "\"Allow access for x minutes Yes No Help\"\r\n\r\n"
              "You may want to deactivate it so that my software can work with Outlook for a "
              "longer period of time.\r\n\r\n"
              "To deactivate this query message, look for an option resembling:\r\n\r\n"
              "Outlook > Tools > Trust Center > Allow programmatic access");
    EXPECT_EQ(box.shownTitle, "Pendrel");
    EXPECT_EQ(box.request.icon, platform::MessageIcon::None);
    EXPECT_EQ(box.request.buttons, platform::MessageButtons::Ok);
}

TEST_F(Form1Test, OutlookExpressWindowOpensModallyAndFresh) {
    auto form = load();
    bool sawWindow = false;
    h.ui.whileModal([&](QDialog& dialog) {
        auto* second = qobject_cast<app::Form2*>(&dialog);
        ASSERT_NE(second, nullptr);
        sawWindow = true;
        EXPECT_EQ(second->windowTitle(), "Pendrel");
        EXPECT_EQ(second->ListView1->items().count(), 0);
        EXPECT_EQ(second->ListView2->items().count(), 0);
        EXPECT_EQ(second->Text3->text(), *h.shell.desktop + "/");
        second->ListView1->items().add("/mail/Inbox.dbx");
        second->Text3->setText("/oe/out/");
    });
    form->PushButton4->click();
    EXPECT_TRUE(sawWindow);
    EXPECT_EQ(h.ui.modalCount(), 1);
    EXPECT_EQ(h.reopenSettings().read("OE Location", ""), "/oe/out/");

    // A second opening starts with empty lists and the last output folder.
    h.ui.whileModal([&](QDialog& dialog) {
        auto& second = static_cast<app::Form2&>(dialog);
        EXPECT_EQ(second.ListView1->items().count(), 0);
        EXPECT_EQ(second.Text3->text(), "/oe/out/");
    });
    form->PushButton4->click();
    EXPECT_EQ(h.ui.modalCount(), 2);
    EXPECT_TRUE(h.errorBoxes().empty());
}

TEST_F(Form1Test, ClosingEndsOutlookProcessesByTheirWholeNameAndTheProgram) {
    h.processes.running = {{10, "outlook.exe"},   {11, "Outlook.exe"},     {12, "OUTLOOK.EXE"},
                           {13, "myoutlook.exe"}, {14, "outlook.exe.bak"}, {15, "bash"}};
    auto form = load();
    form->show();
    QSignalSpy ended(form.get(), &Form1::programEnded);
    form->close();
    EXPECT_EQ(h.processes.terminated, (std::vector<long long>{10, 11, 12}));
    EXPECT_EQ(ended.count(), 1);
    EXPECT_FALSE(form->isVisible());
}

TEST_F(Form1Test, HomePageOpensOnlyOnTheDrawOfSeven) {
    h.random.script({0.06}); // int(0.06 * 100) + 1 = 7
    { auto form = load(); }
    EXPECT_EQ(h.shell.openedUrls.size(), 1);
    h.random.script({0.07});
    { auto form = load(); }
    EXPECT_EQ(h.shell.openedUrls.size(), 1);
    // Seeded from the time of day each time.
    ASSERT_EQ(h.random.seeds().size(), 2u);
    EXPECT_DOUBLE_EQ(h.random.seeds()[0], h.clock.secondsSinceMidnight());
}

TEST_F(Form1Test, WithoutDesktopFolderTheHomeFolderIsTheDefault) {
    h.shell.desktop.reset();
    auto form = load();
    EXPECT_EQ(form->Text3->text(), QDir::homePath() + "/");
    EXPECT_TRUE(h.errorBoxes().empty());
}

} // namespace
