/*
 * Hands the path to the platform's short-name lookup unchanged.
 */
#include "core/ShortPath.h"

#include "platform/Files.h"

namespace pendrel::core {

QString GetShortPath(const QString& path) {
    return platform::shortPathName(path);
}

} // namespace pendrel::core
