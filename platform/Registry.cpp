/*
 * Emulates the registry API over hive files, one per root key that has a file name in kHiveFiles.
 * A handle other than a root stands for an OpenKey, which is a hive index, a path of key names and
 * the access asked for; these live in handles_ until closed. Every public entry takes the
 * recursive mutex. Reads go through locate(), which refreshes the hive first. Changes go through
 * edit(), which runs a callback inside the hive's change() and reports through *changed whether
 * anything differs. The Reg* members at the end give the same operations with the argument and
 * buffer conventions of the Win32 calls.
 */
#include "platform/Registry.h"

#include "platform/RegistryFile.h"
#include "platform/RegistryHive.h"

#include <QFile>
#include <QStandardPaths>
#include <algorithm>
#include <cstring>

namespace pendrel::platform {

namespace {

using Guard = std::lock_guard<std::recursive_mutex>;

// Hive files by root key, in the order of the root keys' numbers.
constexpr std::array<const char*, 7> kHiveFiles = {"HKCR.reg", "HKCU.reg", "HKLM.reg", "HKU.reg",
                                                   nullptr,    "HKCC.reg", nullptr};

// The machine hive's index in hives_. Roots are indexed by their distance from HKEY_CLASSES_ROOT,
// as kHiveFiles is laid out.
constexpr std::size_t kMachineRoot = HKEY_LOCAL_MACHINE - HKEY_CLASSES_ROOT;

bool isRoot(HKEY key) {
    // A root without a file name in kHiveFiles still counts as a root but has no hive.
    return key >= HKEY_CLASSES_ROOT && key <= HKEY_DYN_DATA;
}

// What this installation brings to the machine hive.
void machineDefaults(RegistryKey& hive) {
    // Each obtainSubKey makes the key when missing. The value with an empty name is the key's
    // default value.
    hive.obtainSubKey(QStringLiteral("SOFTWARE"))
        .obtainSubKey(QStringLiteral("Clients"))
        .obtainSubKey(QStringLiteral("Mail"))
        .setValue(RegistryValue::text(QString(), QStringLiteral("Microsoft Outlook")));
}

// Text data in its stored form (UTF-8, zero-terminated), whatever form it came in,
// so that what is kept in memory is what the file gives back.
RegistryValue normalized(RegistryValue value) {
    // Other types keep their bytes exactly as given.
    if (value.type == REG_SZ || value.type == REG_EXPAND_SZ)
        value.data = registryTextData(registryTextFromBytes(value.data));
    else if (value.type == REG_MULTI_SZ)
        value.data = registryTextListData(registryTextListFromBytes(value.data));
    return value;
}

// Copies a name and its ending zero byte into a caller's buffer of *size bytes.
LSTATUS copyName(const QString& name, char* buffer, DWORD* size) {
    const QByteArray bytes = name.toUtf8();
    // The buffer must hold the name plus its zero byte; on success *size is the length without it.
    // For example, "Run" needs *size of at least 4 and leaves 3. When the buffer is too small,
    // *size is left as it was.
    if (static_cast<DWORD>(bytes.size()) + 1 > *size)
        return ERROR_MORE_DATA;
    std::memcpy(buffer, bytes.constData(), static_cast<std::size_t>(bytes.size()));
    buffer[bytes.size()] = '\0';
    *size = static_cast<DWORD>(bytes.size());
    return ERROR_SUCCESS;
}

// Copies value data into a caller's buffer (or only reports its size).
LSTATUS copyData(const QByteArray& bytes, char* data, DWORD* cbData) {
    const auto size = static_cast<DWORD>(bytes.size());
    // With a null buffer only the size is reported. A buffer that is too small gets nothing
    // copied, and *cbData is set to the size needed.
    if (data && *cbData < size) {
        *cbData = size;
        return ERROR_MORE_DATA;
    }
    if (data)
        std::memcpy(data, bytes.constData(), size);
    if (cbData)
        *cbData = size;
    return ERROR_SUCCESS;
}

} // namespace

Registry::Registry() : Registry(defaultFolder()) {}

Registry::Registry(QString folder) : folder_(std::move(folder)) {
    for (std::size_t i = 0; i < hives_.size(); ++i) {
        // Roots without a file keep a null entry in hives_, which every lookup below checks.
        if (!kHiveFiles[i])
            continue;
        hives_[i] = std::make_unique<RegistryHive>(
            folder_, QLatin1String(kHiveFiles[i]), static_cast<HKEY>(HKEY_CLASSES_ROOT + i),
            i == kMachineRoot ? RegistryHive::Defaults(machineDefaults) : RegistryHive::Defaults());
    }
}

Registry::~Registry() = default;

QString Registry::defaultFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/Tarnwick/Pendrel/registry");
}

