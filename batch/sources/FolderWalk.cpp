#include "batch/sources/FolderWalk.h"

#include "platform/RegularFile.h"
#include "readers/maildir/Maildir.h"
#include "readers/mbox/ThunderbirdFolders.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pendrel::batch {

namespace {

QString below(const QString& folder, const QString& name) {
    return folder.isEmpty() ? name : folder + QLatin1Char('/') + name;
}

QString systemReason(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

// One entry of a folder, looked at without following it.
struct Entry {
    QString name;
    QString path; // as the report names it
    // What it is once links are resolved: a folder, a file, or something to
    // name and leave (Special, Outside, Unreadable).
    FoundFile::Role role = FoundFile::Role::File;
    bool folder = false;
    QString read;   // the path to list or read it by
    QString detail; // for what is left
};

// The source folder, known by its real path and by what it is (device and
// inode), so that a link leading in by another path, or a folder swapped in
// under the same name, is told apart.
struct SourceRoot {
    QByteArray real;
    dev_t device = 0;
    ino_t inode = 0;
    bool known = false;

    explicit SourceRoot(const QString& root) {
        char resolved[PATH_MAX];
        struct stat info {};
        if (!::realpath(QFile::encodeName(root).constData(), resolved) ||
            ::stat(resolved, &info) != 0)
            return;
        real = resolved;
        device = info.st_dev;
        inode = info.st_ino;
        known = true;
    }

    // `target`: a real path (no link, no "." or ".." in it).
    bool holds(const QByteArray& target) const {
        if (!known)
            return false;
        const bool byName = real == "/" || target == real || target.startsWith(real + '/');
        if (!byName)
            return false;
        // The same folder by what it is: one of the target's folders is the root.
        QByteArray at = target;
        for (;;) {
            struct stat info {};
            if (::stat(at.constData(), &info) != 0)
                return false;
            if (info.st_dev == device && info.st_ino == inode)
                return true;
            const qsizetype slash = at.lastIndexOf('/');
            if (slash < 0 || at == "/")
                return false;
            at = slash == 0 ? QByteArray("/") : at.left(slash);
        }
    }
};

struct Walk {
    SeenFiles& seen;
    SourceRoot root;
    std::vector<FoundFile> out;

    // A link: followed only to a file or folder inside the source; every link
    // of the chain is resolved before anything is opened.
    void resolveLink(Entry& entry) {
        // By the path the walk reached it through, which holds no link it has
        // not checked.
        const QByteArray path = QFile::encodeName(entry.read);
        char target[PATH_MAX];
        const ssize_t length = ::readlink(path.constData(), target, sizeof target - 1);
        const QString written =
            length < 0 ? QString() : QFile::decodeName(QByteArray(target, qsizetype(length)));
        char resolved[PATH_MAX];
        if (!::realpath(path.constData(), resolved)) {
            entry.role = FoundFile::Role::Unreadable;
            entry.detail =
                QStringLiteral("the link leads nowhere: %1 (%2)").arg(written, systemReason(errno));
            return;
        }
        if (!root.holds(QByteArray(resolved))) {
            // As the link says it, which is the same on every run ("/proc/self"
            // resolves to a new number each time).
            entry.role = FoundFile::Role::Outside;
            entry.detail = written;
            return;
        }
        struct stat info {};
        if (::lstat(resolved, &info) != 0) {
            entry.role = FoundFile::Role::Unreadable;
            entry.detail =
                QStringLiteral("the link leads nowhere: %1 (%2)").arg(written, systemReason(errno));
            return;
        }
        entry.read = QFile::decodeName(resolved);
        classify(entry, info);
    }

    void classify(Entry& entry, const struct stat& info) {
        if (S_ISDIR(info.st_mode)) {
            entry.folder = true;
        } else if (!S_ISREG(info.st_mode)) {
            entry.role = FoundFile::Role::Special;
            entry.detail = platform::specialFileKind(info.st_mode);
            if (entry.detail.isEmpty())
                entry.detail = QStringLiteral("neither a file nor a folder");
        }
    }

    // The entries of a folder in name order (the same on every run and every
    // file system, and as QDir::Name sorts), each looked at without following
    // it; nothing, and a failure line, when the folder cannot be listed.
    std::vector<Entry> entries(const QString& dir, const QString& shown, const QString& folder) {
        const int fd = ::open(QFile::encodeName(dir).constData(),
                              O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        DIR* listing = fd < 0 ? nullptr : ::fdopendir(fd);
        if (!listing) {
            const int error = errno;
            if (fd >= 0)
                ::close(fd);
            out.push_back({shown,
                           folder,
                           FoundFile::Role::Unreadable,
                           QStringLiteral("the folder cannot be read: ") + systemReason(error),
                           {}});
            return {};
        }
        std::vector<Entry> found;
        errno = 0;
        while (const dirent* item = ::readdir(listing)) {
            const QByteArray name(item->d_name);
            if (name == "." || name == "..")
                continue;
            Entry entry;
            entry.name = QFile::decodeName(name);
            entry.path = shown + QLatin1Char('/') + entry.name;
            entry.read = dir + QLatin1Char('/') + entry.name;
            struct stat info {};
            if (::fstatat(::dirfd(listing), name.constData(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
                entry.role = FoundFile::Role::Unreadable;
                entry.detail = QStringLiteral("it cannot be looked at: ") + systemReason(errno);
            } else if (S_ISLNK(info.st_mode)) {
                resolveLink(entry);
            } else {
                classify(entry, info);
            }
            found.push_back(std::move(entry));
            errno = 0;
        }
        const int error = errno;
        ::closedir(listing);
        if (error != 0)
            out.push_back(
                {shown,
                 folder,
                 FoundFile::Role::Unreadable,
                 QStringLiteral("the folder cannot be read in full: ") + systemReason(error),
                 {}});
        std::sort(found.begin(), found.end(),
                  [](const Entry& a, const Entry& b) { return a.name < b.name; });
        return found;
    }

    // What is not a plain file or folder to walk: named with its reason.
    bool leftAside(const Entry& entry, const QString& folder) {
        if (entry.role == FoundFile::Role::File)
            return false;
        out.push_back({entry.path, folder, entry.role, entry.detail, {}});
        return true;
    }

    void file(const Entry& entry, const QString& folder,
              FoundFile::Role role = FoundFile::Role::File) {
        if (leftAside(entry, folder))
            return;
        if (const std::optional<QString> own = seen.own(entry.read))
            out.push_back({entry.path, folder, FoundFile::Role::Own, *own, {}});
        else
            out.push_back({entry.path, folder, role, {}, entry.read});
    }

    // A folder below the root: once only, however it is reached.
    bool enter(const Entry& entry, const QString& folder) {
        if (leftAside(entry, folder))
            return false;
        if (const std::optional<QString> own = seen.own(entry.read)) {
            out.push_back({entry.path, folder, FoundFile::Role::Own, *own, {}});
            return false;
        }
        if (const std::optional<QString> before = seen.take(entry.read, entry.path)) {
            out.push_back({entry.path, folder, FoundFile::Role::SameAs, *before, {}});
            return false;
        }
        return true;
    }

    void maildirContents(const QString& folder, const std::vector<Entry>& listed) {
        for (const char* messages : {"cur", "new"}) {
            const auto sub = std::find_if(listed.begin(), listed.end(), [&](const Entry& e) {
                return e.name == QLatin1String(messages);
            });
            if (sub == listed.end() || !enter(*sub, folder))
                continue;
            for (const Entry& entry : entries(sub->read, sub->path, folder)) {
                if (entry.folder)
                    folderAt(entry, below(folder, entry.name));
                else
                    file(entry, folder);
            }
        }
        for (const Entry& entry : listed) {
            if (entry.name == QStringLiteral("cur") || entry.name == QStringLiteral("new"))
                continue;
            if (entry.name == QStringLiteral("tmp") && entry.folder) {
                if (enter(entry, folder)) {
                    for (const Entry& delivery : entries(entry.read, entry.path, folder))
                        file(delivery, folder, FoundFile::Role::Unfinished);
                }
                continue;
            }
            if (!entry.folder) {
                file(entry, folder);
                continue;
            }
            const QString sub = readers::maildir::subfolderPath(entry.name);
            folderAt(entry, below(folder, sub.isEmpty() || !readers::maildir::isMaildir(entry.read)
                                              ? entry.name
                                              : sub));
        }
    }

    void folderAt(const Entry& entry, const QString& folder) {
        if (enter(entry, folder))
            contents(entry, folder);
    }

    void contents(const Entry& at, const QString& folder) {
        const std::vector<Entry> listed = entries(at.read, at.path, folder);
        if (readers::maildir::isMaildir(at.read))
            return maildirContents(folder, listed);
        for (const Entry& entry : listed) {
            if (entry.folder)
                folderAt(entry, below(folder, readers::thunderbird::mailFolderName(entry.name)));
            else if (entry.role != FoundFile::Role::File ||
                     !readers::thunderbird::isFolderIndex(QFileInfo(entry.read)))
                file(entry, folder);
        }
    }
};

} // namespace

std::vector<FoundFile> walkMailFolder(const QString& root, SeenFiles& seen) {
    Walk walk{seen, SourceRoot(root), {}};
    // The root is the folder the user named: a link there is followed.
    Entry top;
    top.path = root;
    top.read = walk.root.known ? QFile::decodeName(walk.root.real) : root;
    top.folder = true;
    walk.contents(top, QString());
    return std::move(walk.out);
}

} // namespace pendrel::batch
