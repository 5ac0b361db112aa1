#pragma once
// One hive of the registry, kept as an export text file (see RegistryFile.h), e.g.
// "<folder>/HKCU.reg".
//
// Several processes may use the same file (the program and the printer driver).
// A change takes the hive's lock (flock on "<file>.lock"), reads the file again
// when it changed on disk, applies the change and writes the whole hive to
// "<file>.new", flushes it to the disk and renames it over the file. A reader
// therefore finds either the old or the new text, never a half-written one, and a
// crash at any moment leaves the last committed state. Reads take no lock; they
// re-read the file whenever its identity (inode, size, modification time)
// differs from the one last read.
//
// Lines of the file that cannot be parsed are never dropped: the rest of the file
// is used, those lines are kept and written back with every change (see
// RegistryFile.h), and a warning names the file and each line with its reason.
// Before the first change rewrites such a file, a copy of it as it was is kept
// beside it as "<file>.broken-<yyyyMMdd-HHmmss>", unless the file is already in
// the form a write gives it. A file that exists but cannot be read (no
// permission, an I/O error) makes every operation fail until it can be read
// again; nothing is written over it.
#include "platform/RegistryFile.h"
#include "platform/RegistryTree.h"

#include <QString>
#include <functional>
#include <memory>
#include <set>
#include <sys/types.h>
#include <vector>

namespace pendrel::platform {

class RegistryHive {
public:
    // Fills a hive that has no file yet: the entries this installation provides.
    using Defaults = std::function<void(RegistryKey& hive)>;
    // Changes the hive; sets *changed when it did. A result other than
    // ERROR_SUCCESS must leave the hive as it was.
    using Edit = std::function<LSTATUS(RegistryKey& hive, bool* changed)>;

    RegistryHive(QString folder, const QString& fileName, HKEY root, Defaults defaults = {});
    ~RegistryHive();
    RegistryHive(const RegistryHive&) = delete;
    RegistryHive& operator=(const RegistryHive&) = delete;

    HKEY root() const { return root_; }
    const QString& filePath() const { return path_; }

    // Brings the contents up to date with the file. False when the file cannot be
    // read; contents() must not be used then.
    bool refresh();
    const RegistryKey& contents() const { return *contents_; }

    // Applies the edit to the newest contents under the lock and commits it.
    // ERROR_REGISTRY_IO_FAILED when the file could not be read or written; then the
    // contents are those of the file, without the edit.
    LSTATUS change(const Edit& edit);

    // The file's last change as a Windows file time (100 ns since 1601); 0 when
    // the hive has no file.
    qint64 lastWriteTime() const;

    // Messages about files that could not be read or written, oldest first; each
    // is handed out once.
    std::vector<QString> takeWarnings();

private:
    struct Identity {
        bool exists = false;
        dev_t device = 0;
        ino_t inode = 0;
        off_t size = 0;
        qint64 modifiedNs = 0;
        bool operator==(const Identity&) const = default;
    };
    enum class State { Unread, Loaded, Unreadable };
    class Lock;

    bool load();
    void warnOfKeptLines();
    bool keepCopy();
    bool writeFile();
    void resetToDefaults();
    bool unreadable(const QString& reason, const Identity& identity);
    void warn(const QString& message);
    bool ensureLockFile();

    QString folder_;
    QString path_;
    HKEY root_;
    Defaults defaults_;
    std::unique_ptr<RegistryKey> contents_;
    // The lines of the file that could not be read.
    std::vector<RegistryKeptLines> kept_;
    // The file as read, to be copied aside before the first write; empty when a
    // write would lose nothing of it.
    QByteArray unsavedOriginal_;
    // The kept lines the user was told of already.
    std::set<QByteArray> warnedOf_;
    State state_ = State::Unread;
    Identity identity_;
    QString lastUnreadable_;
    int lockFd_ = -1;
    std::vector<QString> warnings_;
};

} // namespace pendrel::platform