QString Registry::hiveFile(HKEY root) const {
    // An empty path means the key is not a root, or is a root without a hive.
    if (!isRoot(root) || !hives_[root - HKEY_CLASSES_ROOT])
        return {};
    return hives_[root - HKEY_CLASSES_ROOT]->filePath();
}

bool Registry::target(HKEY key, OpenKey* open) const {
    // A root is always open with full access and an empty path. Any other handle must still be in
    // handles_.
    if (isRoot(key)) {
        *open = OpenKey{key - HKEY_CLASSES_ROOT, {}, KEY_ALL_ACCESS};
        return true;
    }
    const auto it = handles_.find(key);
    if (it == handles_.end())
        return false;
    *open = it->second;
    return true;
}

LSTATUS Registry::locate(const OpenKey& open, const QStringList& more, const RegistryKey** key) {
    // A root without a hive reads as emptyRoot_, so nothing below it is found.
    const RegistryKey* base = &emptyRoot_;
    if (RegistryHive* hive = hives_[open.root].get()) {
        // A hive whose file cannot be read gives ERROR_REGISTRY_IO_FAILED. A handle whose own key
        // has vanished since it was opened gives ERROR_KEY_DELETED, and a missing path below it
        // gives ERROR_FILE_NOT_FOUND.
        if (!hive->refresh())
            return ERROR_REGISTRY_IO_FAILED;
        base = hive->contents().find(open.names);
        if (!base)
            return ERROR_KEY_DELETED;
    }
    *key = base->find(more);
    return *key ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND;
}

LSTATUS Registry::edit(const OpenKey& open, DWORD right,
                       const std::function<LSTATUS(RegistryKey& key, bool* changed)>& change) {
    // Every bit of right must be in the handle's access, so a right of 0 always passes. A root
    // without a hive cannot be changed at all.
    if ((open.access & right) != right)
        return ERROR_ACCESS_DENIED;
    RegistryHive* hive = hives_[open.root].get();
    if (!hive)
        return ERROR_ACCESS_DENIED;
    return hive->change([&](RegistryKey& contents, bool* changed) {
        RegistryKey* key = contents.find(open.names);
        return key ? change(*key, changed) : ERROR_KEY_DELETED;
    });
}

HKEY Registry::newHandle(std::size_t root, QStringList names, DWORD access) {
    // nextHandle_ only grows, so a closed handle's number is never handed out again.
    const HKEY handle = nextHandle_++;
    handles_[handle] = OpenKey{root, std::move(names), access};
    return handle;
}

qint64 Registry::lastWriteTime(HKEY key) {
    Guard guard(mutex_);
    OpenKey open;
    // The time belongs to the hive as a whole, so every key of one hive reports the same value. An
    // unknown handle or a root without a hive gives 0.
    if (!target(key, &open) || !hives_[open.root])
        return 0;
    return hives_[open.root]->lastWriteTime();
}

LSTATUS Registry::createKey(HKEY parent, const QString& subKey, HKEY* result, DWORD access,
                            DWORD* disposition) {
    Guard guard(mutex_);
    if (!result)
        return ERROR_INVALID_PARAMETER;
    *result = 0;
    OpenKey open;
    if (!target(parent, &open))
        return ERROR_INVALID_HANDLE;
    QStringList names;
    if (const LSTATUS status = splitRegistryPath(subKey, &names))
        return status;
    // The depth counts from the root: the handle's own path plus the new names.
    if (open.names.size() + names.size() > kMaxRegistryKeyDepth)
        return ERROR_INVALID_PARAMETER;

    bool created = false;
    const RegistryKey* existing = nullptr;
    // An existing key is opened without needing KEY_CREATE_SUB_KEY; only making missing keys needs
    // that right. Errors other than "not found" (unreadable file, deleted key) are returned as
    // they are.
    const LSTATUS found = locate(open, names, &existing);
    if (found == ERROR_FILE_NOT_FOUND) {
        if (const LSTATUS status =
                edit(open, KEY_CREATE_SUB_KEY, [&](RegistryKey& key, bool* changed) {
                    RegistryKey* at = &key;
                    for (const QString& name : names)
                        at = &at->obtainSubKey(name, &created);
                    *changed = created;
                    return ERROR_SUCCESS;
                }))
            return status;
    } else if (found != ERROR_SUCCESS) {
        return found;
    }
    *result = newHandle(open.root, open.names + names, access);
    if (disposition)
        *disposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
    return ERROR_SUCCESS;
}

