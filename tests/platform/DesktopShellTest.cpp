// The desktop folder is where both windows send PDFs until the user picks another.
#include "platform/Shell.h"

#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>

using namespace pendrel;

namespace {

TEST(DesktopShellTest, AFreshAccountGetsTheDesktopFolderTheOutputDefaultsTo) {
    const QString desktop = QDir::homePath() + "/Desktop";
    QDir(desktop).removeRecursively();
    const auto folder = platform::DesktopShell().desktopFolder();
    ASSERT_TRUE(folder.has_value());
    EXPECT_EQ(*folder, desktop);
    EXPECT_TRUE(QFileInfo(desktop).isDir());
}

} // namespace
