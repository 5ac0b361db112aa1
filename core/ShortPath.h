#pragma once
#include <QString>

namespace pendrel::core {

// The short form of a path for a command line: the path itself when it exists
// (this platform has no short names), "" when it does not.
QString GetShortPath(const QString& path);

} // namespace pendrel::core
