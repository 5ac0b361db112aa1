#include "platform/PdfWriterDriver.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pendrel::platform {

QString fitFileName(const QString& path, int maxBytes) {
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    const QString folder = path.left(slash + 1);
    const QString name = path.mid(slash + 1);
    if (name.toUtf8().size() <= maxBytes)
        return path;
    // Keep the tail that makes the name unique and typed.
    static const QRegularExpression numberedTail(QStringLiteral("_\\d+\\.[^.]*$"));
    static const QRegularExpression extension(QStringLiteral("\\.[^.]{1,16}$"));
    QRegularExpressionMatch match = numberedTail.match(name);
    if (!match.hasMatch())
        match = extension.match(name);
    const QString tail = match.hasMatch() ? match.captured(0) : QString();
    QString head = name.left(name.size() - tail.size());
    const int room = maxBytes - static_cast<int>(tail.toUtf8().size());
    while (!head.isEmpty() && head.toUtf8().size() > room) {
        head.chop(1);
        if (!head.isEmpty() && head.back().isHighSurrogate())
            head.chop(1);
    }
    return folder + head + tail;
}

namespace {

QString systemReason(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

// The folder part of a native path: "." for a bare name, "/" for the root's files.
QByteArray folderOf(const QByteArray& path) {
    const qsizetype slash = path.lastIndexOf('/');
    if (slash < 0)
        return QByteArrayLiteral(".");
    return slash == 0 ? QByteArrayLiteral("/") : path.left(slash);
}

} // namespace

int writeAllBytes(int fd, const QByteArray& bytes) {
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n =
            ::write(fd, bytes.constData() + done, static_cast<size_t>(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return n < 0 ? errno : EIO;
        done += n;
    }
    return 0;
}

QString writeFileAtomically(const QString& path, const QByteArray& bytes,
                            const FileWriteCall& write) {
    const QByteArray target = QFile::encodeName(path);
    // The temporary name does not grow with the target's, so any name that fits
    // the file system can be replaced.
    static std::atomic<unsigned> counter{0};
    const QByteArray stem =
        folderOf(target) + "/.pdfwriter-" + QByteArray::number(::getpid()) + '-';
    QByteArray temporary;
    int fd = -1;
    while (fd < 0) {
        temporary = stem + QByteArray::number(counter++);
        // O_EXCL: never opens what already stands there, a link included.
        fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST)
            return systemReason(errno);
    }
    // A file that is replaced keeps its permissions; a link does not hand on its target's.
    struct stat old {};
    int error = 0;
    if (::lstat(target.constData(), &old) == 0 && S_ISREG(old.st_mode) &&
        ::fchmod(fd, old.st_mode & 07777) != 0)
        error = errno;
    if (error == 0)
        error = write(fd, bytes);
    if (error == 0 && ::fsync(fd) != 0)
        error = errno;
    if (::close(fd) != 0 && error == 0)
        error = errno;
    // rename() replaces a link at the target itself, never the file it points to.
    if (error == 0 && ::rename(temporary.constData(), target.constData()) != 0)
        error = errno;
    if (error != 0) {
        ::unlink(temporary.constData());
        return systemReason(error);
    }
    return {};
}

QString PdfWriterDriver::readValue(const QString& name) {
    RegistryValue value;
    if (registry_.readValue(HKEY_CURRENT_USER, kKey, name, &value) != ERROR_SUCCESS)
        return {};
    return value.toText().value_or(QString());
}

void PdfWriterDriver::print(const PrintJob& job) {
    QString path = readValue(QStringLiteral("OutputFile"));
    if (readValue(QStringLiteral("BypassSaveAs")) != QStringLiteral("1")) {
        path = ui_.saveFileName(QStringLiteral("Save PDF File As"), path,
                                QStringLiteral("PDF Files (*.pdf)|*.pdf|"), nullptr);
        if (path.isEmpty())
            return; // the user cancelled the job
    }
    if (path.isEmpty()) {
        report(path, QStringLiteral("No output file is set for this job."));
        return;
    }
    const QString target = fitFileName(path);
    struct stat folder {};
    int folderError = 0;
    if (::stat(folderOf(QFile::encodeName(target)).constData(), &folder) != 0)
        folderError = errno;
    else if (!S_ISDIR(folder.st_mode))
        folderError = ENOTDIR;
    if (folderError != 0) {
        report(target, folderError == ENOENT ? QStringLiteral("The folder does not exist.")
                                             : systemReason(folderError));
        return;
    }
    // A link at the target is replaced, not followed; the user learns that the
    // name held a link and that what it pointed to was left as it was.
    const QFileInfo before(target);
    const QString linkedFile = before.isSymLink() ? before.symLinkTarget() : QString();
    const QString reason = writeFileAtomically(target, job.pdf, write_);
    if (!reason.isEmpty()) {
        report(target, reason);
        return;
    }
    lastWritten_ = target;
    if (before.isSymLink())
        ui_.messageBox({QStringLiteral("A link stood at the name of this PDF file:\r\n") + target +
                            QStringLiteral("\r\n\r\nThe PDF file has replaced the link. The file "
                                           "it pointed to was not written:\r\n") +
                            linkedFile,
                        kPdfWriterName, MessageIcon::Information, MessageButtons::Ok});
}

void PdfWriterDriver::report(const QString& path, const QString& reason) {
    ui_.messageBox({QStringLiteral("The PDF file could not be written:\r\n") + path +
                        QStringLiteral("\r\n\r\n") + reason,
                    kPdfWriterName, MessageIcon::Critical, MessageButtons::Ok});
}

} // namespace pendrel::platform
