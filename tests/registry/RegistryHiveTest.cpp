// Hive files shared between registries, and hive files that cannot be used.
#include "platform/Registry.h"
#include "platform/RegistryFile.h"
#include "support/TempFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

using namespace pendrel::platform;

namespace {

// Reads one value by root, key path and name, and turns every outcome into a string. A failing
// status becomes its number in angle brackets, and a value that is not text becomes "<not text>",
// so each check is a single string comparison.
QString readText(Registry& registry, HKEY root, const QString& key, const QString& name) {
    RegistryValue value;
    const LSTATUS status = registry.readValue(root, key, name, &value);
    if (status != ERROR_SUCCESS)
        return QStringLiteral("<%1>").arg(status);
    return value.toText().value_or("<not text>");
}

// Returns the whole file, or an empty array when it cannot be opened. A missing file then simply
// compares unequal to the expected bytes instead of stopping the test.
QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// Two Registry objects on one folder play the program and the printer driver, two processes
// sharing the same hive files.
TEST(RegistryHiveTest, TwoRegistriesOnOneFolderSeeEachOthersCommits) {
    pendrel::test::TempFolder folder;
    Registry program(folder.path());
    Registry driver(folder.path());
    const QString key = "Software\\Tarnwick PDF Writer";

    HKEY programKey = 0;
    ASSERT_EQ(program.createKey(HKEY_CURRENT_USER, key, &programKey), ERROR_SUCCESS);
    ASSERT_EQ(program.setString(programKey, "OutputFile", "/out/a_1.pdf"), ERROR_SUCCESS);
    // The driver was built before the program wrote, yet its next read returns the new value, so a
    // commit is visible to a Registry that already exists.
    EXPECT_EQ(readText(driver, HKEY_CURRENT_USER, key, "OutputFile"), "/out/a_1.pdf");

    HKEY driverKey = 0;
    ASSERT_EQ(driver.openKey(HKEY_CURRENT_USER, key, &driverKey, KEY_ALL_ACCESS), ERROR_SUCCESS);
    ASSERT_EQ(driver.setString(driverKey, "OutputFile", "/out/b_2.pdf"), ERROR_SUCCESS);
    ASSERT_EQ(driver.setDword(driverKey, "Jobs", 1), ERROR_SUCCESS);
    // A change of one registry does not undo the other's commit made meanwhile.
    ASSERT_EQ(program.setString(programKey, "BypassSaveAs", "1"), ERROR_SUCCESS);
    // A fresh Registry knows only the file. It must see the driver's OutputFile and Jobs beside
    // the program's BypassSaveAs, so the program's later commit merged with the driver's changes
    // and did not write back its own older view.
    Registry third(folder.path());
    EXPECT_EQ(readText(third, HKEY_CURRENT_USER, key, "OutputFile"), "/out/b_2.pdf");
    EXPECT_EQ(readText(third, HKEY_CURRENT_USER, key, "BypassSaveAs"), "1");
    RegistryValue jobs;
    EXPECT_EQ(third.readValue(HKEY_CURRENT_USER, key, "Jobs", &jobs), ERROR_SUCCESS);

    // Deleting the key through the driver invalidates the program's open handle. A query on that
    // handle then answers ERROR_KEY_DELETED, not the old value and not ERROR_FILE_NOT_FOUND.
    ASSERT_EQ(driver.deleteKey(HKEY_CURRENT_USER, key), ERROR_SUCCESS);
    RegistryValue value;
    EXPECT_EQ(program.queryValue(programKey, "OutputFile", &value), ERROR_KEY_DELETED);
}

// The file is replaced behind a live Registry, and the next read on that Registry must return the
// new text rather than what it had loaded before.
TEST(RegistryHiveTest, AFileEditedInPlaceIsReadAgain) {
    pendrel::test::TempFolder folder;
    Registry registry(folder.path());
    HKEY key = 0;
    ASSERT_EQ(registry.createKey(HKEY_CURRENT_USER, "Software\\Edited", &key), ERROR_SUCCESS);
    ASSERT_EQ(registry.setString(key, "Name", "before"), ERROR_SUCCESS);
    EXPECT_EQ(readText(registry, HKEY_CURRENT_USER, "Software\\Edited", "Name"), "before");

    QFile file(folder.file("HKCU.reg")); // same file, new text, as an editor saves it
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\Software\\Edited]\n"
               "\"Name\"=\"after the edit\"\n");
    file.close();
    EXPECT_EQ(readText(registry, HKEY_CURRENT_USER, "Software\\Edited", "Name"), "after the edit");
}

