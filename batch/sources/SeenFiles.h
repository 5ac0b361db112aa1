#pragma once
// Which files and folders a run has taken already, by what they are rather than
// by how they are named: the same store reached by two paths, a link or a hard
// link, or once on its own and once inside a folder source, is read only once.
#include <QHash>
#include <QString>
#include <optional>
#include <utility>

namespace pendrel::batch {

// Device and inode: what the file at `path` is, whatever its name (a link is
// the file it points to); nothing when it cannot be looked at.
using FileIdentity = std::pair<quint64, quint64>;
std::optional<FileIdentity> fileIdentity(const QString& path);

class SeenFiles {
public:
    // The path by which the file or folder at `path` was taken before, when it
    // was; otherwise takes it under `shown` (`path` when empty: the name the
    // report gives it, a link's own where `path` is its target) and answers
    // nothing. A path that cannot be looked at is never the same as another.
    std::optional<QString> take(const QString& path, const QString& shown = {});

    // What the run writes (its output folder, its report), which a folder
    // source holding it must not read back as mail: a saved attachment
    // "message.eml" would come back as a message on every run.
    void addOwn(const QString& path, const QString& what);
    // What the run's own file or folder at `path` is ("the output folder"), or
    // nothing when it is none of them.
    std::optional<QString> own(const QString& path) const;

private:
    // Device and inode: what the file is, whatever its name.
    QHash<FileIdentity, QString> taken_;
    QHash<FileIdentity, QString> own_;
};

} // namespace pendrel::batch
