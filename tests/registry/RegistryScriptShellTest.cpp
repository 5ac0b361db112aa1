// RegRead of the shell scripting object: values by textual path.
#include "platform/RegistryScriptShell.h"

#include "platform/Failure.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

using namespace pendrel::platform;
using pendrel::Failure;

namespace {

// SetUp stores one value of each type under HKCU\Software\Script, plus a subkey NoDefault without
// a default value, for RegRead to find by textual path. The members are built in declaration
// order: folder first, then registry on that folder, then shell on registry.
class ScriptShellTest : public ::testing::Test {
protected:
    void SetUp() override {
        HKEY key = 0;
        ASSERT_EQ(registry.createKey(HKEY_CURRENT_USER, "Software\\Script", &key), ERROR_SUCCESS);
        registry.setString(key, "", "the default");
        registry.setString(key, "Name", "text");
        registry.setExpandString(key, "Profile", "%UserProfile%\\Mail");
        registry.setDword(key, "Count", 0xFFFFFFFFu);
        registry.setQword(key, "Big", 0x100000000ull);
        registry.setStringList(key, "List", {"a", "b"});
        registry.setBinary(key, "Bytes", QByteArray("\x00\xff", 2));
        registry.createKey(HKEY_CURRENT_USER, "Software\\Script\\NoDefault", &key);
    }
    // Calls RegRead, expects it to throw Failure with the number -2147024894, and returns the
    // failure's description. A call that returns normally yields "<no failure>".
    QString failureOf(const QString& path) {
        try {
            shell.RegRead(path);
        } catch (const Failure& failure) {
            EXPECT_EQ(failure.number(), -2147024894L);
            return failure.description();
        }
        return QStringLiteral("<no failure>");
    }

    pendrel::test::TempFolder folder;
    Registry registry{folder.path()};
    ScriptShell shell{registry};
};

} // namespace

TEST_F(ScriptShellTest, APathNamesAValueAndATrailingBackslashTheKeysDefaultValue) {
    // A trailing backslash asks for the key's default value. The machine hive answers this HKLM
    // path even though SetUp never wrote it.
    EXPECT_EQ(shell.RegRead("HKEY_LOCAL_MACHINE\\SOFTWARE\\Clients\\Mail\\"), "Microsoft Outlook");
    EXPECT_EQ(shell.RegRead("HKEY_CURRENT_USER\\Software\\Script\\"), "the default");
    // Roots may be written short (HKCU, HKLM), and the whole path matches regardless of letter
    // case.
    EXPECT_EQ(shell.RegRead("HKCU\\Software\\Script\\Name"), "text");
    EXPECT_EQ(shell.RegRead("hkcu\\software\\script\\name"), "text");
    EXPECT_EQ(shell.RegRead("HKLM\\Software\\Clients\\Mail\\"), "Microsoft Outlook");

    // An expandable string comes back as stored, with %UserProfile% left unexpanded.
    EXPECT_EQ(shell.RegRead("HKCU\\Software\\Script\\Profile"), "%UserProfile%\\Mail");
    // The DWORD 0xFFFFFFFF comes back as the signed int -1. The QWORD comes back as qlonglong, the
    // list as QStringList, and the binary value as a list of byte numbers 0 and 255.
    EXPECT_EQ(shell.RegRead("HKCU\\Software\\Script\\Count"), QVariant(-1));
    EXPECT_EQ(shell.RegRead("HKCU\\Software\\Script\\Big"), QVariant(qlonglong(0x100000000)));
    EXPECT_EQ(shell.RegRead("HKCU\\Software\\Script\\List"), QVariant(QStringList{"a", "b"}));
    EXPECT_EQ(shell.RegRead("HKCU\\Software\\Script\\Bytes"), QVariant(QVariantList{0, 255}));
}

TEST_F(ScriptShellTest, FailuresCarryTheDescriptionsScriptsKnow) {
    EXPECT_EQ(failureOf("HKCU\\Software\\Script\\Missing"),
              "Unable to open registry key \"HKCU\\Software\\Script\\Missing\" for reading.");
    // A key without a default value fails like a missing value. The description quotes the path
    // exactly as given.
    EXPECT_EQ(failureOf("HKCU\\Software\\Script\\NoDefault\\"),
              "Unable to open registry key \"HKCU\\Software\\Script\\NoDefault\\\" for reading.");
    EXPECT_EQ(failureOf("HKCU\\Software\\Nowhere\\"),
              "Unable to open registry key \"HKCU\\Software\\Nowhere\\\" for reading.");
    // An unknown root, a bare root with no backslash after it, and an empty path all give the
    // invalid-root description.
    EXPECT_EQ(failureOf("HKXX\\Software\\"), "Invalid root in registry key \"HKXX\\Software\\\".");
    EXPECT_EQ(failureOf("HKCU"), "Invalid root in registry key \"HKCU\".");
    EXPECT_EQ(failureOf(""), "Invalid root in registry key \"\".");
}
