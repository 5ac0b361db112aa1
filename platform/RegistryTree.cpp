#include "platform/RegistryTree.h"

#include "platform/LegacyText.h"

#include <QtEndian>
#include <algorithm>

namespace pendrel::platform {

namespace {

constexpr qsizetype kMaxKeyNameLength = 255;

bool holdsLineBreakOrZero(const QString& name) {
    return name.contains(QLatin1Char('\n')) || name.contains(QLatin1Char('\r')) ||
           name.contains(QChar(0));
}

} // namespace

RegistryValue RegistryValue::text(const QString& name, const QString& text, DWORD type) {
    return {name, type, registryTextData(text)};
}

RegistryValue RegistryValue::textList(const QString& name, const QStringList& texts) {
    return {name, REG_MULTI_SZ, registryTextListData(texts)};
}

RegistryValue RegistryValue::dword(const QString& name, quint32 number) {
    QByteArray data(4, '\0');
    qToLittleEndian(number, data.data());
    return {name, REG_DWORD, data};
}

RegistryValue RegistryValue::qword(const QString& name, quint64 number) {
    QByteArray data(8, '\0');
    qToLittleEndian(number, data.data());
    return {name, REG_QWORD, data};
}

RegistryValue RegistryValue::binary(const QString& name, const QByteArray& bytes) {
    return {name, REG_BINARY, bytes};
}

std::optional<QString> RegistryValue::toText() const {
    if (type != REG_SZ && type != REG_EXPAND_SZ)
        return std::nullopt;
    return registryTextFromBytes(data);
}

std::optional<QStringList> RegistryValue::toTextList() const {
    if (type != REG_MULTI_SZ)
        return std::nullopt;
    return registryTextListFromBytes(data);
}

std::optional<quint32> RegistryValue::toDword() const {
    if (type != REG_DWORD || data.size() != 4)
        return std::nullopt;
    return qFromLittleEndian<quint32>(data.constData());
}

std::optional<quint64> RegistryValue::toQword() const {
    if (type != REG_QWORD || data.size() != 8)
        return std::nullopt;
    return qFromLittleEndian<quint64>(data.constData());
}

QByteArray registryTextData(const QString& text) {
    QByteArray data = text.toUtf8();
    // A zero character cannot be part of a stored text: it would end it.
    const qsizetype zero = data.indexOf('\0');
    if (zero >= 0)
        data.truncate(zero);
    data.append('\0');
    return data;
}

QByteArray registryTextListData(const QStringList& texts) {
    QByteArray data;
    for (const QString& text : texts) {
        if (text.isEmpty())
            break; // an empty text would end the list
        data += registryTextData(text);
    }
    data.append('\0');
    return data;
}

QString registryTextFromBytes(const QByteArray& bytes) {
    const qsizetype zero = bytes.indexOf('\0');
    return decodeLegacyText(zero >= 0 ? bytes.left(zero) : bytes);
}

QStringList registryTextListFromBytes(const QByteArray& bytes) {
    QStringList texts;
    qsizetype start = 0;
    while (start < bytes.size()) {
        qsizetype end = bytes.indexOf('\0', start);
        if (end < 0)
            end = bytes.size();
        if (end == start)
            break;
        texts << decodeLegacyText(bytes.mid(start, end - start));
        start = end + 1;
    }
    return texts;
}

QString foldRegistryName(const QString& name) {
    QString folded = name;
    for (QChar& c : folded)
        c = c.toUpper();
    return folded;
}

LSTATUS splitRegistryPath(const QString& path, QStringList* names) {
    names->clear();
    if (path.isEmpty())
        return ERROR_SUCCESS;
    if (path.startsWith(QLatin1Char('\\')))
        return ERROR_BAD_PATHNAME;
    QString trimmed = path;
    if (trimmed.endsWith(QLatin1Char('\\')))
        trimmed.chop(1);
    QStringList parts = trimmed.split(QLatin1Char('\\'));
    for (const QString& part : parts) {
        if (part.isEmpty())
            return ERROR_BAD_PATHNAME;
        if (part.size() > kMaxKeyNameLength || holdsLineBreakOrZero(part))
            return ERROR_INVALID_PARAMETER;
    }
    *names = std::move(parts);
    return ERROR_SUCCESS;
}

bool isValidRegistryValueName(const QString& name) {
    return !holdsLineBreakOrZero(name);
}

RegistryKey::RegistryKey(QString name) : name_(std::move(name)), folded_(foldRegistryName(name_)) {}

std::size_t RegistryKey::lowerBound(const QString& folded) const {
    const auto it = std::lower_bound(subKeys_.begin(), subKeys_.end(), folded,
                                     [](const std::unique_ptr<RegistryKey>& key,
                                        const QString& wanted) { return key->folded_ < wanted; });
    return static_cast<std::size_t>(it - subKeys_.begin());
}

RegistryKey* RegistryKey::findSubKey(const QString& name) {
    const QString folded = foldRegistryName(name);
    const std::size_t at = lowerBound(folded);
    if (at < subKeys_.size() && subKeys_[at]->folded_ == folded)
        return subKeys_[at].get();
    return nullptr;
}

const RegistryKey* RegistryKey::findSubKey(const QString& name) const {
    return const_cast<RegistryKey*>(this)->findSubKey(name);
}

RegistryKey& RegistryKey::obtainSubKey(const QString& name, bool* created) {
    const QString folded = foldRegistryName(name);
    const std::size_t at = lowerBound(folded);
    if (at < subKeys_.size() && subKeys_[at]->folded_ == folded)
        return *subKeys_[at];
    if (created)
        *created = true;
    auto inserted = subKeys_.insert(subKeys_.begin() + static_cast<std::ptrdiff_t>(at),
                                    std::make_unique<RegistryKey>(name));
    return **inserted;
}

bool RegistryKey::removeSubKey(const QString& name) {
    const QString folded = foldRegistryName(name);
    const std::size_t at = lowerBound(folded);
    if (at >= subKeys_.size() || subKeys_[at]->folded_ != folded)
        return false;
    subKeys_.erase(subKeys_.begin() + static_cast<std::ptrdiff_t>(at));
    return true;
}

RegistryKey* RegistryKey::find(const QStringList& names) {
    RegistryKey* key = this;
    for (const QString& name : names) {
        key = key->findSubKey(name);
        if (!key)
            return nullptr;
    }
    return key;
}

const RegistryKey* RegistryKey::find(const QStringList& names) const {
    return const_cast<RegistryKey*>(this)->find(names);
}

const RegistryValue* RegistryKey::findValue(const QString& name) const {
    const auto it = valueIndex_.constFind(foldRegistryName(name));
    return it == valueIndex_.constEnd() ? nullptr : &values_[*it];
}

void RegistryKey::setValue(RegistryValue value) {
    const QString folded = foldRegistryName(value.name);
    const auto it = valueIndex_.constFind(folded);
    if (it != valueIndex_.constEnd()) {
        RegistryValue& stored = values_[*it];
        stored.type = value.type;
        stored.data = std::move(value.data);
        return;
    }
    valueIndex_.insert(folded, values_.size());
    values_.push_back(std::move(value));
}

bool RegistryKey::removeValue(const QString& name) {
    const auto it = valueIndex_.constFind(foldRegistryName(name));
    if (it == valueIndex_.constEnd())
        return false;
    const std::size_t at = *it;
    values_.erase(values_.begin() + static_cast<std::ptrdiff_t>(at));
    valueIndex_.clear();
    for (std::size_t i = 0; i < values_.size(); ++i)
        valueIndex_.insert(foldRegistryName(values_[i].name), i);
    return true;
}

void RegistryKey::clear() {
    subKeys_.clear();
    values_.clear();
    valueIndex_.clear();
}

} // namespace pendrel::platform
