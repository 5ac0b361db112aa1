#include "platform/RegularFile.h"

#include <QFile>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pendrel::platform {

QString specialFileKind(unsigned mode) {
    switch (mode & S_IFMT) {
    case S_IFIFO:
        return QStringLiteral("a FIFO (named pipe)");
    case S_IFSOCK:
        return QStringLiteral("a socket");
    case S_IFCHR:
        return QStringLiteral("a character device");
    case S_IFBLK:
        return QStringLiteral("a block device");
    default:
        return {};
    }
}

RegularFile::RegularFile(const QString& path, LastLink link) {
    int flags = O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY;
    if (link == LastLink::Refuse)
        flags |= O_NOFOLLOW;
    const int fd = ::open(QFile::encodeName(path).constData(), flags);
    if (fd < 0) {
        error_ = errno == ELOOP && link == LastLink::Refuse
                     ? QStringLiteral("it became a link after it was found")
                     : QString::fromLocal8Bit(std::strerror(errno));
        return;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        error_ = QString::fromLocal8Bit(std::strerror(errno));
        ::close(fd);
        return;
    }
    if (!S_ISREG(info.st_mode)) {
        error_ = S_ISDIR(info.st_mode) ? QStringLiteral("a folder") : specialFileKind(info.st_mode);
        if (error_.isEmpty())
            error_ = QStringLiteral("not a plain file");
        noFile_ = true;
        ::close(fd);
        return;
    }
    // Reads of a plain file never wait anyway; blocking again keeps the
    // descriptor ordinary for whoever reads it.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    fd_ = fd;
    size_ = qint64(info.st_size);
}

RegularFile::~RegularFile() {
    if (fd_ >= 0)
        ::close(fd_);
}

RegularFile::RegularFile(RegularFile&& other) noexcept
    : fd_(other.fd_), size_(other.size_), error_(std::move(other.error_)), noFile_(other.noFile_) {
    other.fd_ = -1;
}

int RegularFile::release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
}

} // namespace pendrel::platform
