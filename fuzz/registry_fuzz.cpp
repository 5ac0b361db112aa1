// Registry export text through the hive parser: read, applied to a hive, written
// and read again. Whatever the parser accepts, it must read back what it writes.
#include "platform/RegistryFile.h"

#include <cstdio>
#include <cstdlib>

using namespace pendrel::platform;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const RegistryFileContents contents = parseRegistryFile(bytes);
    if (!contents.ok)
        return 0;
    RegistryKey hive(registryRootName(HKEY_CURRENT_USER));
    for (const RegistryFileKey& key : contents.keys)
        if (key.root == HKEY_CURRENT_USER)
            applyRegistryFileKey(hive, key);
    const QByteArray written = formatRegistryFile(HKEY_CURRENT_USER, hive);
    const RegistryFileContents again = parseRegistryFile(written);
    if (!again.ok) {
        std::fprintf(stderr, "written hive does not read back: %s\n%s\n",
                     again.error.toUtf8().constData(), written.constData());
        std::abort();
    }
    RegistryKey reread(registryRootName(HKEY_CURRENT_USER));
    for (const RegistryFileKey& key : again.keys)
        applyRegistryFileKey(reread, key);
    if (formatRegistryFile(HKEY_CURRENT_USER, reread) != written) {
        std::fprintf(stderr, "written hive reads back differently:\n%s\n", written.constData());
        std::abort();
    }
    return 0;
}