LSTATUS Registry::openKey(HKEY parent, const QString& subKey, HKEY* result, DWORD access) {
    Guard guard(mutex_);
    if (!result)
        return ERROR_INVALID_PARAMETER;
    *result = 0;
    OpenKey open;
    if (!target(parent, &open))
        return ERROR_INVALID_HANDLE;
    QStringList names;
    if (const LSTATUS status = splitRegistryPath(subKey, &names))
        return status;
    const RegistryKey* key = nullptr;
    if (const LSTATUS status = locate(open, names, &key))
        return status;
    *result = newHandle(open.root, open.names + names, access);
    return ERROR_SUCCESS;
}

LSTATUS Registry::closeKey(HKEY key) {
    Guard guard(mutex_);
    // Closing a root always succeeds. Closing a handle twice fails the second time with
    // ERROR_INVALID_HANDLE.
    if (isRoot(key))
        return ERROR_SUCCESS;
    return handles_.erase(key) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}

LSTATUS Registry::deleteKey(HKEY parent, const QString& subKey) {
    Guard guard(mutex_);
    OpenKey open;
    if (!target(parent, &open))
        return ERROR_INVALID_HANDLE;
    QStringList names;
    if (const LSTATUS status = splitRegistryPath(subKey, &names))
        return status;
    // An empty path would name the handle's own key, so it is refused rather than deleted.
    if (names.isEmpty())
        return ERROR_INVALID_PARAMETER;
    // Deleting needs no right on the parent's handle.
    return edit(open, 0, [&](RegistryKey& key, bool* changed) {
        QStringList parentNames = names;
        const QString last = parentNames.takeLast();
        RegistryKey* above = key.find(parentNames);
        const RegistryKey* doomed = above ? above->findSubKey(last) : nullptr;
        if (!doomed)
            return ERROR_FILE_NOT_FOUND;
        // A key that still has subkeys is kept; values alone do not block the delete.
        if (doomed->subKeyCount() > 0)
            return ERROR_ACCESS_DENIED;
        *changed = above->removeSubKey(last);
        return ERROR_SUCCESS;
    });
}

LSTATUS Registry::inspect(HKEY key, DWORD right,
                          const std::function<LSTATUS(const RegistryKey& key)>& read) {
    OpenKey open;
    if (!target(key, &open))
        return ERROR_INVALID_HANDLE;
    // Unlike edit(), one bit of right is enough here. inspect() takes no lock itself, so its
    // callers hold the mutex.
    if (!(open.access & right))
        return ERROR_ACCESS_DENIED;
    const RegistryKey* found = nullptr;
    if (const LSTATUS status = locate(open, {}, &found))
        return status;
    return read(*found);
}

LSTATUS Registry::subKeyName(HKEY key, DWORD index, QString* name) {
    Guard guard(mutex_);
    return inspect(key, KEY_ENUMERATE_SUB_KEYS, [&](const RegistryKey& found) {
        // An index past the last subkey gives ERROR_NO_MORE_ITEMS, which ends an enumeration.
        if (index >= found.subKeyCount())
            return ERROR_NO_MORE_ITEMS;
        *name = found.subKeyAt(index).name();
        return ERROR_SUCCESS;
    });
}

LSTATUS Registry::setValue(HKEY key, const RegistryValue& given) {
    Guard guard(mutex_);
    // Normalizing first means that the same text given in another form compares equal below and
    // does not count as a change.
    const RegistryValue value = normalized(given);
    OpenKey open;
    if (!target(key, &open))
        return ERROR_INVALID_HANDLE;
    if (!isValidRegistryValueName(value.name))
        return ERROR_INVALID_PARAMETER;
    return edit(open, KEY_SET_VALUE, [&](RegistryKey& at, bool* changed) {
        const RegistryValue* old = at.findValue(value.name);
        // An identical value leaves *changed false, so the hive sees no change.
        if (!old || old->type != value.type || old->data != value.data) {
            at.setValue(value);
            *changed = true;
        }
        return ERROR_SUCCESS;
    });
}

LSTATUS Registry::setString(HKEY key, const QString& name, const QString& text) {
    return setValue(key, RegistryValue::text(name, text));
}

