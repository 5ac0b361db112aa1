#pragma once
// The registry: keys and typed values under the root keys, kept in files.
//
// Each writable root key is one hive file in the registry folder, by default
// $XDG_DATA_HOME/Tarnwick/Pendrel/registry (see defaultFolder()):
//
//   HKEY_CURRENT_USER     HKCU.reg  the current user's keys
//   HKEY_LOCAL_MACHINE    HKLM.reg  this installation's machine keys; without a
//                                   file it holds what the installation provides:
//                                   SOFTWARE\Clients\Mail = "Microsoft Outlook"
//   HKEY_CLASSES_ROOT     HKCR.reg  kept on its own, not merged from HKCU/HKLM
//   HKEY_USERS            HKU.reg   kept on its own
//   HKEY_CURRENT_CONFIG   HKCC.reg  kept on its own
//   HKEY_PERFORMANCE_DATA, HKEY_DYN_DATA: always empty; writing is refused (5).
//
// The files are registry export texts (RegistryFile.h) and are changed only by
// atomic replacement under a lock (RegistryHive.h), so several Registry objects,
// in this process or in others, share them safely; each sees the others' commits
// at its next call. A key exported from Windows can be merged with importFile(),
// or pasted by hand into the hive file of its root key (a hive file holds keys of
// its own root only; lines that do not parse take no effect and are kept in the
// file as they are, see takeWarnings()).
//
// The operations follow the advapi32 registry functions: the same result codes
// (RegistryTypes.h), handles with access rights, key and value names that ignore
// letter case, subkeys enumerated in case-insensitive name order and values in
// the order in which they were first set. The Reg* members take the arguments of
// the Windows functions for code written against them; the other members are the
// same operations in a plainer form. Names, and texts in value data, are UTF-8 in
// the byte-oriented forms.
//
// A Registry may be used from several threads; its handles belong to it alone.
#include "platform/RegistryTree.h"
#include "platform/RegistryTypes.h"

#include <QByteArray>
#include <QString>
#include <array>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace pendrel::platform {

class RegistryHive;

class Registry {
public:
    // The current user's registry, in defaultFolder().
    Registry();
    // The registry kept in that folder; the folder is created by the first change.
    explicit Registry(QString folder);
    ~Registry();
    Registry(const Registry&) = delete;
    Registry& operator=(const Registry&) = delete;

    // $XDG_DATA_HOME/Tarnwick/Pendrel/registry ($HOME/.local/share/... when unset).
    static QString defaultFolder();
    const QString& folder() const { return folder_; }
    // The hive file of a root key; "" for a root key without one.
    QString hiveFile(HKEY root) const;

    // Keys. A create makes the missing keys of the path; the disposition tells
    // whether the last one was new (REG_CREATED_NEW_KEY) or there already
    // (REG_OPENED_EXISTING_KEY). A missing key does not open: ERROR_FILE_NOT_FOUND.
    LSTATUS createKey(HKEY parent, const QString& subKey, HKEY* result,
                      DWORD access = KEY_ALL_ACCESS, DWORD* disposition = nullptr);
    LSTATUS openKey(HKEY parent, const QString& subKey, HKEY* result, DWORD access = KEY_READ);
    LSTATUS closeKey(HKEY key);
    // Deletes a key that has no subkeys (ERROR_ACCESS_DENIED when it has some).
    LSTATUS deleteKey(HKEY parent, const QString& subKey);
    // The name of the subkey at that position of the enumeration order;
    // ERROR_NO_MORE_ITEMS past the last.
    LSTATUS subKeyName(HKEY key, DWORD index, QString* name);

    // Values. "" names the key's default value. Text data is stored as UTF-8 with
    // its zero byte(s); bytes given in another form are read as described for
    // RegSetValueEx below.
    LSTATUS setValue(HKEY key, const RegistryValue& value);
    LSTATUS setString(HKEY key, const QString& name, const QString& text);
    LSTATUS setExpandString(HKEY key, const QString& name, const QString& text);
    LSTATUS setStringList(HKEY key, const QString& name, const QStringList& texts);
    LSTATUS setDword(HKEY key, const QString& name, quint32 number);
    LSTATUS setQword(HKEY key, const QString& name, quint64 number);
    LSTATUS setBinary(HKEY key, const QString& name, const QByteArray& bytes);
    LSTATUS queryValue(HKEY key, const QString& name, RegistryValue* value);
    // The value at that position of the order in which values were first set;
    // ERROR_NO_MORE_ITEMS past the last.
    LSTATUS valueAt(HKEY key, DWORD index, RegistryValue* value);
    LSTATUS deleteValue(HKEY key, const QString& name);
    // One value of the key at subKey below a key, without keeping a handle.
    LSTATUS readValue(HKEY key, const QString& subKey, const QString& name, RegistryValue* value);

