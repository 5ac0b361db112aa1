#pragma once
// Reading the registry by a textual key path such as "HKEY_CURRENT_USER\Identities":
// a root key name, "\", and the path of a subkey below it. Read-only: nothing is
// ever created, written or deleted.
#include "core/KeyedCollection.h"
#include "platform/Registry.h"
#include "platform/UserInterface.h"

namespace pendrel::express {

class RegStuff {
public:
    RegStuff(platform::Registry& registry, platform::UserInterface& ui)
        : registry_(registry), ui_(ui) {}

    // The names of the key's direct subkeys, in enumeration order, each filed
    // under its own name. Empty when the path is malformed (reported), names no
    // known root, or the key cannot be opened. A failure of the enumeration
    // itself is raised.
    core::KeyedCollection EnumSubKeys(const QString& keyPath);

    // The key's values, in enumeration order, each filed under its name: text for
    // REG_SZ and REG_EXPAND_SZ (unexpanded), one character per byte for
    // REG_BINARY, a 32-bit signed number for REG_DWORD, the raw bytes otherwise.
    // Empty in the same cases; a failure midway keeps the values read so far.
    core::KeyedCollection EnumKeyValues(const QString& keyPath);

    // Checks the path and splits it: true with the root key (0 for a root name
    // not known) and the path replaced by its subkey path; false, after the
    // "Incorrect Format:" box, for a malformed path.
    bool ParseKeyPath(QString& keyPath, platform::HKEY& root);

    // The root key of that exact name (compared with letter case), or 0.
    static platform::HKEY RootKeyFromName(const QString& name);

private:
    // Opens the key behind a path for reading; 0 when it cannot.
    platform::HKEY openForReading(const QString& keyPath);

    platform::Registry& registry_;
    platform::UserInterface& ui_;
};

// The item a value's data becomes in a value list.
QVariant registryValueItem(platform::DWORD type, const QByteArray& data);

} // namespace pendrel::express
