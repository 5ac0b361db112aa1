// The Outlook Express window's shell driven offscreen: load, adding DBX files
// from the file dialog, the select and deselect commands, pointer and settings.
#include "app/Form2.h"

#include "core/ErrorReport.h"
#include "support/AppHarness.h"

#include <QCloseEvent>
#include <QDir>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>

using namespace pendrel;
using pendrel::app::Form2;

namespace {

class Form2Test : public ::testing::Test {
protected:
    test::AppHarness h;
    QWidget owner;

    std::unique_ptr<Form2> load() {
        auto form = std::make_unique<Form2>(h.ctx, &owner);
        form->Form_Load();
        return form;
    }

    QStringList dbxRows(const Form2& form) const {
        QStringList rows;
        for (int i = 1; i <= form.ListView1->items().count(); ++i)
            rows << form.ListView1->items().text(i);
        return rows;
    }
};

TEST_F(Form2Test, LoadBuildsColumnsAndRestoresTheOutputFolder) {
    auto form = load();
    EXPECT_EQ(form->windowTitle(), "Pendrel");
    const auto& dbx = form->ListView1->items().columns();
    ASSERT_EQ(dbx.size(), 1u);
    EXPECT_EQ(dbx[0].title, "DBX File(s)");
    EXPECT_EQ(dbx[0].widthTwips, 6000);
    const auto& messages = form->ListView2->items().columns();
    ASSERT_EQ(messages.size(), 4u);
    const QString titles[] = {"From", "To", "Subject", "Date Received"};
    const int widths[] = {1500, 1500, 2000, 1500};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(messages[i].title, titles[i]);
        EXPECT_EQ(messages[i].widthTwips, widths[i]);
    }
    EXPECT_EQ(form->Text3->text(), *h.shell.desktop + "/");
    EXPECT_EQ(h.reopenSettings().read("OE Location", ""), *h.shell.desktop + "/");
    EXPECT_EQ(form->Frame2->property("BackColor").toULongLong(), 0x8000000FULL);
    EXPECT_TRUE(h.ui.boxes().empty());
}

TEST_F(Form2Test, ControlsSitWhereDesigned) {
    auto form = load();
    ASSERT_EQ(form->logicalDpiX(), 96);
    EXPECT_EQ(form->size(), QSize(536, 533));
    EXPECT_EQ(form->PushButton14->geometry(), QRect(8, 8, 256, 27));
    EXPECT_EQ(form->ListView2->geometry(), QRect(8, 259, 520, 141));
    EXPECT_EQ(form->Text3->geometry(), QRect(15, 20, 436, 23));
    EXPECT_EQ(form->PushButton7->geometry(), QRect(8, 499, 520, 27));
    // The browser lies beyond the right edge of the client area.
    EXPECT_GE(form->WebBrowser1->geometry().left(), form->width());
    EXPECT_EQ(form->PushButton1->text(), "Add Outlook Express File");
    EXPECT_EQ(form->PushButton2->text(), "Extract Emails From Outlook Express");
    EXPECT_TRUE(form->PushButton1->font().bold());
    EXPECT_DOUBLE_EQ(form->PushButton1->font().pointSizeF(), 11.25);
}

TEST_F(Form2Test, AddingOneFileAddsItsFullPath) {
    auto form = load();
    h.ui.answerNextOpen({"/mail/Inbox.dbx"});
    form->PushButton1->click();
    EXPECT_EQ(dbxRows(*form), QStringList{"/mail/Inbox.dbx"});
    ASSERT_EQ(h.ui.openRequests().size(), 1u);
    const auto& request = h.ui.openRequests().front();
    EXPECT_EQ(request.title, "Add File(s) - Hold Ctrl or Shift to select multiple files");
    EXPECT_EQ(request.filter, "DBX Files (*.dbx)|*.dbx|");
    EXPECT_EQ(request.flags, 0x280201);
    EXPECT_EQ(request.fileName, "");
}

