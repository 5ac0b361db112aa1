// The operations of the registry and the Windows semantics callers rely on.
#include "platform/Registry.h"
#include "support/TempFolder.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using namespace pendrel::platform;

namespace {

class RegistryTest : public ::testing::Test {
protected:
    // Creates or opens a key. A code other than ERROR_SUCCESS is recorded as a non-fatal failure
    // naming the path, and the handle is returned either way.
    HKEY create(HKEY root, const QString& path, DWORD access = KEY_ALL_ACCESS) {
        HKEY key = 0;
        EXPECT_EQ(registry.createKey(root, path, &key, access), ERROR_SUCCESS)
            << path.toStdString();
        return key;
    }
    // Asks for names by index from 0 until subKeyName stops returning ERROR_SUCCESS. It takes the
    // Registry as a parameter so a second instance can be listed too.
    QStringList subKeys(Registry& from, HKEY key) {
        QStringList names;
        QString name;
        for (DWORD i = 0; from.subKeyName(key, i, &name) == ERROR_SUCCESS; ++i)
            names << name;
        return names;
    }
    // Collects value names in index order until valueAt fails.
    QStringList valueNames(HKEY key) {
        QStringList names;
        RegistryValue value;
        for (DWORD i = 0; registry.valueAt(key, i, &value) == ERROR_SUCCESS; ++i)
            names << value.name;
        return names;
    }
    QString text(HKEY key, const QString& name) {
        RegistryValue value;
        if (registry.queryValue(key, name, &value) != ERROR_SUCCESS)
            return QStringLiteral("<none>");
        return value.toText().value_or(QStringLiteral("<not text>"));
    }

    pendrel::test::TempFolder folder;
    Registry registry{folder.path()};
};

} // namespace

TEST_F(RegistryTest, CreateMakesMissingParentsAndTellsNewKeysFromExistingOnes) {
    HKEY key = 0;
    DWORD disposition = 0;
    // One call creates Software, the writer key and Jobs, reports REG_CREATED_NEW_KEY, and leaves
    // the missing parent behind, which can then be opened.
    ASSERT_EQ(registry.RegCreateKeyEx(HKEY_CURRENT_USER, "Software\\Tarnwick PDF Writer\\Jobs", 0,
                                      {}, REG_OPTION_NON_VOLATILE, KEY_ALL_KEY_RIGHTS, nullptr,
                                      &key, &disposition),
              ERROR_SUCCESS);
    EXPECT_NE(key, 0u);
    EXPECT_EQ(disposition, REG_CREATED_NEW_KEY);
    HKEY parent = 0;
    EXPECT_EQ(registry.openKey(HKEY_CURRENT_USER, "Software\\Tarnwick PDF Writer", &parent),
              ERROR_SUCCESS);

    HKEY again = 0;
    // Other letter case and a trailing backslash name the same key, so this create only opens it
    // and reports REG_OPENED_EXISTING_KEY.
    ASSERT_EQ(registry.createKey(HKEY_CURRENT_USER, "software\\TARNWICK pdf writer\\jobs\\", &again,
                                 KEY_ALL_ACCESS, &disposition),
              ERROR_SUCCESS);
    EXPECT_EQ(disposition, REG_OPENED_EXISTING_KEY);
    EXPECT_NE(again, key); // every open gives its own handle

    // Relative to an opened key.
    HKEY child = 0;
    // The path is resolved under the opened handle, and First is made as the missing parent of
    // Second.
    ASSERT_EQ(registry.createKey(key, "First\\Second", &child, KEY_ALL_ACCESS, &disposition),
              ERROR_SUCCESS);
    EXPECT_EQ(disposition, REG_CREATED_NEW_KEY);
    EXPECT_EQ(
        registry.openKey(HKEY_CURRENT_USER, "Software\\Tarnwick PDF Writer\\Jobs\\First", &parent),
        ERROR_SUCCESS);
}

