#include "core/FolderPicker.h"
#include "core/MainHelpers.h"
#include "core/ShortPath.h"
#include "platform/Failure.h"
#include "platform/testing/FakeClock.h"
#include "platform/testing/FakeShell.h"
#include "platform/testing/FakeUserInterface.h"
#include "support/TempFolder.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTimer>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace pendrel::core;
using namespace pendrel::platform::testing;
using pendrel::Failure;
using pendrel::test::TempFolder;

TEST(DesktopFolderTest, EndsInOneSlashAndFailsWithoutADesktop) {
    FakeShell shell;
    EXPECT_EQ(GetDesktopFolder(shell), "/home/tester/Desktop/");
    shell.desktop = "/home/tester/Desktop/";
    EXPECT_EQ(GetDesktopFolder(shell), "/home/tester/Desktop/");
    shell.desktop = std::nullopt;
    EXPECT_THROW(GetDesktopFolder(shell), Failure);
    shell.desktop = "";
    EXPECT_THROW(GetDesktopFolder(shell), Failure);
}

TEST(FileExistsTest, TrueForFilesAndFoldersFalseForMissingAndEmpty) {
    TempFolder folder;
    EXPECT_TRUE(FileExists(folder.path()));
    EXPECT_TRUE(FileExists(folder.write("HAND-M.CUR", "x")));
    EXPECT_FALSE(FileExists(folder.file("missing/HAND-M.CUR")));
    EXPECT_FALSE(FileExists(""));
    EXPECT_EQ(GetShortPath(folder.file("HAND-M.CUR")), folder.file("HAND-M.CUR"));
    EXPECT_EQ(GetShortPath(folder.file("missing.dbx")), "");
}

// The wait sleeps in the event loop, so window events run as they come, and no
// single sleep outlasts the time left; the blocking pause is never taken.
TEST(WaitSecondsTest, SleepsInTheEventLoopForNoMoreThanTheTimeLeft) {
    FakeClock clock;
    FakeEventPump pump(clock, 4); // a sleep ends after 4 s, or at its time-out
    bool postedEventRan = false;
    QTimer::singleShot(0, [&] { postedEventRan = true; });
    const double start = clock.steadySeconds();
    WaitSeconds(10, clock, pump);
    // 4 s, 4 s, then a sleep bounded by the 2 s left: the wait ends on time.
    EXPECT_DOUBLE_EQ(clock.steadySeconds() - start, 10.0);
    EXPECT_EQ(pump.count(), 3);
    EXPECT_TRUE(postedEventRan);
    EXPECT_TRUE(clock.sleeps().empty());

    pump.resetCount();
    WaitSeconds(0, clock, pump);
    WaitSeconds(-3, clock, pump);
    EXPECT_EQ(pump.count(), 0);
}

TEST(WaitSecondsTest, EndsEarlyOnceStopAnswersTrue) {
    FakeClock clock;
    FakeEventPump pump(clock, 0.25);
    WaitSeconds(10, clock, pump, [&] { return pump.count() >= 3; });
    EXPECT_EQ(pump.count(), 3);
    pump.resetCount();
    WaitSeconds(10, clock, pump, [] { return true; });
    EXPECT_EQ(pump.count(), 0);
}

// The program's pump sleeps until an event comes, and no longer than asked.
TEST(QtEventPumpTest, AWaitEndsWithTheNextEventOrItsTimeout) {
    pendrel::platform::QtEventPump pump;
    bool ran = false;
    QTimer::singleShot(20, [&] { ran = true; });
    QElapsedTimer elapsed;
    elapsed.start();
    while (!ran && elapsed.elapsed() < 5000)
        pump.waitForEvents(std::chrono::seconds(5));
    EXPECT_TRUE(ran);
    EXPECT_LT(elapsed.elapsed(), 4000);

    elapsed.restart();
    pump.waitForEvents(std::chrono::milliseconds(60));
    EXPECT_GE(elapsed.elapsed(), 50);
    EXPECT_LT(elapsed.elapsed(), 4000);
}

TEST(DeleteFilesQuietlyTest, DeletesOnlyMatchingFilesAndIsSilentOtherwise) {
    TempFolder folder;
    for (const char* name : {"a.eml", "B.EML", "keep.mht", "keep.eml.txt"})
        folder.write(name, "x");
    QDir(folder.path()).mkdir("sub.eml");
    DeleteFilesQuietly(folder.file("*.eml"));
    const QStringList left{"keep.eml.txt", "keep.mht", "sub.eml"};
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), left);

    EXPECT_NO_THROW(DeleteFilesQuietly(folder.file("*.eml")));
    EXPECT_NO_THROW(DeleteFilesQuietly(folder.file("missing/*.eml")));
    EXPECT_NO_THROW(DeleteFilesQuietly(""));
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), left);
}

TEST(DeleteFilesQuietlyTest, FileThatCannotBeDeletedIsSilent) {
    if (geteuid() == 0)
        GTEST_SKIP() << "permissions do not bind root";
    TempFolder folder;
    const QString locked = folder.write("locked/a.eml", "x");
    const QByteArray lockedFolder = QFile::encodeName(folder.file("locked"));
    chmod(lockedFolder.constData(), 0555);
    EXPECT_NO_THROW(DeleteFilesQuietly(folder.file("locked/*.eml")));
    EXPECT_TRUE(QFile::exists(locked));
    chmod(lockedFolder.constData(), 0755);
}

TEST(FolderPickerTest, ChosenFolderLosesItsFinalSlashRootStaysCancelIsEmpty) {
    FakeUserInterface ui;
    ui.answerNextFolder("/home/u/out/");
    ui.answerNextFolder("/");
    EXPECT_EQ(BrowseForFolder(ui, nullptr, "Please select folder:"), "/home/u/out");
    EXPECT_EQ(BrowseForFolder(ui, nullptr, "Please select folder:"), "/");
    EXPECT_EQ(BrowseForFolder(ui, nullptr, "Please select folder:"), "");
    ASSERT_FALSE(ui.folderTitles().empty());
    EXPECT_EQ(ui.folderTitles().front(), "Please select folder:");
}
