#include "batch/sources/StableIds.h"

#include "platform/RegularFile.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>

namespace pendrel::batch {

namespace {

constexpr qint64 kSampled = 1024 * 1024;

QString contentName(const QString& path, bool open) {
    const QString unread = QStringLiteral("unread:") + QFileInfo(path).fileName();
    if (!open)
        return unread;
    // Never a FIFO or a device: opening one may wait for ever.
    platform::RegularFile opened(path, platform::LastLink::Follow);
    QFile file;
    if (!opened.isOpen() ||
        !file.open(opened.release(), QIODevice::ReadOnly, QFileDevice::AutoCloseHandle))
        return unread;
    QCryptographicHash hash(QCryptographicHash::Sha256);
    const qint64 size = file.size();
    hash.addData(QByteArray::number(size) + '\n');
    hash.addData(file.read(kSampled));
    if (size > 2 * kSampled) {
        file.seek(size - kSampled);
        hash.addData(file.read(kSampled));
    } else if (size > kSampled) {
        hash.addData(file.readAll());
    }
    return QString::fromLatin1(hash.result().toHex().left(16));
}

} // namespace

StableIds::FileIds& StableIds::idsOf(const QString& file, bool open) {
    auto found = files_.find(file);
    if (found != files_.end())
        return *found;
    FileIds ids;
    ids.name = contentName(file, open);
    if (const int seen = contents_[ids.name]++; seen > 0)
        ids.name += QStringLiteral("~%1").arg(seen + 1);
    return *files_.insert(file, ids);
}

QString StableIds::next(const QString& file, bool message, bool open) {
    FileIds& ids = idsOf(file, open);
    return message ? QStringLiteral("%1-m%2").arg(ids.name).arg(++ids.messages)
                   : QStringLiteral("%1-e%2").arg(ids.name).arg(++ids.others);
}

} // namespace pendrel::batch
