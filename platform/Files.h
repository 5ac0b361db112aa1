#pragma once
// File-system probes and operations with the semantics the program relies on.
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <optional>

namespace pendrel::platform {

// The names (without folder) of the normal files that match a pattern such as
// "/some/folder/*.eml". Only the last component may hold "*" and "?"; they match
// without regard to case, and "*.*" matches every name. Folders and hidden files
// (dot-files) are never listed. Names come in case-insensitive name order, so
// every listing is stable. A missing folder gives an empty list.
QStringList findFiles(const QString& pattern);

// The first name findFiles would give, or "".
QString findFirstFile(const QString& pattern);

// Whether a name matches a wildcard pattern, compared without regard to case.
bool wildcardMatches(const QString& pattern, const QString& name);

// The last-modified time of a file or folder; nothing when the path does not exist
// (an empty path included).
std::optional<QDateTime> lastModified(const QString& path);

// Deletes one file; false when it could not.
bool deleteFile(const QString& path);

// Copies a file, replacing the target; false when it could not.
bool copyFile(const QString& from, const QString& to);

// The short form of a path. Linux has no short names: the path itself when it
// exists, "" when it does not.
QString shortPathName(const QString& path);

} // namespace pendrel::platform
