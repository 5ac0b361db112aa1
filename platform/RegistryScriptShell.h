#pragma once
// The registry reading of the shell scripting object ("WScript.Shell"): RegRead.
#include "platform/Registry.h"

#include <QString>
#include <QVariant>
#include <memory>

namespace pendrel::platform {

class ScriptShell {
public:
    // Reads the current user's registry in Registry::defaultFolder().
    ScriptShell();
    // Reads the given registry, which must outlive this object.
    explicit ScriptShell(Registry& registry);
    ~ScriptShell();

    // Reads a value by its textual path: a root key name, "\", the key path, "\"
    // and the value name. A path that ends in "\" reads the key's default value.
    // Root names: HKEY_CURRENT_USER (HKCU), HKEY_LOCAL_MACHINE (HKLM),
    // HKEY_CLASSES_ROOT (HKCR), HKEY_USERS (HKU), HKEY_CURRENT_CONFIG (HKCC), in
    // any letter case.
    //
    // The result by type: REG_SZ and REG_EXPAND_SZ a QString (environment
    // references unexpanded), REG_DWORD an int (signed, as scripts see it),
    // REG_QWORD a qlonglong, REG_MULTI_SZ a QStringList, other types a
    // QVariantList with one int per data byte.
    //
    // Fails with pendrel::Failure (number -2147024894, as on Windows):
    //   Invalid root in registry key "<path>".          no known root name
    //   Unable to open registry key "<path>" for reading.   no such key or value
    QVariant RegRead(const QString& path);

private:
    std::unique_ptr<Registry> owned_;
    Registry* registry_;
};

} // namespace pendrel::platform
