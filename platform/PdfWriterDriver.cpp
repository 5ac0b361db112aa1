#include "platform/PdfWriterDriver.h"

#include <QFile>
#include <QFileInfo>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pendrel::platform {

namespace {

// The bytes a character takes in UTF-8, the surrogate pair counted once.
int utf8Bytes(char32_t code) {
    return code < 0x80 ? 1 : code < 0x800 ? 2 : code < 0x10000 ? 3 : 4;
}

// How many UTF-16 units of text, from its start, fit in maxBytes of UTF-8
// without splitting a character. Reads no further than what fits.
qsizetype unitsWithin(QStringView text, qsizetype maxBytes) {
    qsizetype units = 0;
    qsizetype bytes = 0;
    while (units < text.size()) {
        const QChar c = text[units];
        const bool pair =
            c.isHighSurrogate() && units + 1 < text.size() && text[units + 1].isLowSurrogate();
        const int size = pair ? 4 : utf8Bytes(c.unicode());
        if (bytes + size > maxBytes)
            break;
        bytes += size;
        units += pair ? 2 : 1;
    }
    return units;
}

// The tail that makes a name unique and typed: "_N.ext" when the last extension
// follows a number, else an extension of at most 16 characters, else nothing.
qsizetype tailStart(QStringView name) {
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return name.size();
    qsizetype digits = dot;
    while (digits > 0 && name[digits - 1].isDigit() && name[digits - 1].unicode() < 0x80)
        --digits;
    if (digits < dot && digits > 0 && name[digits - 1] == QLatin1Char('_'))
        return digits - 1;
    const qsizetype extension = name.size() - dot - 1;
    return extension >= 1 && extension <= 16 ? dot : name.size();
}

} // namespace

QString cutToUtf8Bytes(QStringView text, int maxBytes) {
    return text.left(unitsWithin(text, maxBytes)).toString();
}

QString fitFileName(const QString& path, int maxBytes) {
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    const QStringView name = QStringView(path).mid(slash + 1);
    // Every UTF-16 unit is at least one byte, so a name of few units fits
    // without counting, and a huge one is only read at its two ends.
    if (name.size() <= maxBytes / 3 || unitsWithin(name, maxBytes) == name.size())
        return path;
    qsizetype tail = tailStart(name);
    // Counted as unitsWithin() counts: a pair is four bytes, a lone surrogate the
    // three of the replacement it becomes.
    qsizetype tailBytes = 0;
    for (qsizetype i = tail; i < name.size(); ++i) {
        const bool pair =
            name[i].isHighSurrogate() && i + 1 < name.size() && name[i + 1].isLowSurrogate();
        tailBytes += pair ? 4 : utf8Bytes(name[i].unicode());
        i += pair ? 1 : 0;
    }
    if (tailBytes > maxBytes) { // an odd name whose "extension" is all of it
        tail = name.size();
        tailBytes = 0;
    }
    const QStringView head = name.left(tail);
    const qsizetype kept = unitsWithin(head, maxBytes - tailBytes);
    QString fitted = path.left(slash + 1);
    fitted.append(head.left(kept)).append(name.mid(tail));
    return fitted;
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