    // Merges a registry export (such as one written by Windows' registry editor)
    // into the hives of the root keys it names, one commit per hive. Nothing is
    // merged when the text cannot be read; *error then says why.
    LSTATUS importText(const QByteArray& text, QString* error = nullptr);
    LSTATUS importFile(const QString& path, QString* error = nullptr);

    // Messages about hive files that could not be read or written, or that hold
    // lines that could not be parsed; for the caller to show. Every hive file is
    // read first, so a call at start-up tells of each. Each is handed out once.
    std::vector<QString> takeWarnings();

    // The advapi32 forms.
    //
    // RegSetValueEx stores cbData bytes of data, except for REG_SZ and
    // REG_EXPAND_SZ: those store the whole text in data up to its first zero byte,
    // even when cbData is smaller (callers that give the text's length in
    // characters, without the zero, would otherwise lose its end). Text data is
    // read as UTF-8, or as Windows-1252 where it is no valid UTF-8. A cbData
    // beyond the end of data is ERROR_INVALID_PARAMETER.
    //
    // RegQueryValueEx and RegEnumValue: with data null they report the size in
    // *cbData; with a buffer too small they report it and return ERROR_MORE_DATA.
    // Name buffers take the name in UTF-8 and a zero byte (*cchName in: the
    // buffer's size; out: the name's length); a name that does not fit is
    // ERROR_MORE_DATA. Keys have no class (an empty one is returned); the last
    // write time is that of the hive file, as a Windows file time.
    //
    // Reserved arguments, the class, the options and the security attributes of
    // a create are ignored; every key is kept (non-volatile).
    LSTATUS RegCreateKeyEx(HKEY key, const QString& subKey, DWORD reserved,
                           const QString& className, DWORD options, DWORD access,
                           const void* securityAttributes, HKEY* result, DWORD* disposition);
    LSTATUS RegOpenKeyEx(HKEY key, const QString& subKey, DWORD options, DWORD access,
                         HKEY* result);
    LSTATUS RegSetValueEx(HKEY key, const QString& valueName, DWORD reserved, DWORD type,
                          const QByteArray& data, DWORD cbData);
    LSTATUS RegQueryValueEx(HKEY key, const QString& valueName, DWORD* reserved, DWORD* type,
                            char* data, DWORD* cbData);
    LSTATUS RegEnumKeyEx(HKEY key, DWORD index, char* name, DWORD* cchName, DWORD* reserved,
                         char* className, DWORD* cchClass, qint64* lastWriteTime);
    LSTATUS RegEnumValue(HKEY key, DWORD index, char* valueName, DWORD* cchValueName,
                         DWORD* reserved, DWORD* type, char* data, DWORD* cbData);
    LSTATUS RegDeleteKey(HKEY key, const QString& subKey);
    LSTATUS RegDeleteValue(HKEY key, const QString& valueName);
    LSTATUS RegCloseKey(HKEY key);

private:
    struct OpenKey {
        std::size_t root = 0; // index of the root key
        QStringList names;    // path below the root
        DWORD access = 0;
    };

    bool target(HKEY key, OpenKey* open) const;
    LSTATUS locate(const OpenKey& open, const QStringList& more, const RegistryKey** key);
    LSTATUS edit(const OpenKey& open, DWORD right,
                 const std::function<LSTATUS(RegistryKey& key, bool* changed)>& change);
    // Reads the key behind a handle that holds the right (the caller holds the lock).
    LSTATUS inspect(HKEY key, DWORD right,
                    const std::function<LSTATUS(const RegistryKey& key)>& read);
    HKEY newHandle(std::size_t root, QStringList names, DWORD access);
    qint64 lastWriteTime(HKEY key);

    QString folder_;
    std::array<std::unique_ptr<RegistryHive>, 7> hives_; // null: an always empty root key
    RegistryKey emptyRoot_{QString()};
    std::map<HKEY, OpenKey> handles_;
    HKEY nextHandle_ = 1;
    std::recursive_mutex mutex_;
};

} // namespace pendrel::platform
