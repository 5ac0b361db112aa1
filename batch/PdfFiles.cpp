/*
 * Checks whether a PDF on disk is whole, embeds attachments in a PDF held in memory, and writes
 * files under a temporary name that is then renamed into place. The PDF work goes through the qpdf
 * library. Temporaries are named ".pendrel-PID-N.part", so a later run can tell which process left
 * them and remove those whose process has ended.
 */
#include "batch/PdfFiles.h"

#include "platform/Failure.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <qpdf/Pl_Discard.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFEFStreamObjectHelper.hh>
#include <qpdf/QPDFEmbeddedFileDocumentHelper.hh>
#include <qpdf/QPDFFileSpecObjectHelper.hh>
#include <qpdf/QPDFWriter.hh>
#include <unistd.h>

namespace pendrel::batch {

namespace {

const QString kTemporaryPrefix = QStringLiteral(".pendrel-");
const QString kTemporarySuffix = QStringLiteral(".part");

bool endsWithEofMarker(QFile& file) {
    const qint64 size = file.size();
    // At most the last 1024 bytes are read. Trimming lets "%%EOF\n" count.
    const qint64 tail = std::min<qint64>(size, 1024);
    if (!file.seek(size - tail))
        return false;
    return file.read(tail).trimmed().endsWith("%%EOF");
}

} // namespace

bool isCompletePdf(const QString& path) {
    QFile file(path);
    // A file under 64 bytes is refused before any parsing.
    if (!file.open(QIODevice::ReadOnly) || file.size() < 64)
        return false;
    if (!file.read(5).startsWith("%PDF-") || !endsWithEofMarker(file))
        return false;
    file.close();
    try {
        QPDF pdf;
        pdf.setSuppressWarnings(true);
        pdf.processFile(QFile::encodeName(path).constData());
        if (pdf.getAllPages().empty())
            return false;
        // Every object is read and every stream decoded, so that damage in the
        // middle is seen as well as a missing end. Reading repairs what it can:
        // a file that needed a repair was not whole.
        Pl_Discard discard;
        // Decoding with general filters reads each stream through to its end. A false result means
        // the data could not be decoded.
        for (QPDFObjectHandle& object : pdf.getAllObjects())
            if (object.isStream() && !object.pipeStreamData(&discard, 0, qpdf_dl_generalized))
                return false;
        // qpdf records each repair it makes as a warning, so any warning means the file was not
        // whole.
        return pdf.numWarnings() == 0;
    } catch (const std::exception&) {
        return false;
    }
}

QByteArray embedAttachments(const QByteArray& bytes,
                            const QList<mail::AttachmentContent>& attachments) {
    try {
        QPDF pdf;
        pdf.setSuppressWarnings(true);
        pdf.processMemoryFile("printout", bytes.constData(), static_cast<size_t>(bytes.size()));
        QPDFEmbeddedFileDocumentHelper files(pdf);
        QSet<QString> keys;
        int embedded = 0;
        for (const mail::AttachmentContent& attachment : attachments) {
            // Attached messages and attachments with null data are skipped. Data that is empty but
            // not null is still embedded.
            if (attachment.embeddedItem || attachment.data.isNull())
                continue;
            // An attachment with no name is numbered by how many were embedded before it; the
            // third one embedded without a name becomes "attachment-3".
            QString name = attachment.fileName.isEmpty()
                               ? QStringLiteral("attachment-%1").arg(embedded + 1)
                               : attachment.fileName;
            QString key = name;
            // Three attachments named "a.txt" are stored as "a.txt", "a.txt (2)" and "a.txt (3)".
            for (int n = 2; keys.contains(key); ++n)
                key = QStringLiteral("%1 (%2)").arg(name).arg(n);
            keys.insert(key);
            auto stream = QPDFEFStreamObjectHelper::createEFStream(
                pdf, std::string(attachment.data.constData(),
                                 static_cast<size_t>(attachment.data.size())));
            if (!attachment.mimeType.isEmpty())
                stream.setSubtype(attachment.mimeType.toStdString());
            auto spec = QPDFFileSpecObjectHelper::createFileSpec(pdf, key.toStdString(), stream);
            files.replaceEmbeddedFile(key.toStdString(), spec);
            ++embedded;
        }
        // When nothing was embedded, the input bytes come back unchanged and the PDF is not
        // rewritten.
        if (embedded == 0)
            return bytes;
        QPDFWriter writer(pdf);
        writer.setOutputMemory();
        writer.write();
        auto buffer = writer.getBufferSharedPointer();
        return QByteArray(reinterpret_cast<const char*>(buffer->getBuffer()),
                          static_cast<qsizetype>(buffer->getSize()));
    } catch (const std::exception& e) {
        throw Failure(QStringLiteral("the attachments could not be embedded: %1")
                          .arg(QString::fromUtf8(e.what())));
    }
}

QString writeWholeFile(const QString& path, const QByteArray& bytes) {
    // The temporary name is short whatever the final one is, so a name at the
    // file system's length limit can still be written.
    static std::atomic<quint64> counter{0};
    const QString folder = QFileInfo(path).absolutePath();
    const QString temporary = folder + QLatin1Char('/') + kTemporaryPrefix +
                              QString::number(::getpid()) + QLatin1Char('-') +
                              QString::number(++counter) + kTemporarySuffix;
    QFile file(temporary);
    // NewOnly makes the open fail if the name already exists, rather than writing into that file.
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return file.errorString();
    if (file.write(bytes) != bytes.size() || !file.flush()) {
        const QString reason = file.errorString();
        file.remove();
        return reason;
    }
    file.close();
    // rename puts the file at path in one step, replacing any file already there. errno is read
    // straight after the call.
    if (::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(path).constData()) !=
        0) {
        const QString reason = QString::fromLocal8Bit(strerror(errno));
        QFile::remove(temporary);
        return reason;
    }
    return {};
}

void removeAbandonedTemporaries(const QString& folder) {
    static const QRegularExpression name(QStringLiteral("^\\.pendrel-(\\d+)-\\d+\\.part$"));
    QDir dir(folder);
    const QStringList found =
        dir.entryList({kTemporaryPrefix + QLatin1Char('*') + kTemporarySuffix},
                      QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& file : found) {
        const auto match = name.match(file);
        if (!match.hasMatch())
            continue;
        const pid_t pid = static_cast<pid_t>(match.captured(1).toLongLong());
        // Signal 0 only asks whether the process exists. Only ESRCH, meaning no such process, lets
        // the file go. A process of another user gives EPERM, so its file is kept, and the files
        // of this process are never removed.
        if (pid != ::getpid() && ::kill(pid, 0) != 0 && errno == ESRCH)
            dir.remove(file);
    }
}

} // namespace pendrel::batch
