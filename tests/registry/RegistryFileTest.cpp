// The hive files as registry export text: what is written, and what is read
// from exports made on Windows.
#include "platform/RegistryFile.h"

#include "platform/Registry.h"
#include "support/TempFolder.h"

#include <QFile>
#include <algorithm>
#include <gtest/gtest.h>

using namespace pendrel::platform;

namespace {

QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// Text as Windows' registry editor writes it: UTF-16LE with a byte order mark
// and CRLF line ends.
QByteArray asWindowsExport(const QStringList& lines) {
    const QString text = lines.join("\r\n") + "\r\n";
    QByteArray bytes("\xFF\xFE");
    for (const QChar c : text) {
        bytes.append(static_cast<char>(c.unicode() & 0xFF));
        bytes.append(static_cast<char>(c.unicode() >> 8));
    }
    return bytes;
}

const QStringList kIdentityExport = {
    "Windows Registry Editor Version 5.00",
    "",
    "; one Outlook Express identity",
    "[HKEY_CURRENT_USER\\Identities\\{4F2A9C1E-0000-4000-8000-1234567890AB}]",
    "\"Username\"=\"Main Identity\"",
    "",
    "[HKEY_CURRENT_USER\\Identities\\{4F2A9C1E-0000-4000-8000-1234567890AB}\\Software\\Microsoft"
    "\\Outlook Express\\5.0]",
    "\"Store Root\"=hex(2):25,00,55,00,73,00,65,00,72,00,50,00,72,00,6f,00,66,00,69,\\",
    "  00,6c,00,65,00,25,00,5c,00,4d,00,61,00,69,00,6c,00,00,00",
    "\"Folders\"=hex(7):49,00,6e,00,62,00,6f,00,78,00,00,00,53,00,65,00,6e,00,74,00,00,\\",
    "  00,00,00",
    "\"Size\"=hex(b):00,00,00,00,01,00,00,00",
    "\"Flags\"=dword:00000011",
    "@=\"Grüße \\\"aus\\\" C:\\\\Mail\"",
    "\"Blob\"=hex:de,ad,\\",
    "  be,ef",
    "",
};

// Checks what kIdentityExport holds, read through a registry.
void expectIdentity(Registry& registry) {
    HKEY key = 0;
    ASSERT_EQ(registry.openKey(HKEY_CURRENT_USER,
                               "Identities\\{4F2A9C1E-0000-4000-8000-1234567890AB}\\Software\\"
                               "Microsoft\\Outlook Express\\5.0",
                               &key),
              ERROR_SUCCESS);
    RegistryValue value;
    ASSERT_EQ(registry.queryValue(key, "Store Root", &value), ERROR_SUCCESS);
    EXPECT_EQ(value.type, REG_EXPAND_SZ);
    EXPECT_EQ(value.toText(), "%UserProfile%\\Mail");
    ASSERT_EQ(registry.queryValue(key, "Folders", &value), ERROR_SUCCESS);
    EXPECT_EQ(value.toTextList(), (QStringList{"Inbox", "Sent"}));
    ASSERT_EQ(registry.queryValue(key, "Size", &value), ERROR_SUCCESS);
    EXPECT_EQ(value.toQword(), 0x100000000ull);
    ASSERT_EQ(registry.queryValue(key, "Flags", &value), ERROR_SUCCESS);
    EXPECT_EQ(value.toDword(), 0x11u);
    ASSERT_EQ(registry.queryValue(key, "", &value), ERROR_SUCCESS);
    EXPECT_EQ(value.toText(), "Grüße \"aus\" C:\\Mail");
    ASSERT_EQ(registry.queryValue(key, "Blob", &value), ERROR_SUCCESS);
    EXPECT_EQ(value.data, QByteArray("\xde\xad\xbe\xef"));
    RegistryValue name;
    ASSERT_EQ(registry.readValue(HKEY_CURRENT_USER,
                                 "Identities\\{4F2A9C1E-0000-4000-8000-1234567890AB}", "Username",
                                 &name),
              ERROR_SUCCESS);
    EXPECT_EQ(name.toText(), "Main Identity");
}

} // namespace

