/*
 * Lists a folder source recursively into FoundFile records, and names each mail folder as --tree
 * will mirror it. contents treats a maildir by its own rules and any other folder as a
 * Thunderbird-style tree, in which ".sbd" folders are renamed and index files are dropped. Every
 * folder passes through enter, which asks SeenFiles whether it is the run's own output or was
 * already taken, and so stops loops and repeated visits. Files are only checked against the run's
 * own output; taking them is left to the reader.
 */
#include "batch/FolderWalk.h"

#include "readers/maildir/Maildir.h"
#include "readers/mbox/ThunderbirdFolders.h"

#include <QDir>
#include <QFileInfo>

namespace pendrel::batch {

namespace {

QString below(const QString& folder, const QString& name) {
    return folder.isEmpty() ? name : folder + QLatin1Char('/') + name;
}

struct Walk {
    SeenFiles& seen;
    std::vector<FoundFile> out;

    QFileInfoList entries(const QString& dir) {
        // Name order, the same on every run and every file system.
        return QDir(dir).entryInfoList(
            QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    }

    void file(const QFileInfo& info, const QString& folder,
              FoundFile::Role role = FoundFile::Role::File) {
        // A link that leads nowhere is read, and fails with its reason.
        const bool special = info.exists() && !info.isFile() && !info.isDir();
        if (const std::optional<QString> own = seen.own(info.filePath()))
            out.push_back({info.filePath(), folder, FoundFile::Role::Own, *own});
        else
            out.push_back({info.filePath(), folder, special ? FoundFile::Role::Special : role, {}});
    }

    // A folder below the root: once only, however it is reached.
    bool enter(const QFileInfo& info, const QString& folder) {
        if (const std::optional<QString> own = seen.own(info.filePath())) {
            out.push_back({info.filePath(), folder, FoundFile::Role::Own, *own});
            return false;
        }
        if (const std::optional<QString> before = seen.take(info.filePath())) {
            out.push_back({info.filePath(), folder, FoundFile::Role::SameAs, *before});
            return false;
        }
        return true;
    }

    void maildirContents(const QString& dir, const QString& folder) {
        // Messages in cur and new belong to the maildir's own folder; a folder inside them becomes
        // a subfolder under its own name.
        for (const char* messages : {"cur", "new"}) {
            const QString sub = dir + QLatin1Char('/') + QLatin1String(messages);
            if (!enter(QFileInfo(sub), folder))
                continue;
            for (const QFileInfo& info : entries(sub)) {
                if (info.isDir())
                    folderAt(info, below(folder, info.fileName()));
                else
                    file(info, folder);
            }
        }
        for (const QFileInfo& info : entries(dir)) {
            const QString name = info.fileName();
            // These two were walked in the first pass.
            if (name == QStringLiteral("cur") || name == QStringLiteral("new"))
                continue;
            // Only a folder named tmp holds unfinished deliveries; a file of that name is an
            // ordinary file.
            if (name == QStringLiteral("tmp") && info.isDir()) {
                if (enter(info, folder)) {
                    for (const QFileInfo& delivery : entries(info.filePath()))
                        file(delivery, folder, FoundFile::Role::Unfinished);
                }
                continue;
            }
            if (!info.isDir()) {
                file(info, folder);
                continue;
            }
            const QString sub = readers::maildir::subfolderPath(name);
            folderAt(info,
                     below(folder, sub.isEmpty() || !readers::maildir::isMaildir(info.filePath())
                                       ? name
                                       : sub));
        }
    }

    void folderAt(const QFileInfo& info, const QString& folder) {
        if (enter(info, folder))
            contents(info.filePath(), folder);
    }

    void contents(const QString& dir, const QString& folder) {
        if (readers::maildir::isMaildir(dir))
            return maildirContents(dir, folder);
        for (const QFileInfo& info : entries(dir)) {
            if (info.isDir())
                folderAt(info,
                         below(folder, readers::thunderbird::mailFolderName(info.fileName())));
            else if (!readers::thunderbird::isFolderIndex(info))
                file(info, folder);
        }
    }
};

} // namespace

std::vector<FoundFile> walkMailFolder(const QString& root, SeenFiles& seen) {
    Walk walk{seen, {}};
    // The root is listed but not entered: the caller has already taken it in seen.
    walk.contents(root, QString());
    return std::move(walk.out);
}

} // namespace pendrel::batch
