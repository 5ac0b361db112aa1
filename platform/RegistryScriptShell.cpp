#include "platform/RegistryScriptShell.h"

#include "platform/Failure.h"

#include <array>

namespace pendrel::platform {

namespace {

// The HRESULT of a missing file or key, as scripts see it.
constexpr long kNotFound = -2147024894;

struct ScriptRoot {
    const char* longName;
    const char* shortName;
    HKEY root;
};
constexpr std::array<ScriptRoot, 5> kScriptRoots = {{
    {"HKEY_CURRENT_USER", "HKCU", HKEY_CURRENT_USER},
    {"HKEY_LOCAL_MACHINE", "HKLM", HKEY_LOCAL_MACHINE},
    {"HKEY_CLASSES_ROOT", "HKCR", HKEY_CLASSES_ROOT},
    {"HKEY_USERS", "HKU", HKEY_USERS},
    {"HKEY_CURRENT_CONFIG", "HKCC", HKEY_CURRENT_CONFIG},
}};

HKEY scriptRoot(const QString& name) {
    for (const ScriptRoot& entry : kScriptRoots)
        if (name.compare(QLatin1String(entry.longName), Qt::CaseInsensitive) == 0 ||
            name.compare(QLatin1String(entry.shortName), Qt::CaseInsensitive) == 0)
            return entry.root;
    return 0;
}

QVariant scriptValue(const RegistryValue& value) {
    switch (value.type) {
    case REG_SZ:
    case REG_EXPAND_SZ:
        return *value.toText();
    case REG_DWORD:
        if (const auto number = value.toDword())
            return static_cast<int>(*number);
        break;
    case REG_QWORD:
        if (const auto number = value.toQword())
            return static_cast<qlonglong>(*number);
        break;
    case REG_MULTI_SZ:
        return *value.toTextList();
    default:
        break;
    }
    QVariantList bytes;
    for (const char byte : value.data)
        bytes << static_cast<int>(static_cast<uchar>(byte));
    return bytes;
}

} // namespace

ScriptShell::ScriptShell() : owned_(std::make_unique<Registry>()), registry_(owned_.get()) {}

ScriptShell::ScriptShell(Registry& registry) : registry_(&registry) {}

ScriptShell::~ScriptShell() = default;

QVariant ScriptShell::RegRead(const QString& path) {
    const qsizetype slash = path.indexOf(QLatin1Char('\\'));
    const HKEY root = slash > 0 ? scriptRoot(path.left(slash)) : 0;
    if (root == 0)
        throw Failure(QStringLiteral("Invalid root in registry key \"%1\".").arg(path), kNotFound);
    const QString rest = path.mid(slash + 1);
    const qsizetype last = rest.lastIndexOf(QLatin1Char('\\'));
    const QString keyPath = last < 0 ? QString() : rest.left(last);
    const QString valueName = rest.mid(last + 1); // "" after a trailing "\"
    RegistryValue value;
    if (registry_->readValue(root, keyPath, valueName, &value) != ERROR_SUCCESS)
        throw Failure(QStringLiteral("Unable to open registry key \"%1\" for reading.").arg(path),
                      kNotFound);
    return scriptValue(value);
}

} // namespace pendrel::platform
