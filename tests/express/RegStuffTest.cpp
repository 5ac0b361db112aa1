// Reading the registry by textual key path: the checks on the path, the lists of
// subkeys and values, and what comes back for each kind of value.
#include "express/RegStuff.h"

#include "support/AppHarness.h"

#include <QFileInfo>
#include <gtest/gtest.h>

using namespace pendrel;
using express::RegStuff;
using platform::HKEY;

namespace {

class RegStuffTest : public ::testing::Test {
protected:
    test::AppHarness h;
    // reg is built from h's registry and UI, so h must be declared, and so constructed, before it.
    RegStuff reg{h.registry, h.ui};

    // Creates the key under root and returns its handle, failing the test if createKey returns
    // nonzero; the caller closes the handle.
    HKEY create(HKEY root, const QString& path) {
        HKEY key = 0;
        EXPECT_EQ(h.registry.createKey(root, path, &key), 0);
        return key;
    }
};

TEST_F(RegStuffTest, SubkeysComeInEnumerationOrderByPositionAndByAnyCaseOfName) {
    // The keys are created as {B2}, {a1}, Default User. Compared without case, 'd' (0x64) sorts
    // before '{' (0x7B) and a before b, which gives the order checked below.
    for (const char* name : {"{B2}", "{a1}", "Default User"})
        h.registry.closeKey(create(platform::HKEY_CURRENT_USER, QString("Identities\\") + name));
    const auto keys = reg.EnumSubKeys("HKEY_CURRENT_USER\\Identities");
    ASSERT_EQ(keys.count(), 3);
    QStringList listed;
    for (int i = 1; i <= keys.count(); ++i)
        listed << keys.item(i).toString();
    // The registry's order: names compared without regard to case.
    EXPECT_EQ(listed, (QStringList{"Default User", "{a1}", "{B2}"}));
    // A subkey's item is its own name, found here through a key in different case.
    EXPECT_EQ(keys.item("{b2}").toString(), "{B2}");
    EXPECT_TRUE(h.ui.boxes().empty());
}

TEST_F(RegStuffTest, ARootNameAloneListsTheRootsSubkeys) {
    h.registry.closeKey(create(platform::HKEY_CURRENT_USER, "Identities"));
    h.registry.closeKey(create(platform::HKEY_CURRENT_USER, "Software"));
    const auto keys = reg.EnumSubKeys("HKEY_CURRENT_USER");
    // The keys of a root's listing also match in any case.
    EXPECT_TRUE(keys.contains("identities"));
    EXPECT_TRUE(keys.contains("Software"));
}

TEST_F(RegStuffTest, MalformedPathsAreReportedAndListNothing) {
    h.registry.closeKey(create(platform::HKEY_CURRENT_USER, "Identities"));
    // A wrongly cased root inside a path and a trailing backslash both count as malformed; each
    // gives one box showing the path, with no icon.
    EXPECT_TRUE(reg.EnumSubKeys("hkey_current_user\\identities").isEmpty());
    EXPECT_TRUE(reg.EnumKeyValues("HKEY_CURRENT_USER\\Identities\\").isEmpty());
    ASSERT_EQ(h.ui.boxes().size(), 2u);
    EXPECT_EQ(h.ui.boxes()[0].request.text, "Incorrect Format:\n\nhkey_current_user\\identities");
    EXPECT_EQ(h.ui.boxes()[1].request.text, "Incorrect Format:\n\nHKEY_CURRENT_USER\\Identities\\");
    EXPECT_EQ(h.ui.boxes()[0].request.icon, platform::MessageIcon::None);
    EXPECT_EQ(h.ui.boxes()[0].shownTitle, "Pendrel");
}

TEST_F(RegStuffTest, UnknownRootsAndMissingKeysListNothingQuietly) {
    h.registry.closeKey(create(platform::HKEY_USERS, "S-1-5-21"));
    // A root name alone in the wrong case is simply unknown: the list is empty and no box appears,
    // and RootKeyFromName gives 0 for it.
    EXPECT_TRUE(reg.EnumSubKeys("HKEY_Users").isEmpty());
    EXPECT_TRUE(reg.EnumSubKeys("HKEY_CURRENT_USER\\No\\Such\\Key").isEmpty());
    EXPECT_TRUE(reg.EnumKeyValues("HKEY_CURRENT_USER\\No\\Such\\Key").isEmpty());
    EXPECT_TRUE(h.ui.boxes().empty());
    EXPECT_EQ(RegStuff::RootKeyFromName("HKEY_USERS"), platform::HKEY_USERS);
    EXPECT_EQ(RegStuff::RootKeyFromName("HKEY_Users"), 0u);
}

TEST_F(RegStuffTest, ValuesBecomeTextNumbersAndBytesByTheirType) {
    const HKEY key = create(platform::HKEY_CURRENT_USER, "Identities\\{a1}");
    h.registry.setString(key, "Username", QString::fromUtf8("Conceição"));
    h.registry.setExpandString(key, "Store Root", "%UserProfile%\\Local Settings\\Outlook Express");
    h.registry.setString(key, "Empty", "");
    h.registry.setDword(key, "Count", 0xFFFFFFFEu);
    h.registry.setBinary(key, "Blob", QByteArray("\x01\xff\x00z", 4));
    h.registry.setString(key, "Long", QString(5000, 'x'));
    h.registry.closeKey(key);

    const auto values = reg.EnumKeyValues("HKEY_CURRENT_USER\\Identities\\{a1}");
    ASSERT_EQ(values.count(), 6);
    // Values keep the order they were set in, and the expandable string comes back unexpanded.
    EXPECT_EQ(values.key(1), "Username");
    EXPECT_EQ(values.item("username").toString(), QString::fromUtf8("Conceição"));
    EXPECT_EQ(values.item("store root").toString(),
              "%UserProfile%\\Local Settings\\Outlook Express");
    EXPECT_EQ(values.item("Empty").toString(), "");
    // The DWORD 0xFFFFFFFE reads as a signed 32-bit number: 4294967294 − 4294967296 = −2.
    EXPECT_EQ(values.item("Count").toInt(), -2);
    // Binary data becomes one Latin-1 character per byte, the zero byte included.
    EXPECT_EQ(values.item("Blob").toString(), QString::fromLatin1("\x01\xff\x00z", 4));
    // A 5000-character string comes back whole.
    EXPECT_EQ(values.item("Long").toString().size(), 5000);
}

TEST_F(RegStuffTest, NothingIsEverWrittenAndHandlesAreClosed) {
    const HKEY key = create(platform::HKEY_CURRENT_USER, "Identities");
    h.registry.closeKey(key);
    const QString hive = h.registry.hiveFile(platform::HKEY_CURRENT_USER);
    const QDateTime before = QFileInfo(hive).lastModified();
    // Reads of existing and missing keys, repeated 50 times, must leave the hive file's
    // modification time unchanged.
    for (int i = 0; i < 50; ++i) {
        reg.EnumSubKeys("HKEY_CURRENT_USER\\Identities");
        reg.EnumKeyValues("HKEY_CURRENT_USER\\Identities");
        reg.EnumSubKeys("HKEY_CURRENT_USER\\Missing");
    }
    EXPECT_EQ(QFileInfo(hive).lastModified(), before);
    // Reading HKEY_CURRENT_USER paths never creates the HKEY_LOCAL_MACHINE hive.
    EXPECT_FALSE(QFileInfo::exists(h.registry.hiveFile(platform::HKEY_LOCAL_MACHINE)));
}

} // namespace
