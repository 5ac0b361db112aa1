/*
 * Turns a textual key path into a root key and a subkey path, opens that key for reading through
 * the Registry wrapper, and lists its subkeys or values by index until the enumeration stops.
 * ParseKeyPath and RootKeyFromName do the splitting, openForReading combines them, and OpenKey
 * closes the opened handle on every exit, thrown failures included. registryValueItem turns each
 * value's type and bytes into the item stored in the list.
 */
#include "express/RegStuff.h"

#include "platform/Failure.h"
#include "platform/LegacyText.h"

#include <QtEndian>

namespace pendrel::express {

using namespace platform;

namespace {

// Every handle is closed again when the listing ends, however it ends.
class OpenKey {
public:
    OpenKey(Registry& registry, HKEY key) : registry_(registry), key_(key) {}
    ~OpenKey() {
        // A zero handle stands for a key that was never opened, so there is nothing to close.
        if (key_ != 0)
            registry_.RegCloseKey(key_);
    }
    OpenKey(const OpenKey&) = delete;
    OpenKey& operator=(const OpenKey&) = delete;
    HKEY get() const { return key_; }

private:
    Registry& registry_;
    HKEY key_;
};

// The name buffer is fixed; the data buffer is only a first size, replaced by a larger one when a
// value does not fit.
constexpr DWORD kNameBufferSize = 260;
constexpr DWORD kDataBufferSize = 4096;

} // namespace

HKEY RegStuff::RootKeyFromName(const QString& name) {
    static const std::pair<const char*, HKEY> roots[] = {
        {"HKEY_CLASSES_ROOT", HKEY_CLASSES_ROOT},
        {"HKEY_CURRENT_USER", HKEY_CURRENT_USER},
        {"HKEY_LOCAL_MACHINE", HKEY_LOCAL_MACHINE},
        {"HKEY_USERS", HKEY_USERS},
        {"HKEY_PERFORMANCE_DATA", HKEY_PERFORMANCE_DATA},
        {"HKEY_CURRENT_CONFIG", HKEY_CURRENT_CONFIG},
        {"HKEY_DYN_DATA", HKEY_DYN_DATA}};
    for (const auto& [rootName, root] : roots)
        if (name == QLatin1String(rootName))
            return root;
    return 0;
}

bool RegStuff::ParseKeyPath(QString& keyPath, HKEY& root) {
    const qsizetype separator = keyPath.indexOf(QLatin1Char('\\'));
    // Checked before splitting: "HKEY_CURRENT_USER\Identities" gives root HKEY_CURRENT_USER and
    // path "Identities", a bare "HKEY_CURRENT_USER" gives the root with an empty path, while
    // "Software\x" or "HKEY_CURRENT_USER\" are refused.
    if (!keyPath.startsWith(QStringLiteral("HKEY_")) || keyPath.endsWith(QLatin1Char('\\'))) {
        ui_.messageBox({QStringLiteral("Incorrect Format:\n\n") + keyPath, QString(),
                        MessageIcon::None, MessageButtons::Ok});
        return false;
    }
    if (separator >= 0) {
        root = RootKeyFromName(keyPath.left(separator));
        keyPath = keyPath.mid(separator + 1);
    } else {
        root = RootKeyFromName(keyPath);
        keyPath.clear();
    }
    return true;
}

HKEY RegStuff::openForReading(const QString& keyPath) {
    QString subKey = keyPath;
    HKEY root = 0;
    // A well-formed path with an unknown root name, such as "HKEY_OTHER\x", returns 0 here without
    // any box.
    if (!ParseKeyPath(subKey, root) || root == 0)
        return 0;
    HKEY key = 0;
    if (registry_.RegOpenKeyEx(root, subKey, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return 0;
    return key;
}

core::KeyedCollection RegStuff::EnumSubKeys(const QString& keyPath) {
    core::KeyedCollection names;
    const OpenKey key(registry_, openForReading(keyPath));
    if (key.get() == 0)
        return names;
    for (DWORD index = 0;; ++index) {
        // The buffer and lengths are renewed on each pass because the call overwrites the lengths
        // with what it wrote.
        QByteArray name(kNameBufferSize, '\0');
        DWORD nameLength = kNameBufferSize;
        char className[1] = {};
        DWORD classLength = 1;
        qint64 lastWrite = 0;
        const LSTATUS status = registry_.RegEnumKeyEx(key.get(), index, name.data(), &nameLength,
                                                      nullptr, className, &classLength, &lastWrite);
        if (status == ERROR_NO_MORE_ITEMS)
            break;
        if (status != ERROR_SUCCESS)
            throw Failure(QStringLiteral("The subkeys of %1 cannot be listed (error %2)")
                              .arg(keyPath)
                              .arg(status),
                          status);
        // The name is read up to its first zero byte, within the buffer.
        const QString text =
            QString::fromUtf8(name.constData(), qstrnlen(name.constData(), name.size()));
        names.add(text, text);
    }
    return names;
}

core::KeyedCollection RegStuff::EnumKeyValues(const QString& keyPath) {
    core::KeyedCollection values;
    const OpenKey key(registry_, openForReading(keyPath));
    if (key.get() == 0)
        return values;
    for (DWORD index = 0;; ++index) {
        QByteArray name(kNameBufferSize, '\0');
        DWORD nameLength = kNameBufferSize;
        QByteArray data(kDataBufferSize, '\0');
        DWORD dataSize = kDataBufferSize;
        DWORD type = REG_NONE;
        LSTATUS status = registry_.RegEnumValue(key.get(), index, name.data(), &nameLength, nullptr,
                                                &type, data.data(), &dataSize);
        // The value's data did not fit: the buffer is resized to the size reported and the same
        // index is read again; nameLength is reset because the first call overwrote it.
        if (status == ERROR_MORE_DATA) {
            data = QByteArray(static_cast<qsizetype>(dataSize), '\0');
            nameLength = kNameBufferSize;
            status = registry_.RegEnumValue(key.get(), index, name.data(), &nameLength, nullptr,
                                            &type, data.data(), &dataSize);
        }
        // Any other status, the end of the list included, stops the listing and keeps what was
        // read.
        if (status != ERROR_SUCCESS)
            break;
        // Only the bytes the registry wrote are kept.
        data.truncate(static_cast<qsizetype>(dataSize));
        values.add(registryValueItem(type, data), QString::fromUtf8(name.constData(), nameLength));
    }
    return values;
}

QVariant registryValueItem(DWORD type, const QByteArray& data) {
    switch (type) {
    case REG_SZ:
    case REG_EXPAND_SZ:
        // Without the terminating zero byte; environment references stay as stored.
        return data.isEmpty() ? QString() : decodeLegacyText(data.left(data.size() - 1));
    case REG_BINARY:
        return QString::fromLatin1(data);
    case REG_DWORD:
        // Read as little-endian and signed: bytes FF FF FF FF give -1; data shorter than four
        // bytes gives 0.
        if (data.size() >= 4)
            return static_cast<qint32>(qFromLittleEndian<quint32>(data.constData()));
        return 0;
    default:
        return data;
    }
}

} // namespace pendrel::express