TEST_F(Form2Test, AddingSeveralFilesJoinsFolderAndNames) {
    auto form = load();
    h.ui.answerNextOpen({"/mail/Inbox.dbx", "/mail/Sent Items.dbx"});
    form->PushButton1->click();
    EXPECT_EQ(dbxRows(*form), (QStringList{"/mail/Inbox.dbx", "/mail/Sent Items.dbx"}));
    EXPECT_FALSE(form->ListView1->items().checked(1));
}

TEST_F(Form2Test, FilesInTheRootKeepOneSeparator) {
    auto form = load();
    h.ui.answerNextOpen({"/a.dbx", "/b.dbx"});
    form->PushButton1->click();
    EXPECT_EQ(dbxRows(*form), (QStringList{"/a.dbx", "/b.dbx"}));
}

TEST_F(Form2Test, DoubledDriveSeparatorIsRepaired) {
    const QString doubled = QStringLiteral("D:\\\\x") + QChar(0) + "a.dbx" + QChar(0) + "b.dbx";
    ASSERT_FALSE(express::pickedDbxPaths(doubled).isEmpty());
    EXPECT_EQ(express::pickedDbxPaths(doubled).front(), "D:\\x/a.dbx");
}

TEST_F(Form2Test, CancelChangesNothingAndTheSameFileTwiceGivesTwoRows) {
    auto form = load();
    form->PushButton1->click(); // cancelled
    EXPECT_EQ(form->ListView1->items().count(), 0);
    h.ui.answerNextOpen({"/mail/Inbox.dbx"});
    form->PushButton1->click();
    h.ui.answerNextOpen({"/mail/Inbox.dbx"});
    form->PushButton1->click();
    EXPECT_EQ(dbxRows(*form), (QStringList{"/mail/Inbox.dbx", "/mail/Inbox.dbx"}));
    EXPECT_TRUE(h.ui.boxes().empty());
}

TEST_F(Form2Test, ASelectionTooLongForTheBufferIsReportedAndAddsNothing) {
    auto form = load();
    QStringList many;
    for (int i = 0; i < 2000; ++i)
        many << QStringLiteral("/mail/folder-with-a-long-name-%1.dbx").arg(i);
    h.ui.answerNextOpen(many);
    form->PushButton1->click();
    EXPECT_EQ(form->ListView1->items().count(), 0);
    const auto errors = h.errorBoxes();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_TRUE(errors[0].text.contains("in Quorvex11/7/2013.Form2.PushButton1_Click at line 108"));
}

TEST_F(Form2Test, SelectAndDeselectWorkOnTheirOwnListOnly) {
    auto form = load();
    auto& dbx = form->ListView1->items();
    auto& messages = form->ListView2->items();
    for (int i = 0; i < 3; ++i) {
        dbx.add(QStringLiteral("/m/%1.dbx").arg(i));
        messages.add(QStringList{"from", "to", "subject", "date"});
    }
    messages.setChecked(2, true);

    form->PushButton5->click();
    EXPECT_TRUE(dbx.checked(1) && dbx.checked(2) && dbx.checked(3));
    EXPECT_FALSE(messages.checked(1));
    EXPECT_TRUE(messages.checked(2));

    form->PushButton4->click();
    EXPECT_TRUE(messages.checked(1) && messages.checked(3));
    form->PushButton6->click();
    EXPECT_FALSE(messages.checked(1) || messages.checked(2) || messages.checked(3));
    EXPECT_TRUE(dbx.checked(2));
    form->PushButton3->click();
    EXPECT_FALSE(dbx.checked(1) || dbx.checked(2) || dbx.checked(3));
    EXPECT_TRUE(h.ui.boxes().empty());
}

TEST_F(Form2Test, SelectCommandsOnEmptyListsDoNothing) {
    auto form = load();
    form->PushButton5->click();
    form->PushButton3->click();
    form->PushButton4->click();
    form->PushButton6->click();
    EXPECT_TRUE(h.ui.boxes().empty());
}