// The hive holds two sections without a root and one dword whose digits are not hex. The good
// values around them must still load, and the bad lines must give one warning listing each of
// them. Every line must survive the program's rewrites.
TEST(RegistryHiveTest, AHiveWithABadSectionKeepsEveryGoodValueAndLosesNothingAcrossWrites) {
    pendrel::test::TempFolder folder;
    // Keys pasted by hand without their root, between keys the program wrote.
    const QByteArray original =
        "Windows Registry Editor Version 5.00\r\n\r\n"
        "[HKEY_CURRENT_USER\\Software\\Microsoft\\Windows NT\\CurrentVersion\\Windows]\r\n"
        "\"Device\"=\"Office Laser,winspool,Ne00:\"\r\n\r\n"
        "[\\Identities]\r\n" // line 6
        "\"Default User ID\"=\"{A1}\"\r\n\r\n"
        "; pasted from the old machine\r\n"
        "[\\Identities\\{A1}]\r\n" // line 10
        "\"Store Root\"=\"%UserProfile%\\\\Mail\"\r\n\r\n"
        "[HKEY_CURRENT_USER\\Software\\Tarnwick PDF Writer]\r\n"
        "\"OutputFile\"=\"/home/u/out/a_1.pdf\"\r\n"
        "\"Copies\"=dword:zz\r\n" // line 15
        "\"BypassSaveAs\"=\"1\"\r\n";
    folder.write("HKCU.reg", original);
    const QString windowsKey = "Software\\Microsoft\\Windows NT\\CurrentVersion\\Windows";
    const QString writerKey = "Software\\Tarnwick PDF Writer";
    // Run once for each reader. It checks the values outside the bad parts, and it checks that the
    // rootless sections were not loaded as HKEY_CURRENT_USER\Identities, where opening gives
    // ERROR_FILE_NOT_FOUND.
    const auto expectGoodValues = [&](Registry& registry) {
        EXPECT_EQ(readText(registry, HKEY_CURRENT_USER, windowsKey, "Device"),
                  "Office Laser,winspool,Ne00:");
        EXPECT_EQ(readText(registry, HKEY_CURRENT_USER, writerKey, "BypassSaveAs"), "1");
        HKEY key = 0;
        EXPECT_EQ(registry.openKey(HKEY_CURRENT_USER, "Identities", &key), ERROR_FILE_NOT_FOUND);
    };

    Registry program(folder.path());
    expectGoodValues(program);
    EXPECT_EQ(readText(program, HKEY_CURRENT_USER, writerKey, "OutputFile"), "/home/u/out/a_1.pdf");
    // takeWarnings drains the list. The load gives a single message naming the file and all three
    // bad lines, and asking again returns nothing.
    std::vector<QString> warnings = program.takeWarnings();
    ASSERT_EQ(warnings.size(), 1u);
    for (const char* part : {"HKCU.reg", "line 6: \"\\Identities\" does not start with a root",
                             "line 10:", "line 15: dword:"})
        EXPECT_TRUE(warnings[0].contains(part)) << part << " in " << warnings[0].toStdString();
    EXPECT_TRUE(program.takeWarnings().empty()); // told once

    // The first write keeps the file as it was beside it, and the lines in it.
    HKEY key = 0;
    // The first write after loading a file with bad lines puts the original beside it, once, under
    // a name matching "HKCU.reg.broken-*". The copy keeps the original bytes, CRLF endings
    // included.
    ASSERT_EQ(program.createKey(HKEY_CURRENT_USER, writerKey, &key), ERROR_SUCCESS);
    ASSERT_EQ(program.setString(key, "OutputFile", "/home/u/out/b_2.pdf"), ERROR_SUCCESS);
    const QStringList copies = QDir(folder.path()).entryList({"HKCU.reg.broken-*"});
    ASSERT_EQ(copies.size(), 1);
    EXPECT_EQ(readFile(folder.file(copies[0])), original);
    // The rewritten hive still holds each unusable section with its value line under it, and the
    // bad dword line, all with LF endings. A rewrite therefore drops none of the pasted data.
    const QByteArray rewritten = readFile(folder.file("HKCU.reg"));
    for (const char* line : {"[\\Identities]\n\"Default User ID\"=\"{A1}\"\n",
                             "[\\Identities\\{A1}]\n\"Store Root\"=\"%UserProfile%\\\\Mail\"\n",
                             "\"Copies\"=dword:zz\n"})
        EXPECT_TRUE(rewritten.contains(line)) << line << " in\n" << rewritten.toStdString();

    // Another process reads the same values and the same lines; its writes make
    // no further copy, and change nothing else.
    Registry driver(folder.path());
    // The driver loads the rewritten file, which still holds the bad lines, so it also gets
    // exactly one warning.
    expectGoodValues(driver);
    EXPECT_EQ(readText(driver, HKEY_CURRENT_USER, writerKey, "OutputFile"), "/home/u/out/b_2.pdf");
    EXPECT_EQ(driver.takeWarnings().size(), 1u);
    // Setting a value on the root handle itself adds a "Jobs" line to the root's section and
    // nothing else.
    ASSERT_EQ(driver.setString(HKEY_CURRENT_USER, "Jobs", "1"), ERROR_SUCCESS);
    ASSERT_EQ(program.setString(key, "OutputFile", "/home/u/out/b_2.pdf"), ERROR_SUCCESS);
    // Neither the driver's write nor the program's second write made another broken copy.
    EXPECT_EQ(QDir(folder.path()).entryList({"HKCU.reg.broken-*"}).size(), 1);
    QByteArray again = readFile(folder.file("HKCU.reg"));
    // Removing the one line the driver added must give back exactly the earlier rewrite. This
    // proves the program's repeated write of the same value changed nothing else and kept every
    // bad line in place.
    again.replace("\"Jobs\"=\"1\"\n", "");
    EXPECT_EQ(again, rewritten);

    // Once the user puts the root in front, the pasted keys take effect.
    folder.write("HKCU.reg", again.replace("[\\Identities", "[HKEY_CURRENT_USER\\Identities"));
    // The mended file loads the formerly pasted keys. Its single remaining warning is about the
    // bad dword alone.
    Registry mended(folder.path());
    EXPECT_EQ(readText(mended, HKEY_CURRENT_USER, "Identities\\{A1}", "Store Root"),
              "%UserProfile%\\Mail");
    const std::vector<QString> left = mended.takeWarnings();
    ASSERT_EQ(left.size(), 1u);
    EXPECT_TRUE(left[0].contains("dword:")) << left[0].toStdString();
    EXPECT_FALSE(left[0].contains("Identities")) << left[0].toStdString();
}

