#include "readers/msg/olecf/File.h"

#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstring>
#include <sys/mman.h>
#include <unistd.h>
#include <utility>

namespace pendrel::readers::olecf {

namespace {

Failure systemFailure(const QString& what) {
    return Failure(what + QStringLiteral(" (") + QString::fromLocal8Bit(std::strerror(errno)) +
                   u')');
}

// libolecf sizes its tables by what the file's header declares before it checks
// that the file holds them: a header of a few hundred bytes that claims millions
// of allocation sectors makes it ask for gigabytes. A header is only handed to
// the library when each count it declares fits in the file (the counts of the
// compound file's header: sector size, FAT, mini FAT and DIFAT sectors).
bool headerFits(const QByteArray& localPath, qint64 size) {
    QFile file(QFile::decodeName(localPath));
    if (!file.open(QIODevice::ReadOnly))
        return true; // the library says why it cannot read it
    const QByteArray header = file.read(0x50);
    if (header.size() < 0x50)
        return true; // too short to declare anything: the library refuses it
    const auto number = [&](int offset, int bytes) {
        quint32 value = 0;
        for (int i = bytes - 1; i >= 0; --i)
            value = (value << 8) | quint8(header[offset + i]);
        return qint64(value);
    };
    const qint64 sectorShift = number(0x1E, 2);
    if (sectorShift != 9 && sectorShift != 12)
        return false;
    const qint64 sectors = size >> sectorShift;
    return number(0x2C, 4) <= sectors && number(0x40, 4) <= sectors && number(0x48, 4) <= sectors;
}

} // namespace

File::File(const QString& path) {
    size_ = QFileInfo(path).size();
    open(QFile::encodeName(path));
}

// libolecf reads files by name. Bytes in memory get a name without touching a
// disk: an anonymous memory file, named through this process's descriptor
// table. The file keeps the descriptor as long as it is open, so the bytes are
// there however libolecf reads them, and gone with the file.
File File::fromBytes(const QByteArray& bytes) {
    File file;
    file.memory_ = ::memfd_create("pendrel-msg", MFD_CLOEXEC);
    if (file.memory_ < 0)
        throw systemFailure(QStringLiteral("The attached message could not be held for reading"));
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t written = ::write(file.memory_, bytes.constData() + done,
                                        static_cast<size_t>(bytes.size() - done));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            throw systemFailure(
                QStringLiteral("The attached message could not be held for reading"));
        done += written;
    }
    file.size_ = bytes.size();
    file.open(QByteArrayLiteral("/proc/self/fd/") + QByteArray::number(file.memory_));
    return file;
}

void File::open(const QByteArray& localPath) {
    if (!headerFits(localPath, size_))
        throw Failure(QStringLiteral("The file is not an Outlook message file that can be read "
                                     "(its header declares more than the file holds)"));
    Error error;
    if (libolecf_file_initialize(&file_, error.out()) != 1)
        throw failure(QStringLiteral("The compound file reader could not be started"), error);
    if (libolecf_file_open(file_, localPath.constData(), LIBOLECF_OPEN_READ, error.out()) != 1) {
        const Failure opening = failure(
            QStringLiteral("The file is not an Outlook message file that can be read"), error);
        libolecf_file_free(&file_, nullptr);
        throw opening;
    }
    open_ = true;
}

File::File(File&& other) noexcept
    : file_(std::exchange(other.file_, nullptr)), open_(std::exchange(other.open_, false)),
      size_(other.size_), memory_(std::exchange(other.memory_, -1)) {}

File::~File() {
    if (file_ != nullptr) {
        if (open_)
            libolecf_file_close(file_, nullptr);
        libolecf_file_free(&file_, nullptr);
    }
    if (memory_ >= 0)
        ::close(memory_);
}

Item File::root() const {
    Error error;
    libolecf_item_t* root = nullptr;
    if (libolecf_file_get_root_item(file_, &root, error.out()) != 1)
        throw failure(QStringLiteral("The file's top storage could not be read"), error);
    return Item(root);
}

} // namespace pendrel::readers::olecf