TEST(RegistryFileTest, AHiveIsWrittenAsARegistryExport) {
    pendrel::test::TempFolder folder;
    Registry registry(folder.path());
    HKEY key = 0;
    ASSERT_EQ(registry.createKey(HKEY_CURRENT_USER, "Software\\Tarnwick PDF Writer", &key),
              ERROR_SUCCESS);
    registry.setString(key, "OutputFile", "C:\\Out\\\"x\".pdf");
    registry.setString(key, "", "d");
    registry.setDword(key, "Count", 42);
    registry.setExpandString(key, "Root", "%U%");
    registry.setStringList(key, "L", {"a", "b"});
    registry.setQword(key, "Q", 1);
    registry.setBinary(key, "B", QByteArray("\x01\xff"));
    registry.setString(key, "Two lines", "a\nb");
    registry.setBinary(key, "Long", QByteArray(30, '\x11'));

    EXPECT_EQ(readFile(folder.file("HKCU.reg")).toStdString(),
              std::string(R"(Windows Registry Editor Version 5.00

[HKEY_CURRENT_USER]

[HKEY_CURRENT_USER\Software]

[HKEY_CURRENT_USER\Software\Tarnwick PDF Writer]
"OutputFile"="C:\\Out\\\"x\".pdf"
@="d"
"Count"=dword:0000002a
"Root"=hex(2):25,00,55,00,25,00,00,00
"L"=hex(7):61,00,00,00,62,00,00,00,00,00
"Q"=hex(b):01,00,00,00,00,00,00,00
"B"=hex:01,ff
"Two lines"=hex(1):61,00,0a,00,62,00,00,00
"Long"=hex:11,11,11,11,11,11,11,11,11,11,11,11,11,11,11,11,11,11,11,11,11,11,\
  11,11,11,11,11,11,11,11

)"));
}

TEST(RegistryFileTest, AnExportFromWindowsIsReadAsHiveFileAndByImport) {
    {
        // Saved by hand as the user's hive file.
        pendrel::test::TempFolder folder;
        folder.write("HKCU.reg", asWindowsExport(kIdentityExport));
        Registry registry(folder.path());
        expectIdentity(registry);
        EXPECT_TRUE(registry.takeWarnings().empty());
        // The next change rewrites it as UTF-8 text with everything still there.
        ASSERT_EQ(registry.setString(HKEY_CURRENT_USER, "Touched", "yes"), ERROR_SUCCESS);
        EXPECT_TRUE(readFile(folder.file("HKCU.reg")).startsWith("Windows Registry Editor"));
        Registry again(folder.path());
        expectIdentity(again);
    }
    {
        // Merged with an import.
        pendrel::test::TempFolder folder;
        const QString exported =
            folder.write("export/identity.reg", asWindowsExport(kIdentityExport));
        Registry registry(folder.path() + "/registry");
        QString error;
        ASSERT_EQ(registry.importFile(exported, &error), ERROR_SUCCESS) << error.toStdString();
        expectIdentity(registry);
    }
}

TEST(RegistryFileTest, AnOldSingleByteExportIsReadInWindows1252) {
    pendrel::test::TempFolder folder;
    Registry registry(folder.path());
    ASSERT_EQ(registry.importText("REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\Old]\r\n"
                                  "\"Name\"=\"Gr\xFC\xDF"
                                  "e\"\r\n"
                                  "\"Expand\"=hex(2):25,55,25,5c,fc,00\r\n"),
              ERROR_SUCCESS);
    RegistryValue value;
    ASSERT_EQ(registry.readValue(HKEY_CURRENT_USER, "Software\\Old", "Name", &value),
              ERROR_SUCCESS);
    EXPECT_EQ(value.toText(), "Grüße");
    ASSERT_EQ(registry.readValue(HKEY_CURRENT_USER, "Software\\Old", "Expand", &value),
              ERROR_SUCCESS);
    EXPECT_EQ(value.type, REG_EXPAND_SZ);
    EXPECT_EQ(value.toText(), "%U%\\ü");
}

TEST(RegistryFileTest, AnImportMergesAndDeletesOrChangesNothingWhenItCannotBeRead) {
    pendrel::test::TempFolder folder;
    Registry registry(folder.path());
    HKEY keep = 0;
    HKEY gone = 0;
    registry.createKey(HKEY_CURRENT_USER, "Software\\Keep", &keep);
    registry.createKey(HKEY_CURRENT_USER, "Software\\Gone\\Sub", &gone);
    registry.setString(keep, "a", "1");
    registry.setString(keep, "b", "2");

    QString error;
    EXPECT_EQ(registry.importText("Windows Registry Editor Version 5.00\n\n"
                                  "[HKEY_CURRENT_USER\\Software\\Keep]\n"
                                  "\"c\"=\"3\"\n"
                                  "\"d\"=dword:zz\n",
                                  &error),
              ERROR_INVALID_PARAMETER);
    EXPECT_TRUE(error.startsWith("line 5:")) << error.toStdString();
    RegistryValue value;
    EXPECT_EQ(registry.queryValue(keep, "c", &value), ERROR_FILE_NOT_FOUND);

    ASSERT_EQ(registry.importText("Windows Registry Editor Version 5.00\n\n"
                                  "[-HKEY_CURRENT_USER\\Software\\Gone]\n\n"
                                  "[HKEY_CURRENT_USER\\Software\\Keep]\n"
                                  "\"b\"=-\n"
                                  "\"c\"=\"3\"\n\n"
                                  "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Imported]\n"
                                  "@=\"yes\"\n",
                                  &error),
              ERROR_SUCCESS)
        << error.toStdString();
    HKEY key = 0;
    EXPECT_EQ(registry.openKey(HKEY_CURRENT_USER, "Software\\Gone", &key), ERROR_FILE_NOT_FOUND);
    QStringList names;
    for (DWORD i = 0; registry.valueAt(keep, i, &value) == ERROR_SUCCESS; ++i)
        names << value.name + "=" + *value.toText();
    EXPECT_EQ(names, (QStringList{"a=1", "c=3"}));
    ASSERT_EQ(registry.readValue(HKEY_LOCAL_MACHINE, "SOFTWARE\\Imported", "", &value),
              ERROR_SUCCESS);
    ASSERT_EQ(registry.readValue(HKEY_LOCAL_MACHINE, "SOFTWARE\\Clients\\Mail", "", &value),
              ERROR_SUCCESS); // the installation's entry is not lost by the import
    EXPECT_EQ(value.toText(), "Microsoft Outlook");

    EXPECT_EQ(registry.importText("Windows Registry Editor Version 5.00\n\n"
                                  "[HKEY_DYN_DATA\\X]\n",
                                  &error),
              ERROR_ACCESS_DENIED);
}

TEST(RegistryFileTest, MalformedTextIsRefusedWithTheLineThatIsWrong) {
    const QByteArray head = "Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\A]\n";
    const std::vector<std::pair<QByteArray, QString>> cases = {
        {"REGEDIT5\n[HKEY_CURRENT_USER\\A]\n", "line 1:"},
        {head + "\"x\"=\"not closed\n", "line 4:"},
        {head + "\"x\"=\"closed\" and more\n", "line 4:"},
        {head + "\"x\"=dword:123456789\n", "line 4:"},
        {head + "\"x\"=hex:01,2g\n", "line 4:"},
        {head + "\"x\"=hex(zz):01\n", "line 4:"},
        {head + "\"x\" \"y\"\n", "line 4:"},
        {head + "\"x\"=hex:01,\\", "line 4:"}, // the data goes on past the end
        {head + "just words\n", "line 4:"},
        {head + "[HKEY_NOWHERE\\A]\n", "line 4:"},
        {head + "[HKEY_CURRENT_USER\\A\\\\B]\n", "line 4:"},
        {head + "[HKEY_CURRENT_USER\\A\n", "line 4:"},
        {head + "[-HKEY_CURRENT_USER]\n", "line 4:"},
        {"Windows Registry Editor Version 5.00\n\n\"x\"=\"y\"\n", "line 3:"},
        {"Windows Registry Editor Version 5.00\n\n[-HKEY_CURRENT_USER\\A]\n\"x\"=\"y\"\n",
         "line 4:"},
        {head + "\"x\"=\"\xC3\x28\"\n", "not UTF-8"}, // invalid UTF-8 in a UTF-8 file
    };
    for (const auto& [text, where] : cases) {
        const RegistryFileContents contents = parseRegistryFile(text);
        EXPECT_FALSE(contents.ok) << text.toStdString();
        EXPECT_TRUE(contents.error.contains(where))
            << text.toStdString() << " -> " << contents.error.toStdString();
    }
    EXPECT_TRUE(parseRegistryFile("").ok);
    EXPECT_TRUE(parseRegistryFile(" \r\n\r\n").ok);
}

TEST(RegistryFileTest, LinesThatCannotBeReadAreWrittenBackWhereTheyKeepTheirMeaning) {
    const QByteArray text = "REGEDIT5\n"            // not the first line it must be
                            "\"early\"=\"value\"\n" // before the first key
                            "[HKEY_CURRENT_USER\\Gone]\n"
                            "\"ok\"=\"1\"\n"
                            "\"bad\"=hex:zz\n"
                            "[HKEY_CURRENT_USER\\Stays]\n"
                            "\"x\"=hex:01,\\\n"
                            "  0g\n"              // the data goes wrong here
                            "\"z\"=\"caf\xE9\"\n" // not UTF-8: kept as its bytes
                            "[-HKEY_CURRENT_USER\\Removed]\n\n"
                            "\"y\"=\"2\"\n" // unclear: all of it stays
                            "[HKEY_LOCAL_MACHINE\\Other]\n"
                            "\"m\"=\"n\"\n";
    const auto keptTexts = [](const RegistryFileContents& contents) {
        QList<QByteArray> texts;
        for (const RegistryKeptLines& lines : contents.kept)
            texts << lines.text;
        std::sort(texts.begin(), texts.end());
        return texts;
    };
    const RegistryFileContents first = parseRegistryFile(text, HKEY_CURRENT_USER);
    EXPECT_FALSE(first.ok);
    ASSERT_EQ(first.kept.size(), 7u);
    EXPECT_EQ(first.kept[0].line, 1);
    EXPECT_EQ(first.kept[3].text, "\"x\"=hex:01,\\\n  0g\n");
    EXPECT_EQ(first.kept[5].text, "[-HKEY_CURRENT_USER\\Removed]\n\n\"y\"=\"2\"\n");

    RegistryKey hive("HKEY_CURRENT_USER");
    for (const RegistryFileKey& key : first.keys) {
        EXPECT_FALSE(key.remove); // the unclear deletion does not happen
        applyRegistryFileKey(hive, key);
    }
    hive.removeSubKey("Gone"); // deleted since, with the line that was wrong in it
    const QByteArray written = formatRegistryFile(HKEY_CURRENT_USER, hive, first.kept);
    EXPECT_TRUE(written.startsWith("Windows Registry Editor Version 5.00\n\nREGEDIT5\n"
                                   "\"early\"=\"value\"\n\n[HKEY_CURRENT_USER]\n"))
        << written.toStdString();
    EXPECT_TRUE(written.contains("[HKEY_CURRENT_USER\\Stays]\n\"x\"=hex:01,\\\n  0g\n"
                                 "\"z\"=\"caf\xE9\"\n"))
        << written.toStdString();
    EXPECT_TRUE(written.contains("\n\n[HKEY_CURRENT_USER\\Gone]\n\"bad\"=hex:zz\n\n"))
        << written.toStdString();

    // Read again, the same lines are kept and nothing else; from then on a write
    // gives the same text.
    const RegistryFileContents second = parseRegistryFile(written, HKEY_CURRENT_USER);
    EXPECT_EQ(keptTexts(second), keptTexts(first));
    RegistryKey reread("HKEY_CURRENT_USER");
    for (const RegistryFileKey& key : second.keys)
        applyRegistryFileKey(reread, key);
    ASSERT_NE(reread.find({"Stays"}), nullptr);
    EXPECT_EQ(reread.find({"Stays"})->valueCount(), 0u);
    const QByteArray settled = formatRegistryFile(HKEY_CURRENT_USER, reread, second.kept);
    const RegistryFileContents third = parseRegistryFile(settled, HKEY_CURRENT_USER);
    RegistryKey again("HKEY_CURRENT_USER");
    for (const RegistryFileKey& key : third.keys)
        applyRegistryFileKey(again, key);
    EXPECT_EQ(formatRegistryFile(HKEY_CURRENT_USER, again, third.kept), settled);
}

TEST(RegistryFileTest, AFileOfNothingButBytesIsKeptByteForByte) {
    QByteArray noise;
    for (int i = 0; i < 4000; ++i) {
        const char byte = static_cast<char>((i * 7919 + i / 13) % 256);
        noise.append(byte);
    }
    const RegistryFileContents contents = parseRegistryFile(noise, HKEY_CURRENT_USER);
    EXPECT_TRUE(contents.keys.empty());
    const QByteArray written =
        formatRegistryFile(HKEY_CURRENT_USER, RegistryKey("HKEY_CURRENT_USER"), contents.kept);
    for (QByteArray line : noise.split('\n')) {
        if (line.endsWith('\r'))
            line.chop(1);
        EXPECT_TRUE(written.contains(line));
    }
}
