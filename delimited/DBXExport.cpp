#include "delimited/DBXExport.h"

#include "core/SettingsStore.h"
#include "platform/Failure.h"
#include "platform/Files.h"
#include "platform/LegacyText.h"

#include <QFile>
#include <QLocale>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace pendrel::delimited {

namespace {

// Hand the bytes to the file in pieces of about this size, so a long list is
// neither held whole in memory nor written one small piece at a time.
constexpr qsizetype kFlushSize = 64 * 1024;

qint16 errorNumberFor(int error) {
    switch (error) {
    case ENOENT:
    case ENOTDIR:
        return 76; // Path not found
    case ETXTBSY:
    case EBUSY:
        return 70; // Permission denied
    case ENOSPC:
    case EDQUOT:
        return 61; // Disk full
    case EMFILE:
    case ENFILE:
        return 67; // Too many files
    case EIO:
        return 57; // Device I/O error
    default:
        // EACCES, EPERM, EROFS, EISDIR and whatever else keeps the file from
        // being written.
        return 75; // Path/File access error
    }
}

QString valueText(const QVariant& value) {
    if (!value.isValid())
        return {};
    switch (value.typeId()) {
    case QMetaType::Nullptr:
        throw Failure(QStringLiteral("Invalid use of Null"), 94);
    case QMetaType::Bool:
        return core::boolToText(value.toBool());
    case QMetaType::Double:
        return core::numberToText(value.toDouble());
    case QMetaType::Float:
        return QLocale::c().toString(static_cast<double>(value.toFloat()), 'g', 7);
    case QMetaType::QStringList:
        // Converts only while it holds one string; a list is never text.
        throw Failure(QStringLiteral("Type mismatch"), 13);
    default:
        break;
    }
    QVariant text = value;
    if (!text.convert(QMetaType::fromType<QString>()))
        throw Failure(QStringLiteral("Type mismatch"), 13);
    return text.toString();
}

} // namespace

void DBXExport::Init(QVariantList& collE, const QString& strName) {
    items_ = &collE;
    fileName_ = strName;
    platform::deleteFile(strName); // a file that stays is truncated by the export
}

qint16 DBXExport::ExportAsCSV() {
    return WriteDelimited(1);
}

qint16 DBXExport::ExportAsTabDelimited() {
    return WriteDelimited(2);
}

qint16 DBXExport::ExportAsRowDelimited() {
    return WriteDelimited(3);
}

qint16 DBXExport::OpenOutputFile() {
    const QByteArray path = QFile::encodeName(fileName_);
    // O_TRUNC: a file Init could not delete must not keep old bytes past the new end.
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0)
        return errorNumberFor(errno);
    fileNumber_ = fd;
    pending_.clear();
    writeError_ = 0;
    return 0;
}

qint16 DBXExport::CloseOutputFile() {
    flushPending();
    const int fd = fileNumber_;
    fileNumber_ = -1;
    pending_.clear();
    // The descriptor is released even when close reports an error, so it is not
    // tried again.
    const int closeError = ::close(fd) == 0 ? 0 : errno;
    if (writeError_ != 0)
        return writeError_;
    return closeError == 0 ? 0 : errorNumberFor(closeError);
}

void DBXExport::writeBytes(const QByteArray& bytes) {
    pending_ += bytes;
    if (pending_.size() >= kFlushSize)
        flushPending();
}

void DBXExport::flushPending() {
    // After the first failure nothing more is written; the close reports it.
    const char* data = pending_.constData();
    qsizetype left = writeError_ == 0 ? pending_.size() : 0;
    while (left > 0) {
        const ssize_t written = ::write(fileNumber_, data, static_cast<size_t>(left));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            writeError_ = errorNumberFor(errno);
            break;
        }
        data += written;
        left -= written;
    }
    pending_.clear();
}

qint16 DBXExport::WriteDelimited(short typeCode) {
    QByteArray separator;
    switch (typeCode) {
    case 1:
        separator = ",";
        break;
    case 2:
        separator = "\t";
        break;
    case 3:
        separator = "\r\n";
        break;
    }

    if (const qint16 error = OpenOutputFile(); error != 0)
        return error;

    // A value without text form raises a Failure that passes to our caller; the
    // file must still be closed then, with what was written before it.
    struct CloseOnExit {
        DBXExport& exporter;
        ~CloseOnExit() {
            if (exporter.fileNumber_ >= 0)
                exporter.CloseOutputFile();
        }
    } closeOnExit{*this};

    const QVariantList& items = *items_;
    const qsizetype n = items.size();
    for (qsizetype i = 1; i <= n; ++i) {
        writeBytes(platform::encodeWindows1252(valueText(items.at(i - 1))));
        if (i < items.size())
            writeBytes(separator);
    }
    return CloseOutputFile();
}

} // namespace pendrel::delimited