LSTATUS Registry::setExpandString(HKEY key, const QString& name, const QString& text) {
    return setValue(key, RegistryValue::text(name, text, REG_EXPAND_SZ));
}

LSTATUS Registry::setStringList(HKEY key, const QString& name, const QStringList& texts) {
    return setValue(key, RegistryValue::textList(name, texts));
}

LSTATUS Registry::setDword(HKEY key, const QString& name, quint32 number) {
    return setValue(key, RegistryValue::dword(name, number));
}

LSTATUS Registry::setQword(HKEY key, const QString& name, quint64 number) {
    return setValue(key, RegistryValue::qword(name, number));
}

LSTATUS Registry::setBinary(HKEY key, const QString& name, const QByteArray& bytes) {
    return setValue(key, RegistryValue::binary(name, bytes));
}

LSTATUS Registry::queryValue(HKEY key, const QString& name, RegistryValue* value) {
    Guard guard(mutex_);
    return inspect(key, KEY_QUERY_VALUE, [&](const RegistryKey& found) {
        const RegistryValue* stored = found.findValue(name);
        if (!stored)
            return ERROR_FILE_NOT_FOUND;
        *value = *stored;
        return ERROR_SUCCESS;
    });
}

LSTATUS Registry::valueAt(HKEY key, DWORD index, RegistryValue* value) {
    Guard guard(mutex_);
    return inspect(key, KEY_QUERY_VALUE, [&](const RegistryKey& found) {
        if (index >= found.valueCount())
            return ERROR_NO_MORE_ITEMS;
        *value = found.valueAt(index);
        return ERROR_SUCCESS;
    });
}

LSTATUS Registry::deleteValue(HKEY key, const QString& name) {
    Guard guard(mutex_);
    OpenKey open;
    if (!target(key, &open))
        return ERROR_INVALID_HANDLE;
    return edit(open, KEY_SET_VALUE, [&](RegistryKey& at, bool* changed) {
        *changed = at.removeValue(name);
        // Removing a value that is not there gives ERROR_FILE_NOT_FOUND.
        return *changed ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND;
    });
}

LSTATUS Registry::readValue(HKEY key, const QString& subKey, const QString& name,
                            RegistryValue* value) {
    Guard guard(mutex_);
    OpenKey open;
    if (!target(key, &open))
        return ERROR_INVALID_HANDLE;
    QStringList names;
    if (const LSTATUS status = splitRegistryPath(subKey, &names))
        return status;
    const RegistryKey* found = nullptr;
    if (const LSTATUS status = locate(open, names, &found))
        return status;
    const RegistryValue* stored = found->findValue(name);
    if (!stored)
        return ERROR_FILE_NOT_FOUND;
    *value = *stored;
    return ERROR_SUCCESS;
}

LSTATUS Registry::importText(const QByteArray& text, QString* error) {
    Guard guard(mutex_);
    const RegistryFileContents contents = parseRegistryFile(text);
    if (!contents.ok) {
        if (error)
            *error = contents.error;
        return ERROR_INVALID_PARAMETER;
    }
    // Every key of the file is checked before any hive is touched, so one key for a root without a
    // hive writes nothing.
    for (const RegistryFileKey& key : contents.keys) {
        if (!hives_[key.root - HKEY_CLASSES_ROOT]) {
            if (error)
                *error = QStringLiteral("line %1: %2 cannot be written")
                             .arg(key.line)
                             .arg(registryRootName(key.root));
            return ERROR_ACCESS_DENIED;
        }
    }
    for (const auto& hive : hives_) {
        // The lambda reads hive only when it is called, which happens after the null check below.
        const auto named = [&](const RegistryFileKey& key) { return key.root == hive->root(); };
        if (!hive || std::none_of(contents.keys.begin(), contents.keys.end(), named))
            continue;
        // Each hive gets one change that applies its keys in file order. Hives are changed one
        // after another, and a failure returns at that hive.
        const LSTATUS status = hive->change([&](RegistryKey& contentsOfHive, bool* changed) {
            for (const RegistryFileKey& key : contents.keys)
                if (named(key))
                    applyRegistryFileKey(contentsOfHive, key);
            *changed = true;
            return ERROR_SUCCESS;
        });
        if (status != ERROR_SUCCESS) {
            if (error)
                *error = QStringLiteral("%1 could not be written").arg(hive->filePath());
            return status;
        }
    }
    return ERROR_SUCCESS;
}

