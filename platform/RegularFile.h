#pragma once
// A file opened for reading only when it is a plain file. Opening a FIFO waits
// for a writer for ever, and a device or socket holds nothing of a mail store;
// a file the walk checked may also be swapped for a link or a FIFO before it is
// opened. So the file is opened without waiting (O_NONBLOCK), through no link
// in its last part when asked (O_NOFOLLOW), and what was opened is checked
// again (fstat) before a byte is read.
#include <QString>

namespace pendrel::platform {

enum class LastLink {
    Follow, // a path the user named: a link there is what they meant
    Refuse, // a path found by a walk, which resolved its links already
};

class RegularFile {
public:
    RegularFile(const QString& path, LastLink link);
    ~RegularFile();
    RegularFile(RegularFile&& other) noexcept;
    RegularFile(const RegularFile&) = delete;
    RegularFile& operator=(const RegularFile&) = delete;
    RegularFile& operator=(RegularFile&&) = delete;

    bool isOpen() const { return fd_ >= 0; }
    // The open descriptor (blocking again), or -1; still owned by this object.
    int fd() const { return fd_; }
    // Gives the descriptor away (to a QFile or a stream that closes it).
    int release();
    // Why the file is not open: the system's reason ("Permission denied"), or
    // what it is instead of a file ("a FIFO (named pipe)").
    const QString& error() const { return error_; }
    // Whether it is not opened for being no plain file (error() says what).
    bool isNoFile() const { return noFile_; }
    qint64 size() const { return size_; }

private:
    int fd_ = -1;
    qint64 size_ = 0;
    QString error_;
    bool noFile_ = false;
};

// What a file-system entry of this mode is, in a few words ("a FIFO (named
// pipe)", "a socket"); empty for a plain file, a folder or a link.
QString specialFileKind(unsigned mode);

} // namespace pendrel::platform
