#pragma once
// The text of a registry export, the form in which the hives are kept on disk and
// in which keys come from Windows machines.
//
// Writing gives "Windows Registry Editor Version 5.00" text in UTF-8, one section
// per key ("[HKEY_CURRENT_USER\Software\X]", parents before children), its values
// in their order: "Name"="text" (with "\\" and "\"" escaped), @= for the default
// value, dword:0000002a, hex:.. for binary data, and hex(2):, hex(7):, hex(b):,
// hex(N): for the other types, texts in those as UTF-16LE bytes as Windows writes
// them. Long hex data is wrapped with a trailing "\".
//
// Reading also takes what Windows writes: UTF-16LE with a byte order mark (and
// UTF-8 with one), CRLF line ends, hex data continued over lines with a trailing
// "\", comment lines starting with ";", "[-key]" (delete a key with everything
// below it) and "Name"=- (delete a value), and the older "REGEDIT4" text in the
// Windows-1252 code page, whose texts in hex data are single-byte.
//
// A line that cannot be read takes no effect and is kept as it was, so that
// writing the hive again loses nothing a user typed: a value line that is wrong
// stays in its key's section, a section whose key line is wrong stays whole,
// with every line below it, and lines before the first key stay before it.
// Comment lines are kept the same way, without a reason: they are not wrong.
#include "platform/RegistryTree.h"

#include <QByteArray>
#include <QString>
#include <optional>
#include <utility>
#include <vector>

namespace pendrel::platform {

// One key section of an export text.
struct RegistryFileKey {
    HKEY root = 0;
    QStringList names; // the key's path below the root
    bool remove = false;
    int line = 0;
    // Values in the order written; a value without data is to be deleted.
    std::vector<std::pair<QString, std::optional<RegistryValue>>> values;
};

// Lines that could not be read, as they were in the file.
struct RegistryKeptLines {
    enum class Place {
        BeforeFirstKey, // above every section
        InKey,          // among the values of a section that was read: root, names
        OwnSection,     // a whole section, starting with its key line
    };
    Place place = Place::OwnSection;
    HKEY root = 0;
    QStringList names;
    int line = 0;    // the line that is wrong
    QString reason;  // why it is wrong; "" for a comment line, which is not
    QByteArray text; // the lines, each ending in "\n" (UTF-8 unless they were not)

    bool isComment() const { return reason.isEmpty(); }
};

struct RegistryFileContents {
    // Every line was read (comments are kept, but they are not wrong).
    bool ok = false;
    // Where and why the first line could not be read, e.g. "line 7: ..."; "" when ok.
    QString error;
    // The sections that were read, with the values that were read.
    std::vector<RegistryFileKey> keys;
    // What was not read, and the comment lines, in the order of the file.
    std::vector<RegistryKeptLines> kept;
};

// Reads every line that can be read. With a root key given, the sections of
// other root keys are kept unread as well.
RegistryFileContents parseRegistryFile(const QByteArray& bytes, HKEY root = 0);

// The export text of one hive: the root key and every key below it, and the
// kept lines, each group where it stood: in its key's section while that key
// exists, otherwise at the end under its key line (a comment of a key that is
// gone goes to the end without one, so that it brings no key back).
QByteArray formatRegistryFile(HKEY root, const RegistryKey& hive,
                              const std::vector<RegistryKeptLines>& kept = {});

// Applies one section to the hive of its root: creates the key (and its parents)
// and sets or deletes its values, or deletes the key.
void applyRegistryFileKey(RegistryKey& hive, const RegistryFileKey& key);

// "HKEY_CURRENT_USER" for HKEY_CURRENT_USER and so on; "" for no root key.
QString registryRootName(HKEY root);
// The root key of a full root name in any letter case ("hkey_current_user"); 0
// for any other text.
HKEY registryRootFromName(const QString& name);

} // namespace pendrel::platform
