/*
 * Keeps one hive in memory in step with its export text file. refresh() compares the file's
 * device, inode, size and nanosecond modification time with those last seen and reloads only when
 * they differ. change() holds an flock on a separate lock file while it refreshes, runs the edit
 * on contents_ and writes the whole text through a ".new" file that is renamed over the original.
 * contents_, kept_, unsavedOriginal_, identity_ and state_ are shared by these steps, and any
 * failure sets state_ back so that the next refresh reloads from disk. Messages gather in
 * warnings_ until takeWarnings() hands them out.
 */
#include "platform/RegistryHive.h"

#include "platform/RegistryFile.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace pendrel::platform {

namespace {

// Seconds from 1601-01-01 to 1970-01-01.
constexpr qint64 kFileTimeEpochOffset = 11644473600LL;

QString systemError(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

QByteArray nativePath(const QString& path) {
    return QFile::encodeName(path);
}

// Loops because write may write only part of the buffer, and retries on EINTR; on any other error
// it returns false and leaves write's errno for the caller.
bool writeAll(int fd, const QByteArray& bytes) {
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n =
            ::write(fd, bytes.constData() + done, static_cast<size_t>(bytes.size() - done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        done += n;
    }
    return true;
}

// Reads until end of file with a 64 KiB stack buffer; on an error it returns false with read's
// errno, and bytes may then hold part of the file.
bool readAll(int fd, QByteArray* bytes) {
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (n == 0)
            return true;
        bytes->append(buffer, n);
    }
}

} // namespace

// Holds the hive's lock for its lifetime.
class RegistryHive::Lock {
public:
    // fd_ is -1 when the lock file could not be opened or flock failed; both cases are warned of,
    // and held() then reports false. The descriptor belongs to the hive, so the destructor only
    // unlocks it and never closes it.
    explicit Lock(RegistryHive& hive) : fd_(hive.ensureLockFile() ? hive.lockFd_ : -1) {
        if (fd_ < 0)
            return;
        int result;
        do {
            result = ::flock(fd_, LOCK_EX);
        } while (result != 0 && errno == EINTR);
        if (result != 0) {
            hive.warn(QStringLiteral("The registry file \"%1\" could not be locked: %2.")
                          .arg(hive.path_, systemError(errno)));
            fd_ = -1;
        }
    }
    ~Lock() {
        if (fd_ >= 0)
            ::flock(fd_, LOCK_UN);
    }
    Lock(const Lock&) = delete;
    Lock& operator=(const Lock&) = delete;
    bool held() const { return fd_ >= 0; }

private:
    int fd_;
};

// The defaults are in place before any read, and state_ starts as Unread, so the first refresh()
// always loads.
RegistryHive::RegistryHive(QString folder, const QString& fileName, HKEY root, Defaults defaults)
    : folder_(std::move(folder)), path_(folder_ + QLatin1Char('/') + fileName), root_(root),
      defaults_(std::move(defaults)) {
    resetToDefaults();
}

RegistryHive::~RegistryHive() {
    if (lockFd_ >= 0)
        ::close(lockFd_);
}

bool RegistryHive::refresh() {
    struct stat st {};
    if (::stat(nativePath(path_).constData(), &st) != 0) {
        if (errno != ENOENT)
            return unreadable(systemError(errno), {});
        // A missing file resets to the defaults only when something else was loaded before, so
        // repeated calls on a missing file keep the same tree.
        if (state_ != State::Loaded || identity_.exists) {
            resetToDefaults();
            identity_ = {};
            state_ = State::Loaded;
        }
        return true;
    }
    // The modification time in nanoseconds: tv_sec 2 and tv_nsec 5 give 2000000005.
    const Identity seen{true, st.st_dev, st.st_ino, st.st_size,
                        qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
    // An Unreadable or Unread state never matches here, so it always goes on to load().
    if (state_ == State::Loaded && identity_ == seen)
        return true;
    return load();
}

bool RegistryHive::load() {
    const int fd = ::open(nativePath(path_).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        // A file removed between stat and open counts as no file.
        if (errno == ENOENT) {
            resetToDefaults();
            identity_ = {};
            state_ = State::Loaded;
            return true;
        }
        return unreadable(systemError(errno), {});
    }
    struct stat st {};
    QByteArray bytes;
    const bool read = ::fstat(fd, &st) == 0 && readAll(fd, &bytes);
    // errno is saved before close, which may change it.
    const int readError = errno;
    ::close(fd);
    const Identity identity{true, st.st_dev, st.st_ino, st.st_size,
                            qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
    if (!read)
        return unreadable(systemError(readError), identity);

    // Passing the root keeps the sections of other roots unread, so they are written back as they
    // were.
    RegistryFileContents parsed = parseRegistryFile(bytes, root_);
    auto contents = std::make_unique<RegistryKey>(registryRootName(root_));
    for (const RegistryFileKey& key : parsed.keys)
        applyRegistryFileKey(*contents, key);
    kept_ = std::move(parsed.kept);
    unsavedOriginal_.clear();
    // No copy is needed when the parse failed but the formatted text is byte for byte the file,
    // since a write would then lose nothing.
    if (!parsed.ok && formatRegistryFile(root_, *contents, kept_) != bytes)
        unsavedOriginal_ = bytes;
    contents_ = std::move(contents);
    identity_ = identity;
    state_ = State::Loaded;
    lastUnreadable_.clear();
    warnOfKeptLines();
    return true;
}

// Warns only when some wrong line's text was not warned of before, but then lists every wrong
// line. Comment lines are never listed.
void RegistryHive::warnOfKeptLines() {
    std::vector<const RegistryKeptLines*> wrong;
    bool news = false;
    for (const RegistryKeptLines& lines : kept_) {
        if (lines.isComment())
            continue;
        wrong.push_back(&lines);
        // The insert comes first so that it runs for every line, even after news is already true.
        news = warnedOf_.insert(lines.text).second || news;
    }
    if (!news)
        return;
    // Enough to find them; a file of nothing but wrong lines would fill the screen.
    constexpr std::size_t kListed = 12;
    QString message = QStringLiteral("The registry file \"%1\" has lines that could not be read. "
                                     "They take no effect, and they are kept in the file as "
                                     "they are until they are corrected:")
                          .arg(path_);
    // With 15 wrong lines, 12 are listed, followed by "... and 3 more."
    for (std::size_t i = 0; i < wrong.size() && i < kListed; ++i)
        message += QStringLiteral("\nline %1: %2").arg(wrong[i]->line).arg(wrong[i]->reason);
    if (wrong.size() > kListed)
        message += QStringLiteral("\n... and %1 more.").arg(wrong.size() - kListed);
    if (!unsavedOriginal_.isEmpty())
        message += QStringLiteral("\nBefore the file is first changed, a copy of it as it is now "
                                  "is kept beside it as \"%1.broken-<date>-<time>\".")
                       .arg(QFileInfo(path_).fileName());
    warn(message);
}

// O_EXCL never overwrites an earlier copy: a second copy within the same second is named
// ".broken-<stamp>-2", then -3, and so on. Any error other than EEXIST stops the loop.
bool RegistryHive::keepCopy() {
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString aside = path_ + QStringLiteral(".broken-") + stamp;
    int fd = -1;
    for (int n = 2; fd < 0; ++n) {
        fd = ::open(nativePath(aside).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0 && errno != EEXIST)
            break;
        if (fd < 0)
            aside = path_ + QStringLiteral(".broken-%1-%2").arg(stamp).arg(n);
    }
    bool written = fd >= 0 && writeAll(fd, unsavedOriginal_) && ::fsync(fd) == 0;
    int error = errno;
    if (fd >= 0 && ::close(fd) != 0 && written) {
        written = false;
        error = errno;
    }
    // A partial copy is removed. Returning false makes writeFile leave the original untouched, and
    // unsavedOriginal_ stays set so the next write tries again.
    if (!written) {
        if (fd >= 0)
            ::unlink(nativePath(aside).constData());
        warn(QStringLiteral("The registry file \"%1\" was not changed: a copy of it could not be "
                            "kept as \"%2\": %3.")
                 .arg(path_, aside, systemError(error)));
        return false;
    }
    unsavedOriginal_.clear();
    return true;
}

bool RegistryHive::writeFile() {
    // The lines that could not be read are written back, but not in the
    // place or the form they had: the file as it was stays beside it.
    if (!unsavedOriginal_.isEmpty() && !keepCopy())
        return false;
    // The temporary file sits beside the target, so rename replaces it within one filesystem.
    // O_TRUNC discards anything left by a write that crashed.
    const QByteArray bytes = formatRegistryFile(root_, *contents_, kept_);
    const QByteArray target = nativePath(path_);
    const QByteArray temporary = target + ".new";
    const int fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) {
        warn(QStringLiteral("The registry file \"%1\" could not be written: %2.")
                 .arg(path_, systemError(errno)));
        return false;
    }
    struct stat st {};
    // fstat on the written descriptor gives the identity the file has after the rename, so the
    // next refresh() sees this write as current and does not read it again.
    bool written = writeAll(fd, bytes) && ::fsync(fd) == 0 && ::fstat(fd, &st) == 0;
    int error = errno;
    if (::close(fd) != 0 && written) {
        written = false;
        error = errno;
    }
    if (written && ::rename(temporary.constData(), target.constData()) != 0) {
        written = false;
        error = errno;
    }
    if (!written) {
        ::unlink(temporary.constData());
        warn(QStringLiteral("The registry file \"%1\" could not be written: %2.")
                 .arg(path_, systemError(error)));
        return false;
    }
    // Make the rename itself last through a power loss. The new text is in place
    // for every reader already, so a failure here changes nothing of the result.
    const int dir = ::open(nativePath(folder_).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    identity_ = {true, st.st_dev, st.st_ino, st.st_size,
                 qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
    state_ = State::Loaded;
    return true;
}

LSTATUS RegistryHive::change(const Edit& edit) {
    // The folder must exist before the lock file and the ".new" file can be created in it.
    if (!QDir().mkpath(folder_)) {
        warn(QStringLiteral("The registry folder \"%1\" could not be created.").arg(folder_));
        return ERROR_REGISTRY_IO_FAILED;
    }
    // The lock is held through refresh, edit and write, so no other process can commit between
    // this read and this write.
    Lock lock(*this);
    if (!lock.held() || !refresh())
        return ERROR_REGISTRY_IO_FAILED;
    bool changed = false;
    const LSTATUS status = edit(*contents_, &changed);
    // An edit that changed nothing writes nothing.
    if (status == ERROR_SUCCESS && !changed)
        return ERROR_SUCCESS;
    if (status == ERROR_SUCCESS && writeFile())
        return ERROR_SUCCESS;
    // Back to what the file holds.
    state_ = State::Unread;
    refresh();
    return status == ERROR_SUCCESS ? ERROR_REGISTRY_IO_FAILED : status;
}

qint64 RegistryHive::lastWriteTime() const {
    if (!identity_.exists)
        return 0;
    // Converts nanoseconds since 1970 to 100 ns units since 1601: modifiedNs 1500000000 gives (1 +
    // 11644473600) * 10000000 + 5000000 = 116444736015000000.
    return (identity_.modifiedNs / 1000000000 + kFileTimeEpochOffset) * 10000000 +
           (identity_.modifiedNs % 1000000000) / 100;
}

std::vector<QString> RegistryHive::takeWarnings() {
    return std::exchange(warnings_, {});
}

void RegistryHive::resetToDefaults() {
    contents_ = std::make_unique<RegistryKey>(registryRootName(root_));
    // Clearing these keeps the lines and the copy of a vanished file out of the next write.
    kept_.clear();
    unsavedOriginal_.clear();
    if (defaults_)
        defaults_(*contents_);
}

bool RegistryHive::unreadable(const QString& reason, const Identity& identity) {
    state_ = State::Unreadable;
    identity_ = identity;
    // Each distinct reason is warned of once. load() clears lastUnreadable_, so the same failure
    // after a good read is warned of again.
    if (reason != lastUnreadable_) {
        lastUnreadable_ = reason;
        warn(QStringLiteral("The registry file \"%1\" cannot be read: %2. Nothing is written to "
                            "it until it can be read again.")
                 .arg(path_, reason));
    }
    return false;
}

void RegistryHive::warn(const QString& message) {
    warnings_.push_back(message);
}

bool RegistryHive::ensureLockFile() {
    if (lockFd_ >= 0)
        return true;
    // Opened once and kept open until the destructor closes it. Because it is a separate file, the
    // lock stays on the same inode while the hive file itself is replaced by rename.
    lockFd_ = ::open(nativePath(path_ + QStringLiteral(".lock")).constData(),
                     O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (lockFd_ < 0) {
        warn(QStringLiteral("The registry file \"%1\" could not be locked: %2.")
                 .arg(path_, systemError(errno)));
        return false;
    }
    return true;
}

} // namespace pendrel::platform