TEST_F(RegistryTest, MissingKeysBadPathsAndBadHandlesFailWithTheirCodes) {
    // The out handle starts non-zero to show that a failed open sets it to 0.
    HKEY key = 12345;
    EXPECT_EQ(registry.RegOpenKeyEx(HKEY_CURRENT_USER, "Software\\Missing", 0, KEY_READ, &key),
              ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(key, 0u);
    // A leading backslash, or an empty part between two backslashes, is a bad path. A line break
    // in a name is an invalid parameter instead.
    EXPECT_EQ(registry.openKey(HKEY_CURRENT_USER, "\\Software", &key), ERROR_BAD_PATHNAME);
    EXPECT_EQ(registry.createKey(HKEY_CURRENT_USER, "a\\\\b", &key), ERROR_BAD_PATHNAME);
    EXPECT_EQ(registry.createKey(HKEY_CURRENT_USER, "line\nbreak", &key), ERROR_INVALID_PARAMETER);
    // 777 is not a handle this registry gave out.
    EXPECT_EQ(registry.openKey(777, "", &key), ERROR_INVALID_HANDLE);

    key = create(HKEY_CURRENT_USER, "Software\\Present");
    // A closed handle is dead: a second close, and any use of it, give ERROR_INVALID_HANDLE.
    EXPECT_EQ(registry.RegCloseKey(key), ERROR_SUCCESS);
    EXPECT_EQ(registry.RegCloseKey(key), ERROR_INVALID_HANDLE);
    EXPECT_EQ(registry.setString(key, "x", "y"), ERROR_INVALID_HANDLE);
    EXPECT_EQ(registry.RegCloseKey(HKEY_CURRENT_USER), ERROR_SUCCESS); // root keys stay usable
}

TEST_F(RegistryTest, NamesIgnoreLetterCaseAndKeepTheSpellingTheyWereCreatedWith) {
    const HKEY key = create(HKEY_CURRENT_USER, "Software\\MixedCase");
    HKEY same = 0;
    EXPECT_EQ(registry.openKey(HKEY_CURRENT_USER, "SOFTWARE\\mixedcase", &same, KEY_ALL_ACCESS),
              ERROR_SUCCESS);
    // The subkey is listed as "MixedCase", the spelling it was created with, even though its
    // parent was opened as "software".
    EXPECT_EQ(subKeys(registry, create(HKEY_CURRENT_USER, "software")), QStringList{"MixedCase"});

    ASSERT_EQ(registry.setString(key, "OutputFile", "first"), ERROR_SUCCESS);
    // Writing "OUTPUTFILE" through another handle replaces the same value. The name keeps its
    // first spelling, while the data becomes "second".
    ASSERT_EQ(registry.setString(same, "OUTPUTFILE", "second"), ERROR_SUCCESS);
    EXPECT_EQ(valueNames(key), QStringList{"OutputFile"});
    EXPECT_EQ(text(key, "outputfile"), "second");
}

TEST_F(RegistryTest, SubkeysComeInCaseInsensitiveNameOrderThenNoMoreItems) {
    const HKEY identities = create(HKEY_CURRENT_USER, "Identities");
    for (const char* name : {"gamma", "_under", "Delta", "beta", "Alpha"})
        create(identities, name);
    // Names compare as upper case. "_" sorts after "Z" and so comes last, although in lower case
    // it would come before "a".
    const QStringList expected{"Alpha", "beta", "Delta", "gamma", "_under"};
    EXPECT_EQ(subKeys(registry, identities), expected);
    QString name;
    // Index 5 is one past the five subkeys.
    EXPECT_EQ(registry.subKeyName(identities, 5, &name), ERROR_NO_MORE_ITEMS);

    Registry other(folder.path()); // the same order read back from the file
    HKEY otherKey = 0;
    ASSERT_EQ(other.openKey(HKEY_CURRENT_USER, "Identities", &otherKey), ERROR_SUCCESS);
    EXPECT_EQ(subKeys(other, otherKey), expected);

    // The byte-oriented form: the name and a zero byte must fit the buffer.
    char buffer[260];
    DWORD length = 5; // "Alpha" needs 6
    // A length of 5 leaves no room for the zero byte after "Alpha", so the call answers
    // ERROR_MORE_DATA.
    EXPECT_EQ(
        registry.RegEnumKeyEx(identities, 0, buffer, &length, nullptr, nullptr, nullptr, nullptr),
        ERROR_MORE_DATA);
    length = sizeof buffer;
    DWORD classLength = 1;
    qint64 written = 0;
    // On success the length is set to 5, the name's length without the zero byte. The last out
    // parameter receives a positive number.
    ASSERT_EQ(registry.RegEnumKeyEx(identities, 0, buffer, &length, nullptr, nullptr, &classLength,
                                    &written),
              ERROR_SUCCESS);
    EXPECT_STREQ(buffer, "Alpha");
    EXPECT_EQ(length, 5u);
    EXPECT_GT(written, 0);
    length = sizeof buffer;
    EXPECT_EQ(
        registry.RegEnumKeyEx(identities, 5, buffer, &length, nullptr, nullptr, nullptr, nullptr),
        ERROR_NO_MORE_ITEMS);
}

TEST_F(RegistryTest, ValuesComeInTheOrderInWhichTheyWereFirstSet) {
    const HKEY key = create(HKEY_CURRENT_USER, "Software\\Order");
    for (const char* name : {"zeta", "alpha", "", "Mid"})
        ASSERT_EQ(registry.setString(key, name, "v"), ERROR_SUCCESS);
    ASSERT_EQ(registry.setString(key, "zeta", "changed"), ERROR_SUCCESS); // keeps its place
    ASSERT_EQ(registry.deleteValue(key, "alpha"), ERROR_SUCCESS);
    ASSERT_EQ(registry.setString(key, "alpha", "back"), ERROR_SUCCESS); // now last
    // Values keep the order in which they were first set. Overwriting "zeta" keeps its place,
    // while deleting and setting "alpha" again moves it to the end. The empty name, the default
    // value, takes its place like any other.
    EXPECT_EQ(valueNames(key), (QStringList{"zeta", "", "Mid", "alpha"}));
    RegistryValue value;
    EXPECT_EQ(registry.valueAt(key, 4, &value), ERROR_NO_MORE_ITEMS);

    // A value too big for the data buffer: its size is reported, and a second
    // call with a buffer of that size reads it whole.
    const QString big(5000, QChar('b'));
    ASSERT_EQ(registry.setString(key, "Store Root", big), ERROR_SUCCESS);
    char name[260];
    DWORD nameLength = sizeof name;
    DWORD type = 0;
    QByteArray data(4096, '\0');
    DWORD size = 4096;
    EXPECT_EQ(registry.RegEnumValue(key, 4, name, &nameLength, nullptr, &type, data.data(), &size),
              ERROR_MORE_DATA);
    EXPECT_EQ(size, 5001u);
    data.resize(size);
    // The name length is reset to the buffer size before the retry, because the call writes a new
    // count into it.
    nameLength = sizeof name;
    ASSERT_EQ(registry.RegEnumValue(key, 4, name, &nameLength, nullptr, &type, data.data(), &size),
              ERROR_SUCCESS);
    EXPECT_STREQ(name, "Store Root");
    // 10 is the length of "Store Root" without its zero byte.
    EXPECT_EQ(nameLength, 10u);
    EXPECT_EQ(type, REG_SZ);
    EXPECT_EQ(data, big.toUtf8() + '\0');
}

TEST_F(RegistryTest, QueryValueReportsTheSizeAndMoreDataForASmallBuffer) {
    const HKEY key = create(HKEY_CURRENT_USER, "Software\\Query");
    ASSERT_EQ(registry.setString(key, "Greeting", "Grüße"), ERROR_SUCCESS); // 7 UTF-8 bytes
    DWORD type = 0;
    DWORD size = 0;
    // With no data buffer the call reports only the type and the size: 7 bytes plus the zero byte
    // make 8.
    ASSERT_EQ(registry.RegQueryValueEx(key, "Greeting", nullptr, &type, nullptr, &size),
              ERROR_SUCCESS);
    EXPECT_EQ(type, REG_SZ);
    EXPECT_EQ(size, 8u);
    char small[4] = {'-', '-', '-', '-'};
    size = sizeof small;
    // A 4-byte buffer is too small, so the call answers ERROR_MORE_DATA and still sets size to 8.
    EXPECT_EQ(registry.RegQueryValueEx(key, "Greeting", nullptr, &type, small, &size),
              ERROR_MORE_DATA);
    EXPECT_EQ(size, 8u);
    char exact[8];
    ASSERT_EQ(registry.RegQueryValueEx(key, "Greeting", nullptr, &type, exact, &size),
              ERROR_SUCCESS);
    EXPECT_STREQ(exact, "Grüße");

    // A missing value and an unset default value both answer ERROR_FILE_NOT_FOUND. A data buffer
    // without a size pointer is an invalid parameter.
    EXPECT_EQ(registry.RegQueryValueEx(key, "Missing", nullptr, &type, nullptr, &size),
              ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(registry.RegQueryValueEx(key, "", nullptr, &type, nullptr, &size),
              ERROR_FILE_NOT_FOUND); // no default value set
    EXPECT_EQ(registry.RegQueryValueEx(key, "Greeting", nullptr, &type, exact, nullptr),
              ERROR_INVALID_PARAMETER);
}

TEST_F(RegistryTest, EveryTypeComesBackFromTheFileAsItWasSet) {
    const HKEY key = create(HKEY_CURRENT_USER, "Software\\Types");
    QByteArray allBytes;
    for (int b = 0; b < 256; ++b)
        allBytes.append(static_cast<char>(b));
    // The set covers edge cases: empty text, CRLF inside text, an empty list, all 256 byte values,
    // REG_NONE, a DWORD only two bytes long, and a name with a quote and a backslash.
    const std::vector<RegistryValue> values = {
        RegistryValue::text("", "default value"),
        RegistryValue::text("Path", "C:\\Mail \"quoted\"\\Grüße ✓"),
        RegistryValue::text("Empty", ""),
        RegistryValue::text("Lines", "one\r\ntwo"),
        RegistryValue::text("Expand", "%UserProfile%\\Local Settings", REG_EXPAND_SZ),
        RegistryValue::textList("List", {"erste", "zweite Zeile ü"}),
        RegistryValue::textList("No texts", {}),
        RegistryValue::dword("Dword", 0xFFFFFFFFu),
        RegistryValue::qword("Qword", 0x0123456789ABCDEFull),
        RegistryValue::binary("Binary", allBytes),
        RegistryValue{"None", REG_NONE, QByteArray("\x01\x00\x02", 3)},
        RegistryValue{"Short dword", REG_DWORD, QByteArray("\x2a\x00", 2)},
        RegistryValue{"Quote\"and\\backslash", REG_SZ, QByteArray("x\0", 2)},
    };
    for (const RegistryValue& value : values)
        ASSERT_EQ(registry.setValue(key, value), ERROR_SUCCESS) << value.name.toStdString();

    // A fresh Registry reads only the file. Equality at each index means every value came back
    // with its name, type and raw bytes, in the order it was set, and with no warning.
    Registry reader(folder.path());
    HKEY readKey = 0;
    ASSERT_EQ(reader.openKey(HKEY_CURRENT_USER, "Software\\Types", &readKey), ERROR_SUCCESS);
    for (DWORD i = 0; i < values.size(); ++i) {
        RegistryValue read;
        ASSERT_EQ(reader.valueAt(readKey, i, &read), ERROR_SUCCESS);
        EXPECT_EQ(read, values[i]) << values[i].name.toStdString();
    }
    EXPECT_TRUE(reader.takeWarnings().empty());
    // Index 7 is the DWORD entry and index 5 the text list.
    EXPECT_EQ(*values[7].toDword(), 0xFFFFFFFFu);
    EXPECT_EQ(*values[5].toTextList(), (QStringList{"erste", "zweite Zeile ü"}));
}

TEST_F(RegistryTest, AccessRightsOfAHandleAreEnforced) {
    create(HKEY_CURRENT_USER, "Software\\Guarded\\Existing");
    HKEY reading = 0;
    // A KEY_READ handle may not set or delete values or make new subkeys. Creating an existing
    // subkey through it only opens that subkey, and so succeeds.
    ASSERT_EQ(registry.openKey(HKEY_CURRENT_USER, "Software\\Guarded", &reading, KEY_READ),
              ERROR_SUCCESS);
    EXPECT_EQ(registry.setString(reading, "x", "y"), ERROR_ACCESS_DENIED);
    EXPECT_EQ(registry.deleteValue(reading, "x"), ERROR_ACCESS_DENIED);
    HKEY sub = 0;
    EXPECT_EQ(registry.createKey(reading, "New", &sub), ERROR_ACCESS_DENIED);
    EXPECT_EQ(registry.createKey(reading, "Existing", &sub), ERROR_SUCCESS); // opens only

    HKEY writing = 0;
    // A KEY_SET_VALUE handle may write values but may not query values or list subkeys.
    ASSERT_EQ(registry.openKey(HKEY_CURRENT_USER, "Software\\Guarded", &writing, KEY_SET_VALUE),
              ERROR_SUCCESS);
    EXPECT_EQ(registry.setString(writing, "x", "y"), ERROR_SUCCESS);
    RegistryValue value;
    EXPECT_EQ(registry.queryValue(writing, "x", &value), ERROR_ACCESS_DENIED);
    QString name;
    EXPECT_EQ(registry.subKeyName(writing, 0, &name), ERROR_ACCESS_DENIED);
}

TEST_F(RegistryTest, RootKeysWithoutAHiveAreEmptyAndCannotBeWritten) {
    HKEY key = 0;
    QString name;
    // HKEY_PERFORMANCE_DATA and HKEY_DYN_DATA have no hive file. They read as empty, refuse writes
    // with ERROR_ACCESS_DENIED, and hiveFile returns an empty string for them.
    EXPECT_EQ(registry.subKeyName(HKEY_PERFORMANCE_DATA, 0, &name), ERROR_NO_MORE_ITEMS);
    EXPECT_EQ(registry.openKey(HKEY_DYN_DATA, "Anything", &key), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(registry.createKey(HKEY_PERFORMANCE_DATA, "Anything", &key), ERROR_ACCESS_DENIED);
    EXPECT_EQ(registry.setString(HKEY_DYN_DATA, "x", "y"), ERROR_ACCESS_DENIED);
    EXPECT_EQ(registry.hiveFile(HKEY_PERFORMANCE_DATA), "");

    // The others keep their own files.
    for (const HKEY root : {HKEY_CLASSES_ROOT, HKEY_USERS, HKEY_CURRENT_CONFIG})
        create(root, "Kept");
    // Each root that has a hive writes its own file named by its short root name. HKCU.reg does
    // not exist because nothing in this test wrote to HKEY_CURRENT_USER.
    EXPECT_TRUE(QFile::exists(folder.file("HKCR.reg")));
    EXPECT_TRUE(QFile::exists(folder.file("HKU.reg")));
    EXPECT_TRUE(QFile::exists(folder.file("HKCC.reg")));
    EXPECT_FALSE(QFile::exists(folder.file("HKCU.reg")));
}

TEST_F(RegistryTest, ATextByteCountShorterThanTheTextStillStoresTheWholeText) {
    // Callers hand over the text's length in characters; in UTF-8 a path with
    // non-ASCII characters has more bytes than that.
    const HKEY key = create(HKEY_CURRENT_USER, "Software\\Tarnwick PDF Writer", KEY_ALL_KEY_RIGHTS);
    const QString path = "/home/jörg/Ausgabe/Grüße aus Köln_1.pdf";
    const QByteArray bytes = path.toUtf8();
    ASSERT_GT(bytes.size(), path.size());
    // The count is the character count, which is smaller than the UTF-8 byte count. Even so, the
    // whole text is stored.
    ASSERT_EQ(registry.RegSetValueEx(key, "OutputFile", 0, REG_SZ, bytes, path.size()),
              ERROR_SUCCESS);
    ASSERT_EQ(registry.RegSetValueEx(key, "BypassSaveAs", 0, REG_SZ, "1", 1), ERROR_SUCCESS);
    EXPECT_EQ(text(key, "OutputFile"), path);
    DWORD size = 0;
    ASSERT_EQ(registry.RegQueryValueEx(key, "BypassSaveAs", nullptr, nullptr, nullptr, &size),
              ERROR_SUCCESS);
    EXPECT_EQ(size, 2u); // "1" and its zero byte

    // Single-byte text is read as Windows-1252 and kept as Unicode.
    ASSERT_EQ(registry.RegSetValueEx(key, "Legacy", 0, REG_SZ,
                                     "Gr\xFC\xDF"
                                     "e",
                                     5),
              ERROR_SUCCESS);
    EXPECT_EQ(text(key, "Legacy"), "Grüße");

    // Other types store exactly the count; a count past the data is refused.
    ASSERT_EQ(registry.RegSetValueEx(key, "Bytes", 0, REG_BINARY, "abcdef", 3), ERROR_SUCCESS);
    RegistryValue value;
    ASSERT_EQ(registry.queryValue(key, "Bytes", &value), ERROR_SUCCESS);
    EXPECT_EQ(value.data, "abc");
    // "ab" supplies 2 bytes, so a count of 3 reaches past the data and is refused.
    EXPECT_EQ(registry.RegSetValueEx(key, "Bytes", 0, REG_BINARY, "ab", 3),
              ERROR_INVALID_PARAMETER);
}

TEST_F(RegistryTest, DeletedKeysAndValuesAreGoneAndTheirHandlesSaySo) {
    const HKEY parent = create(HKEY_CURRENT_USER, "Software\\Doomed");
    const HKEY leaf = create(parent, "Leaf");
    ASSERT_EQ(registry.setDword(leaf, "n", 42), ERROR_SUCCESS);
    // Software still has the subkey Doomed, so deleting it is refused.
    EXPECT_EQ(registry.RegDeleteKey(HKEY_CURRENT_USER, "Software"), ERROR_ACCESS_DENIED);
    EXPECT_EQ(registry.RegDeleteKey(parent, "Missing"), ERROR_FILE_NOT_FOUND);
    // Value names match regardless of case, so "N" deletes "n", and the second delete finds
    // nothing.
    ASSERT_EQ(registry.RegDeleteValue(leaf, "N"), ERROR_SUCCESS);
    EXPECT_EQ(registry.RegDeleteValue(leaf, "n"), ERROR_FILE_NOT_FOUND);
    ASSERT_EQ(registry.RegDeleteKey(parent, "leaf"), ERROR_SUCCESS);
    RegistryValue value;
    // The leaf handle outlives its deleted key, and a query on it answers ERROR_KEY_DELETED.
    EXPECT_EQ(registry.queryValue(leaf, "n", &value), ERROR_KEY_DELETED);
    HKEY key = 0;
    EXPECT_EQ(registry.openKey(HKEY_CURRENT_USER, "Software\\Doomed\\Leaf", &key),
              ERROR_FILE_NOT_FOUND);
}

TEST_F(RegistryTest, TheMachineHiveHoldsTheInstallationsMailClientUnlessItSaysOtherwise) {
    RegistryValue value;
    // Without any HKLM.reg, the machine hive still answers this default value.
    ASSERT_EQ(registry.readValue(HKEY_LOCAL_MACHINE, "SOFTWARE\\Clients\\Mail", "", &value),
              ERROR_SUCCESS);
    EXPECT_EQ(value.toText(), "Microsoft Outlook");
    EXPECT_FALSE(QFile::exists(folder.file("HKLM.reg"))); // reading writes nothing

    // The first change keeps it in the file; a value set there stays.
    const HKEY mail = create(HKEY_LOCAL_MACHINE, "Software\\Clients\\Mail");
    ASSERT_EQ(registry.setString(mail, "", "Outlook Express"), ERROR_SUCCESS);
    Registry later(folder.path());
    ASSERT_EQ(later.readValue(HKEY_LOCAL_MACHINE, "SOFTWARE\\Clients\\Mail", "", &value),
              ERROR_SUCCESS);
    EXPECT_EQ(value.toText(), "Outlook Express");
}

TEST_F(RegistryTest, AChangeThatCannotBeWrittenFailsAndLeavesEverythingAsItWas) {
    const HKEY key = create(HKEY_CURRENT_USER, "Software\\Stuck");
    ASSERT_EQ(registry.setString(key, "a", "1"), ERROR_SUCCESS);
    ASSERT_TRUE(QDir(folder.path()).mkdir("HKCU.reg.new")); // the new file cannot be made
    // Changing an existing value and adding a new one both fail, and the registry keeps its
    // earlier state: "a" still reads "1" and "b" does not exist.
    EXPECT_EQ(registry.setString(key, "a", "2"), ERROR_REGISTRY_IO_FAILED);
    EXPECT_EQ(registry.setString(key, "b", "3"), ERROR_REGISTRY_IO_FAILED);
    EXPECT_EQ(text(key, "a"), "1");
    EXPECT_EQ(text(key, "b"), "<none>");
    const std::vector<QString> warnings = registry.takeWarnings();
    ASSERT_FALSE(warnings.empty());
    // The first warning names the full path of the hive file.
    EXPECT_TRUE(warnings.front().contains(folder.file("HKCU.reg")));

    ASSERT_TRUE(QDir(folder.path()).rmdir("HKCU.reg.new"));
    // Once the blocking directory is gone, the same write succeeds, so the failed attempts left
    // nothing in the way.
    EXPECT_EQ(registry.setString(key, "a", "2"), ERROR_SUCCESS);
    EXPECT_EQ(text(key, "a"), "2");
}

TEST(RegistryFolderTest, TheDefaultFolderIsInTheUsersDataFolder) {
    // Where the program and the printer driver both find the hives.
    EXPECT_EQ(Registry().folder(),
              qEnvironmentVariable("XDG_DATA_HOME") + "/Tarnwick/Pendrel/registry");
}
