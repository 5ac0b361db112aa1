// "Search For Outlook Express": identities from the registry, their store
// folders, and the DBX files listed in the window.
#include "express/DBXFiles.h"
#include "support/ExpressWindowTest.h"

#include <QDir>
#include <QFile>
#include <QPushButton>
#include <gtest/gtest.h>

using namespace pendrel;

namespace {

// Presses the window's search button against identities written to the test registry and store
// folders made under the home folder.
class StoreDiscoveryTest : public test::ExpressWindowTest {
protected:
    // An identity whose store root is the given text; returns the folder it names.
    void identity(const QString& id, const QString& storeRoot, const QString& version = "5.0") {
        // Each identity lives at Identities\<id>\Software\Microsoft\Outlook Express\<version>
        // under the current user, with Store Root stored as an expandable string.
        platform::HKEY key = 0;
        const QString path =
            "Identities\\" + id + "\\Software\\Microsoft\\Outlook Express\\" + version;
        ASSERT_EQ(h.registry.createKey(platform::HKEY_CURRENT_USER, path, &key), 0);
        h.registry.setExpandString(key, "Store Root", storeRoot);
        h.registry.closeKey(key);
    }

    QString storeFolder(const QString& name, const QStringList& files) {
        // The returned path ends in '/', so callers append file names to it directly; files are
        // written relative to h.root.
        const QString folder = QDir::homePath() + "/Local Settings/" + name + "/";
        QDir().mkpath(folder);
        for (const QString& file : files)
            h.root.write(QDir(h.root.path()).relativeFilePath(folder + file), "dbx");
        return folder;
    }

    QStringList rows() const {
        QStringList texts;
        for (int i = 1; i <= form->ListView1->items().count(); ++i)
            texts << form->ListView1->items().text(i);
        return texts;
    }