// Notes a user writes into the hive stay through the program's writes; they are
// no wrong lines, so they bring no warning and no broken copy.
TEST(RegistryHiveTest, CommentLinesSurviveWritesWithoutAWarning) {
    pendrel::test::TempFolder folder;
    // Comment lines appear at file level and directly under a section header, before that
    // section's value.
    folder.write("HKCU.reg", "Windows Registry Editor Version 5.00\r\n\r\n"
                             "; copied from the office machine, March\r\n\r\n"
                             "[HKEY_CURRENT_USER\\Identities\\{A1}]\r\n"
                             "; the old mail folder\r\n"
                             "\"Store Root\"=\"%UserProfile%\\\\Mail\"\r\n\r\n"
                             "[HKEY_CURRENT_USER\\Software\\Old]\r\n"
                             "; about a key that goes\r\n"
                             "\"Gone\"=\"soon\"\r\n");
    Registry program(folder.path());
    EXPECT_EQ(readText(program, HKEY_CURRENT_USER, "Identities\\{A1}", "Store Root"),
              "%UserProfile%\\Mail");
    // Comment lines are not treated as bad lines, so loading this file gives no warning.
    EXPECT_TRUE(program.takeWarnings().empty());

    HKEY key = 0;
    ASSERT_EQ(program.createKey(HKEY_CURRENT_USER, "Software\\Tarnwick PDF Writer", &key),
              ERROR_SUCCESS);
    ASSERT_EQ(program.setString(key, "OutputFile", "/home/u/out/a_1.pdf"), ERROR_SUCCESS);
    // Software\Old is deleted between two writes. Its comment line stays in the file without the
    // section around it.
    ASSERT_EQ(program.deleteKey(HKEY_CURRENT_USER, "Software\\Old"), ERROR_SUCCESS);
    ASSERT_EQ(program.setString(key, "OutputFile", "/home/u/out/a_2.pdf"), ERROR_SUCCESS);

    const QByteArray rewritten = readFile(folder.file("HKCU.reg"));
    // After three writes each comment appears exactly once, so rewriting neither drops nor
    // duplicates them.
    for (const char* comment : {"; copied from the office machine, March\n",
                                "; the old mail folder\n", "; about a key that goes\n"})
        EXPECT_EQ(rewritten.count(comment), 1) << comment << " in\n" << rewritten.toStdString();
    // The mail-folder comment must stay next to the Store Root value, either directly before it or
    // directly after it.
    EXPECT_TRUE(
        rewritten.contains("; the old mail folder\n\"Store Root\"") ||
        rewritten.contains("\"Store Root\"=\"%UserProfile%\\\\Mail\"\n; the old mail folder\n"))
        << rewritten.toStdString();
    // The comment of the deleted key does not bring the key back.
    Registry reader(folder.path());
    HKEY old = 0;
    EXPECT_EQ(reader.openKey(HKEY_CURRENT_USER, "Software\\Old", &old), ERROR_FILE_NOT_FOUND);
    EXPECT_TRUE(reader.takeWarnings().empty());
    EXPECT_TRUE(QDir(folder.path()).entryList({"HKCU.reg.broken-*"}).isEmpty());
}