TEST_F(Form2Test, PointerFeedbackKeepsTheHourglass) {
    auto form = load();
    auto& pointer = form->MousePointer();
    form->ListView1_MouseMove();
    EXPECT_EQ(pointer.value(), 99);
    form->Frame2_MouseMove();
    EXPECT_EQ(pointer.value(), 0);
    form->ListView2_MouseMove();
    EXPECT_EQ(pointer.value(), 99);
    form->Form_MouseMove();
    EXPECT_EQ(pointer.value(), 0);
    pointer.set(11);
    form->PushButton_MouseMove();
    form->ListView2_MouseMove();
    form->Frame2_MouseMove();
    EXPECT_EQ(pointer.value(), 11);
}

TEST_F(Form2Test, LoadFailuresAreReportedInOrderAndLoadGoesOn) {
    h.writeProgramFile("HAND-M.CUR", "this is no picture");
    h.shell.desktop.reset();
    auto form = load();
    const auto errors = h.errorBoxes();
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_TRUE(errors[0].text.contains("in Quorvex11/7/2013.Form2.Form_Load at line 110\r\r"));
    EXPECT_TRUE(errors[1].text.contains("in Quorvex11/7/2013.Form2.Form_Load at line 120\r\r"));
    EXPECT_TRUE(errors[0].text.contains("Please email screenshot of this message to "));
    EXPECT_EQ(errors[0].icon, platform::MessageIcon::Warning);
    // The columns came after the failed picture; Text3 keeps what it held.
    EXPECT_EQ(form->ListView1->items().columns().size(), 1u);
    EXPECT_EQ(form->ListView2->items().columns().size(), 4u);
    EXPECT_EQ(form->Text3->text(), "");
}

// Whatever way the window is closed, the converted messages go with it.
TEST_F(Form2Test, EveryWayOfClosingDeletesTheConvertedMessages) {
    const std::pair<const char*, std::function<void(Form2&)>> routes[] = {
        {"Esc", [](Form2& f) { QTest::keyClick(f.Text3, Qt::Key_Escape); }},
        {"Alt+F4", [](Form2& f) { QTest::keyClick(f.ListView1, Qt::Key_F4, Qt::AltModifier); }},
        {"title bar",
         [](Form2& f) {
             QCloseEvent request;
             QCoreApplication::sendEvent(f.windowHandle(), &request);
         }},
        {"reject", [](Form2& f) { f.reject(); }},
    };
    for (const auto& [name, close] : routes) {
        h.writeProgramFile("converted.eml", "Date: now\r\n");
        auto form = load();
        form->show();
        ASSERT_TRUE(form->windowHandle());
        close(*form);
        EXPECT_FALSE(form->isVisible()) << name;
        EXPECT_TRUE(QDir(h.ctx.programFolder).entryList({"*.eml"}, QDir::Files).isEmpty()) << name;
    }
}

// Enter in the folder box or a list starts no command; on a button that has the
// focus it presses that button, as Space does.
TEST_F(Form2Test, EnterStartsNoCommandOutsideAButton) {
    auto form = load();
    form->show();
    form->ListView1->items().add("/m/Inbox.dbx");
    form->ListView2->items().add(QStringList{"from", "to", "subject", "date"});
    form->ListView1->setFocus();
    for (QWidget* target :
         {static_cast<QWidget*>(form->Text3), static_cast<QWidget*>(form->ListView1),
          static_cast<QWidget*>(form->ListView2)}) {
        QTest::keyClick(target, Qt::Key_Return);
        QTest::keyClick(target, Qt::Key_Enter);
    }
    EXPECT_TRUE(h.ui.boxes().empty());
    EXPECT_TRUE(h.starter.commandLines.isEmpty());
    EXPECT_TRUE(h.ui.openRequests().empty());
    EXPECT_EQ(form->ListView1->items().count(), 1);
    for (QPushButton* button : form->findChildren<QPushButton*>())
        EXPECT_FALSE(button->isDefault() || button->autoDefault())
            << button->objectName().toStdString();

    QTest::keyClick(form->PushButton5, Qt::Key_Return);
    EXPECT_TRUE(form->ListView1->items().checked(1));
    QTest::keyClick(form->PushButton3, Qt::Key_Space);
    EXPECT_FALSE(form->ListView1->items().checked(1));
}

} // namespace
