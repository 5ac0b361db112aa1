#include "batch/SeenFiles.h"

#include <QFile>
#include <sys/stat.h>

namespace pendrel::batch {

std::optional<QString> SeenFiles::take(const QString& path) {
    struct stat info {};
    // stat, not lstat: a link is the file it points to.
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return std::nullopt;
    const std::pair<quint64, quint64> key(quint64(info.st_dev), quint64(info.st_ino));
    if (const auto found = taken_.constFind(key); found != taken_.constEnd())
        return *found;
    taken_.insert(key, path);
    return std::nullopt;
}

} // namespace pendrel::batch