    QStringList reports() const {
        QStringList texts;
        // Keeps only the second CRLF-separated line of each error box.
        for (const auto& box : h.errorBoxes())
            texts << box.text.section("\r\n", 1, 1);
        return texts;
    }
};

TEST_F(StoreDiscoveryTest, IdentitiesInOrderWithTheirFilesInSearchOrder) {
    const QString first =
        storeFolder("First", {"Inbox.dbx", "Folders.dbx", "POP3UIDL.DBX", "b.dbx"});
    // A store folder with no .dbx file adds no rows and no report.
    storeFolder("Empty", {"notes.txt"});
    const QString third = storeFolder("Third", {"Sent Items.dbx"});
    identity("{1}", "%UserProfile%\\Local Settings\\First\\");
    identity("{2}", "%UserProfile%\\Local Settings\\Empty\\");
    identity("{3}", "%UserProfile%\\Local Settings\\Third\\");
    form->PushButton14->click();
    // Folders.dbx and POP3UIDL.DBX are left out, and b.dbx comes before Inbox.dbx, the reverse of
    // byte order, where 'I' (0x49) precedes 'b' (0x62).
    EXPECT_EQ(rows(),
              (QStringList{first + "b.dbx", first + "Inbox.dbx", third + "Sent Items.dbx"}));
    for (int i = 1; i <= form->ListView1->items().count(); ++i)
        EXPECT_FALSE(form->ListView1->items().checked(i));
    EXPECT_TRUE(h.ui.boxes().empty());

    form->PushButton14->click(); // a second search appends again
    EXPECT_EQ(rows().size(), 6);
}

TEST_F(StoreDiscoveryTest, OnlyTheExactProfileReferenceIsReplaced) {
    storeFolder("Mail", {"Inbox.dbx"});
    identity("{1}", "%USERPROFILE%\\Local Settings\\Mail\\");
    form->PushButton14->click();
    EXPECT_TRUE(rows().isEmpty()); // "%USERPROFILE%/..." names no folder here
    EXPECT_TRUE(h.ui.boxes().empty());

    express::RegStuff reg(h.registry, h.ui);
    express::DBXFiles files(reg, "/home/someone");
    // The uppercase %USERPROFILE% stays as written, while the backslashes still become '/'.
    EXPECT_EQ(files.GetStoreFolder(), QStringList{"%USERPROFILE%/Local Settings/Mail/"});
}

TEST_F(StoreDiscoveryTest, AStoreRootAsWindowsWritesItListsItsOwnFolder) {
    // Windows writes the store folder without a final separator; beside it lies a
    // file whose name merely starts with the folder's name.
    const QString store = storeFolder("Microsoft/Outlook Express", {"Inbox.dbx", "Sent.dbx"});
    storeFolder("Microsoft", {"Outlook Express Backup.dbx"});
    identity("{1}", "%UserProfile%\\Local Settings\\Microsoft\\Outlook Express");
    form->PushButton14->click();
    // Only the two files inside the store folder appear, not the Backup file beside it.
    EXPECT_EQ(rows(), (QStringList{store + "Inbox.dbx", store + "Sent.dbx"}));

    // A folder text that ends in a separator gives the same paths, no doubled "/".
    express::RegStuff reg(h.registry, h.ui);
    express::DBXFiles files(reg, QDir::homePath());
    QStringList found;
    files.GetDBXFilesInPath(store, found);
    EXPECT_EQ(found, rows());
    // After the second call found still holds the same two paths rather than four.
    files.GetDBXFilesInPath(store.chopped(1), found);
    EXPECT_EQ(found, rows());
    EXPECT_TRUE(h.ui.boxes().empty());
}

TEST_F(StoreDiscoveryTest, WithoutAnyIdentityOneReportAndTheListStaysAsItWas) {
    form->ListView1->items().add("/kept.dbx");
    form->PushButton14->click();
    EXPECT_EQ(rows(), QStringList{"/kept.dbx"});
    // Exactly one error box appears, and only the start of its second line is checked.
    ASSERT_EQ(reports().size(), 1);
    EXPECT_TRUE(
        reports()[0].startsWith("in Quorvex11/7/2013.Express1.SearchIdentities at line 100\r\r"));
}

TEST_F(StoreDiscoveryTest, OneIdentityWithoutItsStoreRootStopsTheWholeSearch) {
    storeFolder("Mail", {"Inbox.dbx"});
    identity("{1}", "%UserProfile%\\Local Settings\\Mail\\");
    platform::HKEY key = 0;
    h.registry.createKey(platform::HKEY_CURRENT_USER,
                         "Identities\\{2}\\Software\\Microsoft\\Outlook Express\\5.0", &key);
    h.registry.closeKey(key);
    form->PushButton14->click();
    // Although {1}'s folder holds Inbox.dbx, the missing value under {2} leaves the list empty.
    EXPECT_TRUE(rows().isEmpty());
    ASSERT_EQ(reports().size(), 1);
    EXPECT_TRUE(h.errorBoxes()[0].text.startsWith("No \"Store Root\" value"));
}

TEST_F(StoreDiscoveryTest, TheFixtureFolderFileIsFound) {
    const QString folder = storeFolder("Fixture", {});
    // The sample is copied in as Inbox.dbx, and a failed copy stops the test at once.
    if (!QFile::copy(PENDREL_FIXTURES_DIR "/dbx/inbox-sample.dbx", folder + "Inbox.dbx"))
        FAIL() << "the DBX fixture is missing";
    identity("{1}", "%UserProfile%\\Local Settings\\Fixture\\");
    form->PushButton14->click();
    EXPECT_EQ(rows(), QStringList{folder + "Inbox.dbx"});
}

TEST(BlankTextTest, ZeroCharactersAndBlanksAreBlank) {
    EXPECT_TRUE(express::IsBlankText(""));
    // A NUL character counts as blank, just like a space.
    EXPECT_TRUE(express::IsBlankText(QString(" ") + QChar(0) + "  "));
    EXPECT_FALSE(express::IsBlankText(" {1} "));
}

} // namespace
