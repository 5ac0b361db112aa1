#pragma once
// Which files and folders a run has taken already, by what they are rather than
// by how they are named: the same store reached by two paths, a link or a hard
// link, or once on its own and once inside a folder source, is read only once.
#include <QHash>
#include <QString>
#include <optional>
#include <utility>

namespace pendrel::batch {

class SeenFiles {
public:
    // The path by which the file or folder at `path` was taken before, when it
    // was; otherwise takes it under `path` and answers nothing. A path that
    // cannot be looked at is never the same as another.
    std::optional<QString> take(const QString& path);

private:
    // Device and inode: what the file is, whatever its name.
    QHash<std::pair<quint64, quint64>, QString> taken_;
};

} // namespace pendrel::batch
