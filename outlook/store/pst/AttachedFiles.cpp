/*
 * Remembers, per store key, a data file's path and its device, inode, size and modification time
 * at attach time. Later calls reopen that file only while all four still match. One opened Store
 * per key is cached and shared until the file changes or the key is remembered again.
 */
#include "outlook/store/pst/AttachedFiles.h"

#include "platform/Failure.h"

#include <QFile>
#include <sys/stat.h>

namespace pendrel::outlook::pst {

std::optional<FileIdentity> FileIdentity::of(const QString& path) {
    struct stat status {};
    // A failed stat or a path that is not a regular file, such as a directory, gives nullopt.
    if (::stat(QFile::encodeName(path).constData(), &status) != 0 || !S_ISREG(status.st_mode))
        return std::nullopt;
    FileIdentity identity;
    identity.device = status.st_dev;
    identity.inode = status.st_ino;
    identity.size = status.st_size;
    // The modification time in nanoseconds: 12 s and 500 ns give 12,000,000,500.
    identity.modifiedNs =
        qint64(status.st_mtim.tv_sec) * 1000000000 + qint64(status.st_mtim.tv_nsec);
    return identity;
}

void AttachedFiles::remember(const Store& store) {
    const auto identity = FileIdentity::of(store.path());
    // A store whose path names no regular file is not remembered, so reopen returns null for its
    // key.
    if (!identity)
        return;
    // Inserting under a key already present replaces the old entry and drops its cached store.
    files_.insert(store.key(), Entry{store.path(), *identity, nullptr});
}

std::shared_ptr<Store> AttachedFiles::reopen(const QByteArray& storeKey) {
    const auto found = files_.find(storeKey);
    if (found == files_.end())
        return nullptr;
    Entry& entry = found.value();
    // A missing file gives nullopt, which never equals the stored identity. The cached store is
    // dropped, and later calls keep returning null while the file differs.
    if (FileIdentity::of(entry.path) != entry.identity) {
        entry.reopened.reset();
        return nullptr;
    }
    // The cached store is reused while the file is unchanged, so it is opened only once.
    if (entry.reopened)
        return entry.reopened;
    try {
        auto store = Store::open(entry.path);
        // The path may now lead elsewhere (a link changed in between).
        if (store->key() != storeKey)
            return nullptr;
        entry.reopened = std::move(store);
    } catch (const Failure&) {
        return nullptr;
    }
    return entry.reopened;
}

} // namespace pendrel::outlook::pst