LSTATUS Registry::importFile(const QString& path, QString* error) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = file.errorString();
        // Any failure to open the file is reported as ERROR_FILE_NOT_FOUND, with Qt's reason in
        // *error.
        return ERROR_FILE_NOT_FOUND;
    }
    return importText(file.readAll(), error);
}

std::vector<QString> Registry::takeWarnings() {
    Guard guard(mutex_);
    std::vector<QString> warnings;
    for (const auto& hive : hives_) {
        if (!hive)
            continue;
        // Refreshing first lets a hive whose file has not been read yet add its warnings.
        hive->refresh(); // a file not read so far has its say too
        for (QString& warning : hive->takeWarnings())
            warnings.push_back(std::move(warning));
    }
    return warnings;
}

LSTATUS Registry::RegCreateKeyEx(HKEY key, const QString& subKey, DWORD /*reserved*/,
                                 const QString& /*className*/, DWORD /*options*/, DWORD access,
                                 const void* /*securityAttributes*/, HKEY* result,
                                 DWORD* disposition) {
    // The reserved, class, options and security arguments are accepted and ignored.
    return createKey(key, subKey, result, access, disposition);
}

LSTATUS Registry::RegOpenKeyEx(HKEY key, const QString& subKey, DWORD /*options*/, DWORD access,
                               HKEY* result) {
    return openKey(key, subKey, result, access);
}

LSTATUS Registry::RegSetValueEx(HKEY key, const QString& valueName, DWORD /*reserved*/, DWORD type,
                                const QByteArray& data, DWORD cbData) {
    // For example, 8 bytes of REG_BINARY data with cbData 4 store only the first 4 bytes.
    if (cbData > static_cast<DWORD>(data.size()))
        return ERROR_INVALID_PARAMETER;
    // The whole text of REG_SZ and REG_EXPAND_SZ, whatever cbData says: see the header.
    const bool text = type == REG_SZ || type == REG_EXPAND_SZ;
    return setValue(key, RegistryValue{valueName, type, text ? data : data.left(cbData)});
}

LSTATUS Registry::RegQueryValueEx(HKEY key, const QString& valueName, DWORD* /*reserved*/,
                                  DWORD* type, char* data, DWORD* cbData) {
    // With both data and cbData null, only the value's existence and type are reported.
    if (data && !cbData)
        return ERROR_INVALID_PARAMETER;
    RegistryValue value;
    if (const LSTATUS status = queryValue(key, valueName, &value))
        return status;
    if (type)
        *type = value.type;
    return copyData(value.data, data, cbData);
}

LSTATUS Registry::RegEnumKeyEx(HKEY key, DWORD index, char* name, DWORD* cchName,
                               DWORD* /*reserved*/, char* className, DWORD* cchClass,
                               qint64* lastWriteTime) {
    if (!name || !cchName)
        return ERROR_INVALID_PARAMETER;
    QString subKey;
    if (const LSTATUS status = subKeyName(key, index, &subKey))
        return status;
    if (const LSTATUS status = copyName(subKey, name, cchName))
        return status;
    // Keys have no class name, so the class buffer always gets an empty string.
    if (className && cchClass && *cchClass > 0)
        className[0] = '\0';
    if (cchClass)
        *cchClass = 0;
    if (lastWriteTime)
        *lastWriteTime = this->lastWriteTime(key);
    return ERROR_SUCCESS;
}

LSTATUS Registry::RegEnumValue(HKEY key, DWORD index, char* valueName, DWORD* cchValueName,
                               DWORD* /*reserved*/, DWORD* type, char* data, DWORD* cbData) {
    // Unlike RegQueryValueEx, a name buffer and its size are required here.
    if (!valueName || !cchValueName || (data && !cbData))
        return ERROR_INVALID_PARAMETER;
    RegistryValue value;
    if (const LSTATUS status = valueAt(key, index, &value))
        return status;
    if (const LSTATUS status = copyName(value.name, valueName, cchValueName))
        return status;
    if (type)
        *type = value.type;
    return copyData(value.data, data, cbData);
}

LSTATUS Registry::RegDeleteKey(HKEY key, const QString& subKey) {
    return deleteKey(key, subKey);
}

LSTATUS Registry::RegDeleteValue(HKEY key, const QString& valueName) {
    return deleteValue(key, valueName);
}

LSTATUS Registry::RegCloseKey(HKEY key) {
    return closeKey(key);
}

} // namespace pendrel::platform
