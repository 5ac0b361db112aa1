// Hive files shared between registries, and hive files that cannot be used.
#include "platform/Registry.h"
#include "platform/RegistryFile.h"
#include "support/TempFolder.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using namespace pendrel::platform;

namespace {

QString readText(Registry& registry, HKEY root, const QString& key, const QString& name) {
    RegistryValue value;
    const LSTATUS status = registry.readValue(root, key, name, &value);
    if (status != ERROR_SUCCESS)
        return QStringLiteral("<%1>").arg(status);
    return value.toText().value_or("<not text>");
}

QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

TEST(RegistryHiveTest, TwoRegistriesOnOneFolderSeeEachOthersCommits) {
    pendrel::test::TempFolder folder;
    Registry program(folder.path());
    Registry driver(folder.path());
    const QString key = "Software\\Tarnwick PDF Writer";

    HKEY programKey = 0;
    ASSERT_EQ(program.createKey(HKEY_CURRENT_USER, key, &programKey), ERROR_SUCCESS);
    ASSERT_EQ(program.setString(programKey, "OutputFile", "/out/a_1.pdf"), ERROR_SUCCESS);
    EXPECT_EQ(readText(driver, HKEY_CURRENT_USER, key, "OutputFile"), "/out/a_1.pdf");

    HKEY driverKey = 0;
    ASSERT_EQ(driver.openKey(HKEY_CURRENT_USER, key, &driverKey, KEY_ALL_ACCESS), ERROR_SUCCESS);
    ASSERT_EQ(driver.setString(driverKey, "OutputFile", "/out/b_2.pdf"), ERROR_SUCCESS);
    ASSERT_EQ(driver.setDword(driverKey, "Jobs", 1), ERROR_SUCCESS);
    // A change of one registry does not undo the other's commit made meanwhile.
    ASSERT_EQ(program.setString(programKey, "BypassSaveAs", "1"), ERROR_SUCCESS);
    Registry third(folder.path());
    EXPECT_EQ(readText(third, HKEY_CURRENT_USER, key, "OutputFile"), "/out/b_2.pdf");
    EXPECT_EQ(readText(third, HKEY_CURRENT_USER, key, "BypassSaveAs"), "1");
    RegistryValue jobs;
    EXPECT_EQ(third.readValue(HKEY_CURRENT_USER, key, "Jobs", &jobs), ERROR_SUCCESS);

    ASSERT_EQ(driver.deleteKey(HKEY_CURRENT_USER, key), ERROR_SUCCESS);
    RegistryValue value;
    EXPECT_EQ(program.queryValue(programKey, "OutputFile", &value), ERROR_KEY_DELETED);
}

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

TEST(RegistryHiveTest, AnUnparsableHiveIsKeptAsideWithAMessageAndAnEmptyOneTakesItsPlace) {
    pendrel::test::TempFolder folder;
    const QByteArray broken = "Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\Kept]\n"
                              "\"Half written=\n";
    folder.write("HKCU.reg", broken);
    Registry registry(folder.path());

    HKEY key = 0;
    EXPECT_EQ(registry.openKey(HKEY_CURRENT_USER, "Kept", &key), ERROR_FILE_NOT_FOUND);
    const std::vector<QString> warnings = registry.takeWarnings();
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_TRUE(warnings[0].contains(folder.file("HKCU.reg"))) << warnings[0].toStdString();
    EXPECT_TRUE(warnings[0].contains("line 4")) << warnings[0].toStdString();

    const QStringList aside = QDir(folder.path()).entryList({"HKCU.reg.broken-*"});
    ASSERT_EQ(aside.size(), 1);
    EXPECT_TRUE(warnings[0].contains(aside[0]));
    EXPECT_EQ(readFile(folder.file(aside[0])), broken); // kept as it was
    EXPECT_TRUE(parseRegistryFile(readFile(folder.file("HKCU.reg"))).ok);

    // The new hive works, and nobody is told twice.
    ASSERT_EQ(registry.createKey(HKEY_CURRENT_USER, "Fresh", &key), ERROR_SUCCESS);
    Registry other(folder.path());
    EXPECT_EQ(other.openKey(HKEY_CURRENT_USER, "Fresh", &key), ERROR_SUCCESS);
    EXPECT_TRUE(registry.takeWarnings().empty());
    EXPECT_TRUE(other.takeWarnings().empty());
}

TEST(RegistryHiveTest, AHiveFileHoldingAnotherRootsKeysIsKeptAsideToo) {
    pendrel::test::TempFolder folder;
    folder.write("HKLM.reg", "Windows Registry Editor Version 5.00\n\n"
                             "[HKEY_CURRENT_USER\\Pasted\\Into\\The\\Wrong\\File]\n");
    Registry registry(folder.path());
    // The replacement machine hive is a fresh one: it holds what the installation provides.
    EXPECT_EQ(readText(registry, HKEY_LOCAL_MACHINE, "SOFTWARE\\Clients\\Mail", ""),
              "Microsoft Outlook");
    const std::vector<QString> warnings = registry.takeWarnings();
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_TRUE(warnings[0].contains("HKEY_CURRENT_USER")) << warnings[0].toStdString();
    EXPECT_EQ(QDir(folder.path()).entryList({"HKLM.reg.broken-*"}).size(), 1);
}

TEST(RegistryHiveTest, AHiveFileThatCannotBeReadFailsEveryCallAndIsNotReplaced) {
    pendrel::test::TempFolder folder;
    ASSERT_TRUE(QDir(folder.path()).mkdir("HKCU.reg")); // exists, but reading it fails
    Registry registry(folder.path());
    HKEY key = 0;
    EXPECT_EQ(registry.openKey(HKEY_CURRENT_USER, "Software", &key), ERROR_REGISTRY_IO_FAILED);
    EXPECT_EQ(registry.createKey(HKEY_CURRENT_USER, "Software", &key), ERROR_REGISTRY_IO_FAILED);
    EXPECT_EQ(registry.setString(HKEY_CURRENT_USER, "x", "y"), ERROR_REGISTRY_IO_FAILED);
    EXPECT_EQ(registry.takeWarnings().size(), 1u); // one message, not one per call
    EXPECT_TRUE(QFileInfo(folder.file("HKCU.reg")).isDir());
    EXPECT_TRUE(QDir(folder.path()).entryList({"HKCU.reg.broken-*"}).isEmpty());
    // The other hives are not affected.
    EXPECT_EQ(registry.createKey(HKEY_LOCAL_MACHINE, "SOFTWARE\\Other", &key), ERROR_SUCCESS);
}
