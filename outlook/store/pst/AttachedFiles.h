#pragma once
// The data files that this program has attached to its session, kept for as long
// as the program runs: Outlook keeps a data file's provider loaded after the
// store leaves the folder list, so an entry identifier collected from the file
// still opens its item. Each file is remembered by its store key together with
// what the file was when it was attached, so a file that has since moved, been
// replaced or been changed is not taken for the one the identifiers came from.
#include "outlook/store/pst/Store.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <memory>
#include <optional>

namespace pendrel::outlook::pst {

// What identifies the contents of a file on disk at one moment.
struct FileIdentity {
    quint64 device = 0;
    quint64 inode = 0;
    qint64 size = 0;
    qint64 modifiedNs = 0;

    friend bool operator==(const FileIdentity&, const FileIdentity&) = default;

    // nullopt when the path names no regular file.
    static std::optional<FileIdentity> of(const QString& path);
};

class AttachedFiles {
public:
    // Remembers the file behind an attached store, as it is now.
    void remember(const Store& store);

    // The store of this key reopened read-only, when its file is still the file
    // that was attached; null for a key that was never attached or a file that
    // moved or changed. A file reopened once serves later fetches while it stays
    // unchanged.
    std::shared_ptr<Store> reopen(const QByteArray& storeKey);

private:
    struct Entry {
        QString path;
        FileIdentity identity;
        std::shared_ptr<Store> reopened;
    };
    QHash<QByteArray, Entry> files_;
};

} // namespace pendrel::outlook::pst
