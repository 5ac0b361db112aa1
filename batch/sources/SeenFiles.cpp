#include "batch/sources/SeenFiles.h"

#include <QFile>
#include <sys/stat.h>

namespace pendrel::batch {

// stat, not lstat: a link is the file it points to.
std::optional<FileIdentity> fileIdentity(const QString& path) {
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return std::nullopt;
    return FileIdentity(quint64(info.st_dev), quint64(info.st_ino));
}

void SeenFiles::addOwn(const QString& path, const QString& what) {
    if (const auto key = fileIdentity(path))
        own_.insert(*key, what);
}

std::optional<QString> SeenFiles::own(const QString& path) const {
    if (const auto key = fileIdentity(path); key && own_.contains(*key))
        return own_.value(*key);
    return std::nullopt;
}

std::optional<QString> SeenFiles::take(const QString& path, const QString& shown) {
    const auto found = fileIdentity(path);
    if (!found)
        return std::nullopt;
    const std::pair<quint64, quint64> key = *found;
    if (const auto found = taken_.constFind(key); found != taken_.constEnd())
        return *found;
    taken_.insert(key, shown.isEmpty() ? path : shown);
    return std::nullopt;
}

} // namespace pendrel::batch
