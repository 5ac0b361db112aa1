// An installed copy runs for users who may not write in its folder: they get a
// folder of their own for what the program keeps beside itself.
#include "platform/ProgramFolder.h"

#include "support/TempFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace pendrel;

namespace {

TEST(ProgramFolderTest, AFolderTheUserMayWriteInIsUsedAndTheProbeLeavesNothing) {
    test::TempFolder t;
    const QString program = t.file("program");
    QDir().mkpath(program);
    EXPECT_EQ(platform::writableProgramFolder(program, t.file("mine")), program);
    EXPECT_TRUE(
        QDir(program).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty());
    EXPECT_FALSE(QFileInfo::exists(t.file("mine")));
}

TEST(ProgramFolderTest, OtherwiseTheUsersOwnFolderIsMadeAndUsed) {
    test::TempFolder t;
    // Not a folder at all: no file can be created in it, whoever asks.
    const QString notAFolder = t.write("program", "a file");
    EXPECT_FALSE(platform::canCreateFilesIn(notAFolder));
    EXPECT_FALSE(platform::canCreateFilesIn(t.file("missing")));
    const QString mine = t.file("data/Tarnwick/Pendrel/program");
    EXPECT_EQ(platform::writableProgramFolder(notAFolder, mine), mine);
    EXPECT_TRUE(QFileInfo(mine).isDir());

    // A folder without write rights: what an installed copy is for an ordinary
    // user (the administrator may write anywhere, so this holds only for others).
    const QString locked = t.file("locked");
    QDir().mkpath(locked);
    QFile::setPermissions(locked,
                          QFile::ReadOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther);
    if (::geteuid() != 0) {
        EXPECT_FALSE(platform::canCreateFilesIn(locked));
        EXPECT_EQ(platform::writableProgramFolder(locked, mine), mine);
    }
    QFile::setPermissions(locked, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

} // namespace
