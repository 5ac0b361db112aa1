#include "platform/CommonDialog.h"

#include "platform/Failure.h"
#include "platform/UserInterface.h"
#include "platform/testing/FakeUserInterface.h"

#include <gtest/gtest.h>

using namespace pendrel::platform;
using pendrel::Failure;
using pendrel::platform::testing::FakeUserInterface;

namespace {

class CommonDialogTest : public ::testing::Test {
protected:
    QString pick(QStringList paths) {
        ui.answerNextOpen(std::move(paths));
        dialog.ShowOpen(nullptr);
        return dialog.FileName;
    }
    FakeUserInterface ui;
    CommonDialog dialog{ui};
    const QString zero{QChar(0)};
};

} // namespace

TEST_F(CommonDialogTest, OnePickIsAFullPathSeveralAreFolderThenNamesSeparatedByZero) {
    dialog.Flags = CommonDialog::AllowMultiselect;
    dialog.InitDir = "/data";
    EXPECT_EQ(pick({"/data/mail/Inbox.dbx"}), "/data/mail/Inbox.dbx");
    ASSERT_FALSE(ui.openRequests().empty());
    EXPECT_EQ(ui.openRequests().back().flags, CommonDialog::AllowMultiselect);
    EXPECT_EQ(ui.openRequests().back().initialFolder, "/data");
    EXPECT_EQ(pick({"/data/mail/b.dbx", "/data/mail/a.dbx", "/data/mail/c d.dbx"}),
              "/data/mail" + zero + "b.dbx" + zero + "a.dbx" + zero + "c d.dbx");
    EXPECT_EQ(pick({"/a.dbx", "/b.dbx"}), "/" + zero + "a.dbx" + zero + "b.dbx");
    EXPECT_EQ(pick({}), ""); // cancelled
}

TEST_F(CommonDialogTest, NamesLongerThanMaxFileSizeRaiseTheBufferErrorAndLeaveNoName) {
    dialog.MaxFileSize = 20;
    EXPECT_EQ(pick({"/data/a.dbx", "/data/b.dbx"}).size(), 17); // "/data" + 2 * (1 + 5)
    try {
        pick({"/data/a.dbx", "/data/b.dbx", "/data/c.dbx"}); // 23
        FAIL() << "no failure raised";
    } catch (const Failure& failure) {
        EXPECT_EQ(failure.number(), 20476);
        EXPECT_FALSE(failure.description().isEmpty());
    }
    EXPECT_EQ(dialog.FileName, "");
}

TEST(QtNameFiltersTest, ADescriptionShowsItsPatternsOnce) {
    EXPECT_EQ(qtNameFilters("All PST Files (*.pst)|*.pst|"), QStringList{"All PST Files (*.pst)"});
    EXPECT_EQ(qtNameFilters("DBX Files|*.dbx|All Files|*.*|"),
              (QStringList{"DBX Files (*.dbx)", "All Files (*.*)"}));
    EXPECT_EQ(qtNameFilters("Mail (*.eml)|*.eml;*.msg|"),
              QStringList{"Mail (*.eml) (*.eml *.msg)"});
}