// A section headed HKEY_CURRENT_USER inside HKLM.reg is read into neither root. It gives one
// warning naming its line and the root it belongs to, and it is kept in the file.
TEST(RegistryHiveTest, KeysOfAnotherRootInAHiveFileStayThereUnread) {
    pendrel::test::TempFolder folder;
    const QByteArray pasted = "[HKEY_CURRENT_USER\\Pasted\\Into\\The\\Wrong\\File]\n\"a\"=\"b\"\n";
    folder.write("HKLM.reg", "Windows Registry Editor Version 5.00\n\n" + pasted +
                                 "\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Clients\\Mail]\n"
                                 "@=\"Microsoft Outlook\"\n");
    Registry registry(folder.path());
    EXPECT_EQ(readText(registry, HKEY_LOCAL_MACHINE, "SOFTWARE\\Clients\\Mail", ""),
              "Microsoft Outlook");
    // The HKEY_CURRENT_USER path of the misplaced section fails with status 2, which readText
    // shows as "<2>".
    EXPECT_EQ(readText(registry, HKEY_CURRENT_USER, "Pasted\\Into\\The\\Wrong\\File", "a"), "<2>");
    const std::vector<QString> warnings = registry.takeWarnings();
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_TRUE(warnings[0].contains("line 3: the key belongs to HKEY_CURRENT_USER"))
        << warnings[0].toStdString();

    // A write to HKEY_LOCAL_MACHINE rewrites HKLM.reg, and the misplaced section must still be in
    // it unchanged.
    ASSERT_EQ(registry.setString(HKEY_LOCAL_MACHINE, "x", "y"), ERROR_SUCCESS);
    EXPECT_TRUE(readFile(folder.file("HKLM.reg")).contains(pasted));
}

TEST(RegistryHiveTest, AHiveFileThatCannotBeReadFailsEveryCallAndIsNotReplaced) {
    pendrel::test::TempFolder folder;
    // A directory named HKCU.reg is present, so the hive path exists but cannot be read as a file.
    ASSERT_TRUE(QDir(folder.path()).mkdir("HKCU.reg")); // exists, but reading it fails
    Registry registry(folder.path());
    HKEY key = 0;
    // Every call on that root fails with ERROR_REGISTRY_IO_FAILED, including the creating and
    // writing calls, and nothing is written over the unreadable path.
    EXPECT_EQ(registry.openKey(HKEY_CURRENT_USER, "Software", &key), ERROR_REGISTRY_IO_FAILED);
    EXPECT_EQ(registry.createKey(HKEY_CURRENT_USER, "Software", &key), ERROR_REGISTRY_IO_FAILED);
    EXPECT_EQ(registry.setString(HKEY_CURRENT_USER, "x", "y"), ERROR_REGISTRY_IO_FAILED);
    EXPECT_EQ(registry.takeWarnings().size(), 1u); // one message, not one per call
    // The directory is neither replaced nor moved aside as a broken copy.
    EXPECT_TRUE(QFileInfo(folder.file("HKCU.reg")).isDir());
    EXPECT_TRUE(QDir(folder.path()).entryList({"HKCU.reg.broken-*"}).isEmpty());
    // The other hives are not affected.
    EXPECT_EQ(registry.createKey(HKEY_LOCAL_MACHINE, "SOFTWARE\\Other", &key), ERROR_SUCCESS);
}
