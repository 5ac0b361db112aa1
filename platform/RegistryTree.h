#pragma once
// The contents of a registry hive in memory: keys with their values and subkeys.
//
// Names of keys and values ignore letter case and keep the spelling they were
// created with. Subkeys are kept in case-insensitive name order (the order in
// which they are enumerated), values in the order in which they were first set.
//
// Value data is held the way the registry's byte-oriented functions hand it out.
// Texts (REG_SZ, REG_EXPAND_SZ, REG_MULTI_SZ) are UTF-8 on this platform, each
// followed by a zero byte, and a REG_MULTI_SZ list ends with one more zero byte;
// no text stored here passes through a single-byte code page.
#include "platform/RegistryTypes.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <vector>

namespace pendrel::platform {

struct RegistryValue {
    QString name; // "" is the key's default value
    DWORD type = REG_NONE;
    QByteArray data;

    // REG_SZ or REG_EXPAND_SZ holding the text.
    static RegistryValue text(const QString& name, const QString& text, DWORD type = REG_SZ);
    static RegistryValue textList(const QString& name, const QStringList& texts);
    static RegistryValue dword(const QString& name, quint32 number);
    static RegistryValue qword(const QString& name, quint64 number);
    static RegistryValue binary(const QString& name, const QByteArray& bytes);

    // The text of a REG_SZ or REG_EXPAND_SZ value (up to its first zero byte);
    // nothing for other types.
    std::optional<QString> toText() const;
    // The texts of a REG_MULTI_SZ value; nothing for other types.
    std::optional<QStringList> toTextList() const;
    // The number of a REG_DWORD or REG_QWORD value of the right size.
    std::optional<quint32> toDword() const;
    std::optional<quint64> toQword() const;

    bool operator==(const RegistryValue&) const = default;
};

// The stored form of a text value: UTF-8 and a zero byte.
QByteArray registryTextData(const QString& text);
// The stored form of a text list: each text in UTF-8 with a zero byte, then one
// more zero byte (a lone zero byte for the empty list).
QByteArray registryTextListData(const QStringList& texts);
// Text data as a caller hands it in: the bytes up to the first zero byte, read as
// UTF-8 (or as Windows-1252 where they are no valid UTF-8).
QString registryTextFromBytes(const QByteArray& bytes);
// A text list as a caller hands it in: zero-separated texts, ended by an empty one
// or by the end of the bytes.
QStringList registryTextListFromBytes(const QByteArray& bytes);

// The deepest a key may lie below its root key.
inline constexpr qsizetype kMaxRegistryKeyDepth = 512;

// The form in which two names compare equal when they differ only in letter case,
// and whose order is the enumeration order of subkeys.
QString foldRegistryName(const QString& name);

// Splits a subkey path at "\" into its key names. "" is the key itself; one
// trailing "\" is ignored. Returns ERROR_BAD_PATHNAME for an empty name inside the
// path, ERROR_INVALID_PARAMETER for a name longer than 255 characters or holding a
// line break or a zero character.
LSTATUS splitRegistryPath(const QString& path, QStringList* names);
// Whether a value name can be stored (no line break, no zero character).
bool isValidRegistryValueName(const QString& name);

class RegistryKey {
public:
    explicit RegistryKey(QString name);
    RegistryKey(const RegistryKey&) = delete;
    RegistryKey& operator=(const RegistryKey&) = delete;

    const QString& name() const { return name_; }

    // Subkeys, in enumeration order.
    std::size_t subKeyCount() const { return subKeys_.size(); }
    const RegistryKey& subKeyAt(std::size_t index) const { return *subKeys_[index]; }
    RegistryKey* findSubKey(const QString& name);
    const RegistryKey* findSubKey(const QString& name) const;
    // The subkey of that name, created when missing (then *created is set).
    RegistryKey& obtainSubKey(const QString& name, bool* created = nullptr);
    // Removes the subkey with everything below it; false when there is none.
    bool removeSubKey(const QString& name);

    // The key at the end of a path of names below this one, or nullptr.
    RegistryKey* find(const QStringList& names);
    const RegistryKey* find(const QStringList& names) const;

    // Values, in the order in which they were first set.
    std::size_t valueCount() const { return values_.size(); }
    const RegistryValue& valueAt(std::size_t index) const { return values_[index]; }
    const RegistryValue* findValue(const QString& name) const;
    // Replaces the value of the same name where it stands, or appends it. The
    // stored name keeps the spelling it was first set with.
    void setValue(RegistryValue value);
    bool removeValue(const QString& name);

    void clear();

private:
    std::size_t lowerBound(const QString& folded) const;

    QString name_;
    QString folded_;
    std::vector<std::unique_ptr<RegistryKey>> subKeys_;
    std::vector<RegistryValue> values_;
    QHash<QString, std::size_t> valueIndex_; // folded name -> position in values_
};

} // namespace pendrel::platform
