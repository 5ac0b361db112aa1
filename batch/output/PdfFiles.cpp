#include "batch/output/PdfFiles.h"

#include "platform/Failure.h"
#include "platform/PdfWriterDriver.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <linux/openat2.h>
#include <memory>
#include <qpdf/Pl_Discard.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFEFStreamObjectHelper.hh>
#include <qpdf/QPDFEmbeddedFileDocumentHelper.hh>
#include <qpdf/QPDFFileSpecObjectHelper.hh>
#include <qpdf/QPDFWriter.hh>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace pendrel::batch {

namespace {

const QString kTemporaryPrefix = QStringLiteral(".pendrel-");
const QString kTemporarySuffix = QStringLiteral(".part");

QString systemReason(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

QByteArray native(const QString& name) {
    return QFile::encodeName(name);
}

QByteArray readAt(int fd, qint64 offset, qint64 size) {
    QByteArray bytes(size, Qt::Uninitialized);
    const ssize_t n = ::pread(fd, bytes.data(), static_cast<size_t>(size), offset);
    bytes.resize(n > 0 ? n : 0);
    return bytes;
}

// One folder below `parent`, made when missing; a link is never followed.
int openChildFolder(int parent, const QString& name, QString* reason) {
    const QByteArray child = native(name);
    constexpr int flags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
    int fd = ::openat(parent, child.constData(), flags);
    if (fd < 0 && errno == ENOENT) {
        if (::mkdirat(parent, child.constData(), 0777) != 0 && errno != EEXIST) {
            *reason =
                QStringLiteral("the folder %1 cannot be made: %2").arg(name, systemReason(errno));
            return -1;
        }
        // The new folder's own name is kept on the disk with its files.
        ::fsync(parent);
        fd = ::openat(parent, child.constData(), flags);
    }
    if (fd < 0) {
        const int error = errno;
        struct stat status {};
        const bool link = ::fstatat(parent, child.constData(), &status, AT_SYMLINK_NOFOLLOW) == 0 &&
                          S_ISLNK(status.st_mode);
        *reason = link ? QStringLiteral("%1 is a link, which is not followed").arg(name)
                       : QStringLiteral("the folder %1 cannot be opened: %2")
                             .arg(name, systemReason(error));
    }
    return fd;
}

// The whole relative path at once where the kernel can refuse every link and
// every way out of top itself; -1 when it cannot or a folder is missing.
int openBeneath(int top, const QByteArray& relative) {
#ifdef SYS_openat2
    open_how how{};
    how.flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS;
    return static_cast<int>(::syscall(SYS_openat2, top, relative.constData(), &how, sizeof how));
#else
    (void)top;
    (void)relative;
    return -1;
#endif
}

} // namespace

OpenFolder& OpenFolder::operator=(OpenFolder&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

OpenFolder::~OpenFolder() {
    if (fd_ >= 0)
        ::close(fd_);
}

OpenFolder openFolderBelow(const QString& top, const QString& relative, QString* reason) {
    OpenFolder folder(::open(native(top).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder.isOpen()) {
        *reason =
            QStringLiteral("the folder %1 cannot be opened: %2").arg(top, systemReason(errno));
        return {};
    }
    if (relative.isEmpty())
        return folder;
    if (const int fd = openBeneath(folder.fd(), native(relative)); fd >= 0)
        return OpenFolder(fd);
    // Missing folders, a link, or a kernel without openat2: one name at a time
    // from top, each opened without following a link.
    for (const QString& part : relative.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (part == QStringLiteral(".") || part == QStringLiteral("..")) {
            *reason = QStringLiteral("the folder %1 would leave the output folder").arg(relative);
            return {};
        }
        OpenFolder child(openChildFolder(folder.fd(), part, reason));
        if (!child.isOpen())
            return {};
        folder = std::move(child);
    }
    return folder;
}

bool isCompletePdf(const QString& path) {
    const QFileInfo info(path);
    QString reason;
    return isCompletePdf(openFolderBelow(info.absolutePath(), {}, &reason), info.fileName());
}

bool isCompletePdf(const OpenFolder& folder, const QString& name) {
    if (!folder.isOpen())
        return false;
    const int fd =
        ::openat(folder.fd(), native(name).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    std::FILE* stream = ::fdopen(fd, "rb");
    if (!stream) {
        ::close(fd);
        return false;
    }
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> closing(stream, std::fclose);
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) || status.st_size < 64)
        return false;
    const qint64 size = status.st_size;
    const qint64 tail = std::min<qint64>(size, 1024);
    if (!readAt(fd, 0, 5).startsWith("%PDF-") ||
        !readAt(fd, size - tail, tail).trimmed().endsWith("%%EOF"))
        return false;
    try {
        QPDF pdf;
        pdf.setSuppressWarnings(true);
        pdf.processFile(native(name).constData(), stream, false);
        if (pdf.getAllPages().empty())
            return false;
        // Every object is read and every stream decoded, so that damage in the
        // middle is seen as well as a missing end. Reading repairs what it can:
        // a file that needed a repair was not whole.
        Pl_Discard discard;
        for (QPDFObjectHandle& object : pdf.getAllObjects())
            if (object.isStream() && !object.pipeStreamData(&discard, 0, qpdf_dl_generalized))
                return false;
        return pdf.numWarnings() == 0;
    } catch (const std::exception&) {
        return false;
    }
}

int embedFiles(QPDF& pdf, const QList<mail::AttachmentContent>& attachments) {
    QPDFEmbeddedFileDocumentHelper files(pdf);
    // A file already embedded (the original message) keeps its name.
    QSet<QString> keys;
    for (const auto& [key, entry] : files.getEmbeddedFiles())
        keys.insert(QString::fromStdString(key));
    int embedded = 0;
    for (const mail::AttachmentContent& attachment : attachments) {
        if (attachment.embeddedItem || attachment.data.isNull())
            continue;
        QString name = attachment.fileName.isEmpty()
                           ? QStringLiteral("attachment-%1").arg(embedded + 1)
                           : attachment.fileName;
        QString key = name;
        for (int n = 2; keys.contains(key); ++n)
            key = QStringLiteral("%1 (%2)").arg(name).arg(n);
        keys.insert(key);
        auto stream = QPDFEFStreamObjectHelper::createEFStream(
            pdf,
            std::string(attachment.data.constData(), static_cast<size_t>(attachment.data.size())));
        // Nothing of the moment of the export: the message gives no file dates.
        if (QPDFObjectHandle params = stream.getObjectHandle().getDict().getKey("/Params");
            params.isDictionary()) {
            params.removeKey("/CreationDate");
            params.removeKey("/ModDate");
        }
        if (!attachment.mimeType.isEmpty())
            stream.setSubtype(attachment.mimeType.toStdString());
        auto entry = QPDFFileSpecObjectHelper::createFileSpec(pdf, key.toStdString(), stream);
        files.replaceEmbeddedFile(key.toStdString(), entry);
        ++embedded;
    }
    return embedded;
}

QByteArray embedAttachments(const QByteArray& bytes,
                            const QList<mail::AttachmentContent>& attachments) {
    try {
        QPDF pdf;
        pdf.setSuppressWarnings(true);
        pdf.processMemoryFile("printout", bytes.constData(), static_cast<size_t>(bytes.size()));
        if (embedFiles(pdf, attachments) == 0)
            return bytes;
        return writtenPdf(pdf, false);
    } catch (const std::exception& e) {
        throw Failure(QStringLiteral("the attachments could not be embedded: %1")
                          .arg(QString::fromUtf8(e.what())));
    }
}

namespace {

// Writes bytes under a new hidden temporary name in the folder, flushed to the
// disk when flush is set; gives the error number (0 on success) and the name
// in *temporary. On failure nothing is left.
int writeTemporary(const OpenFolder& folder, const QByteArray& bytes, bool flush,
                   QByteArray* temporary) {
    // The temporary name is short whatever the final one is, so a name at the
    // file system's length limit can still be written.
    static std::atomic<quint64> counter{0};
    int fd = -1;
    while (fd < 0) {
        *temporary = native(kTemporaryPrefix + QString::number(::getpid()) + QLatin1Char('-') +
                            QString::number(++counter) + kTemporarySuffix);
        // O_EXCL: never opens what already stands there, a link included.
        fd = ::openat(folder.fd(), temporary->constData(),
                      O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST)
            return errno;
    }
    int error = platform::writeAllBytes(fd, bytes);
    if (error == 0 && flush && ::fsync(fd) != 0)
        error = errno;
    if (::close(fd) != 0 && error == 0)
        error = errno;
    if (error != 0)
        ::unlinkat(folder.fd(), temporary->constData(), 0);
    return error;
}

} // namespace

QString writeWholeFiles(const OpenFolder& folder, const QList<QString>& names,
                        const QList<QByteArray>& contents, qsizetype* failed) {
    *failed = 0;
    if (!folder.isOpen())
        return QStringLiteral("its folder is not open");
    // A few files are flushed one by one, as a single file is. Many are
    // written first and flushed together: one flush of the file system costs
    // about what one file's flush costs (it also writes what other programs
    // have pending there, which is why a few files do not take it), where a
    // flush per file made ten thousand small files take minutes.
    constexpr qsizetype kFlushedTogether = 8;
    const bool together = names.size() >= kFlushedTogether;
    QList<QByteArray> temporaries;
    temporaries.reserve(names.size());
    const auto forget = [&](qsizetype renamed) {
        for (qsizetype i = 0; i < temporaries.size(); ++i)
            ::unlinkat(folder.fd(), (i < renamed ? native(names[i]) : temporaries[i]).constData(),
                       0);
    };
    for (qsizetype i = 0; i < names.size(); ++i) {
        QByteArray temporary;
        if (const int error = writeTemporary(folder, contents.value(i), !together, &temporary)) {
            forget(0);
            *failed = i;
            return systemReason(error);
        }
        temporaries << temporary;
    }
    if (together && ::syncfs(folder.fd()) != 0) {
        const int error = errno;
        forget(0);
        return systemReason(error);
    }
    for (qsizetype i = 0; i < names.size(); ++i) {
        if (::renameat(folder.fd(), temporaries[i].constData(), folder.fd(),
                       native(names[i]).constData()) != 0) {
            const int error = errno;
            // What was renamed goes under its name, the rest under its temporary one.
            forget(i);
            *failed = i;
            return systemReason(error);
        }
    }
    if (!temporaries.isEmpty() && ::fsync(folder.fd()) != 0) {
        const int error = errno;
        forget(names.size());
        return systemReason(error);
    }
    return {};
}

QString writeWholeFile(const OpenFolder& folder, const QString& name, const QByteArray& bytes) {
    if (!folder.isOpen())
        return QStringLiteral("its folder is not open");
    QByteArray temporary;
    if (const int error = writeTemporary(folder, bytes, true, &temporary))
        return systemReason(error);
    const QByteArray target = native(name);
    if (::renameat(folder.fd(), temporary.constData(), folder.fd(), target.constData()) != 0) {
        const int error = errno;
        // A full disk or a failing device leaves no hidden remnant behind.
        ::unlinkat(folder.fd(), temporary.constData(), 0);
        return systemReason(error);
    }
    if (::fsync(folder.fd()) != 0) {
        const int error = errno;
        ::unlinkat(folder.fd(), target.constData(), 0);
        return systemReason(error);
    }
    return {};
}

QString writeWholeFile(const QString& path, const QByteArray& bytes) {
    const QFileInfo info(path);
    QString reason;
    const OpenFolder folder = openFolderBelow(info.absolutePath(), {}, &reason);
    if (!folder.isOpen())
        return reason;
    return writeWholeFile(folder, info.fileName(), bytes);
}

void removeFile(const OpenFolder& folder, const QString& name) {
    if (folder.isOpen())
        ::unlinkat(folder.fd(), native(name).constData(), 0);
}

void removeAbandonedTemporaries(const OpenFolder& folder) {
    static const QRegularExpression pattern(QStringLiteral("^\\.pendrel-(\\d+)-\\d+\\.part$"));
    if (!folder.isOpen())
        return;
    const int fd = ::openat(folder.fd(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* dir = fd >= 0 ? ::fdopendir(fd) : nullptr;
    if (!dir) {
        if (fd >= 0)
            ::close(fd);
        return;
    }
    QList<QByteArray> abandoned;
    while (const dirent* entry = ::readdir(dir)) {
        const auto match = pattern.match(QFile::decodeName(entry->d_name));
        if (!match.hasMatch())
            continue;
        const pid_t pid = static_cast<pid_t>(match.captured(1).toLongLong());
        if (pid != ::getpid() && ::kill(pid, 0) != 0 && errno == ESRCH)
            abandoned << QByteArray(entry->d_name);
    }
    ::closedir(dir);
    for (const QByteArray& name : abandoned)
        ::unlinkat(folder.fd(), name.constData(), 0);
}

void removeAbandonedTemporaries(const QString& folder) {
    QString reason;
    removeAbandonedTemporaries(openFolderBelow(folder, {}, &reason));
}

QByteArray writtenPdf(QPDF& pdf, bool deterministicId) {
    QPDFWriter writer(pdf);
    writer.setOutputMemory();
    writer.setDeterministicID(deterministicId);
    // A stream's data ends before the line end that precedes "endstream", so
    // that its length is exactly what is between the two keywords' lines.
    writer.setNewlineBeforeEndstream(true);
    writer.write();
    auto buffer = writer.getBufferSharedPointer();
    return QByteArray(reinterpret_cast<const char*>(buffer->getBuffer()),
                      static_cast<qsizetype>(buffer->getSize()));
}

} // namespace pendrel::batch
