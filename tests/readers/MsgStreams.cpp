#include "MsgStreams.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QtEndian>

namespace pendrel::test {

MsgStreams::MsgStreams(const QString& msgPath) {
    QProcess exporter;
    const QString target = folder_.file(QStringLiteral("streams"));
    exporter.start(QStringLiteral("olecfexport"), {QStringLiteral("-t"), target, msgPath});
    if (!exporter.waitForFinished(60000) || exporter.exitCode() != 0)
        return;
    if (QDir(target + QStringLiteral(".export")).exists())
        root_ = target + QStringLiteral(".export");
}

std::optional<QByteArray> MsgStreams::stream(const QString& path) const {
    QFile file(root_ + u'/' + path + QStringLiteral("/StreamData.bin"));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return file.readAll();
}

QString MsgStreams::text(const QString& folder, uint32_t tag) const {
    const QString prefix = (folder.isEmpty() ? QString() : folder + u'/') +
                           QStringLiteral("__substg1.0_") +
                           QStringLiteral("%1").arg(tag, 4, 16, QLatin1Char('0')).toUpper();
    QString text;
    if (const auto unicode = stream(prefix + QStringLiteral("001F")))
        text = QString::fromUtf16(reinterpret_cast<const char16_t*>(unicode->constData()),
                                  unicode->size() / 2);
    else if (const auto bytes = stream(prefix + QStringLiteral("001E")))
        text = QString::fromLatin1(*bytes);
    while (text.endsWith(QChar(0)))
        text.chop(1);
    return text;
}

std::optional<QDateTime> MsgStreams::time(const QString& folder, uint32_t tag, int header) const {
    const auto bytes = stream((folder.isEmpty() ? QString() : folder + u'/') +
                              QStringLiteral("__properties_version1.0"));
    if (!bytes)
        return std::nullopt;
    const quint32 wanted = (tag << 16) | 0x0040;
    for (qsizetype at = header; at + 16 <= bytes->size(); at += 16) {
        const auto* entry = reinterpret_cast<const uchar*>(bytes->constData() + at);
        if (qFromLittleEndian<quint32>(entry) != wanted)
            continue;
        const quint64 fileTime = qFromLittleEndian<quint64>(entry + 8);
        // 100-nanosecond steps since 1601; 11644473600 seconds before 1970.
        return QDateTime::fromSecsSinceEpoch(qint64(fileTime / 10000000) - 11644473600LL, Qt::UTC);
    }
    return std::nullopt;
}

QStringList MsgStreams::storages(const QString& prefix) const {
    return QDir(root_).entryList({prefix + u'*'}, QDir::Dirs, QDir::Name);
}

} // namespace pendrel::test
