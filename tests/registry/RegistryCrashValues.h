#pragma once
// What the crash test's writer commits at each step, so that the test can check it.
#include "platform/RegistryTypes.h"

#include <QString>

namespace pendrel::test {

// Steps alternate between the user and the machine hive, and reuse 400 names.
inline platform::HKEY crashRoot(long step) {
    return step % 2 == 0 ? platform::HKEY_CURRENT_USER : platform::HKEY_LOCAL_MACHINE;
}
inline QString crashKey() {
    return QStringLiteral("Software\\Pendrel Crash Test");
}
inline QString crashValueName(long step) {
    return QStringLiteral("v%1").arg(step % 400);
}
inline QString crashValueText(long step) {
    return QStringLiteral("Schritt %1 – Grüße ").arg(step) + QString(int(step % 97), QChar('x'));
}

} // namespace pendrel::test
