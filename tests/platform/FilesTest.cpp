#include "platform/Files.h"

#include "support/TempFolder.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using namespace pendrel::platform;
using pendrel::test::TempFolder;

namespace {

QByteArray contentOf(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

class FindFilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* name :
             {"b.eml", "A.EML", "a.eml", "C.eml", "README", ".hidden.eml", "x.emlx"})
            folder.write(name, "x");
        QDir(folder.path()).mkdir("folder.eml");
    }
    QStringList find(const QString& namePattern) const {
        return findFiles(folder.file(namePattern));
    }

    TempFolder folder;
    const QStringList emls{"A.EML", "a.eml", "b.eml", "C.eml"};
};

} // namespace

TEST_F(FindFilesTest, StarListsNormalFilesInCaseInsensitiveOrderWithStableTies) {
    const QStringList all = emls + QStringList{"README", "x.emlx"};
    EXPECT_EQ(find("*"), all);
    EXPECT_EQ(find("*.*"), all); // also names without a dot
}

TEST_F(FindFilesTest, WildcardsMatchWithoutRegardToCase) {
    EXPECT_EQ(find("*.EML"), emls);
    EXPECT_EQ(find("?.eml"), emls);
    EXPECT_EQ(find("??.eml"), QStringList{});
    EXPECT_EQ(find("*m*l?"), QStringList{"x.emlx"}); // "*" gives back what it took
    EXPECT_EQ(find("readme"), QStringList{"README"});
    EXPECT_EQ(find("README?"), QStringList{});
    EXPECT_EQ(find("folder.eml"), QStringList{});
    EXPECT_EQ(findFirstFile(folder.file("*.eml")), "A.EML");
}

TEST_F(FindFilesTest, MissingFolderOrEmptyNamePatternGivesNothing) {
    EXPECT_TRUE(find("missing/*").isEmpty());
    EXPECT_TRUE(findFiles(folder.path() + "/").isEmpty());
}

TEST(FileOperationsTest, ProbesTellExistingFromMissing) {
    TempFolder folder;
    const QString file = folder.write("a long name.txt", "x");
    EXPECT_TRUE(lastModified(folder.path()).has_value());
    EXPECT_TRUE(lastModified(file).has_value());
    EXPECT_FALSE(lastModified(folder.file("missing")).has_value());
    EXPECT_FALSE(lastModified("").has_value());
    EXPECT_EQ(shortPathName(file), file);
    EXPECT_EQ(shortPathName(folder.file("missing")), "");
}

TEST(FileOperationsTest, DeleteAndCopyWorkOnFilesOnly) {
    TempFolder folder;
    const QString from = folder.write("from.bin", QByteArrayLiteral("new\0content"));
    const QString to = folder.write("to.bin", "old and longer content");
    EXPECT_TRUE(copyFile(from, to));
    EXPECT_EQ(contentOf(to), QByteArrayLiteral("new\0content"));
    EXPECT_FALSE(copyFile(folder.file("missing"), to));
    EXPECT_TRUE(QFile::exists(to)); // a failed copy leaves the target alone

    EXPECT_TRUE(deleteFile(to));
    EXPECT_FALSE(QFile::exists(to));
    EXPECT_FALSE(deleteFile(to));
    QDir(folder.path()).mkdir("sub");
    EXPECT_FALSE(deleteFile(folder.file("sub")));
    EXPECT_TRUE(QDir(folder.file("sub")).exists());
}

TEST(FileOperationsTest, CopyingAFileOntoItselfKeepsIt) {
    TempFolder folder;
    const QString file = folder.write("only.txt", "precious");
    copyFile(file, file);
    copyFile(file, folder.path() + "/./only.txt");
    EXPECT_EQ(contentOf(file), "precious");
}
