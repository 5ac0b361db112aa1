#include "batch/sources/SourceKind.h"

#include "batch/sources/CompoundFile.h"
#include "batch/sources/FileContent.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace pendrel::batch {

namespace {

// A header field at the start of a line: a name of printable characters other
// than ":" and blank, then ":".
bool startsWithHeaderField(const QByteArray& head) {
    static const QRegularExpression field(QStringLiteral("^[!-9;-~]+:"));
    qsizetype start = 0;
    if (head.startsWith("\xEF\xBB\xBF"))
        start = 3;
    const qsizetype end = head.indexOf('\n', start);
    const QByteArray line = head.mid(start, end < 0 ? -1 : end - start);
    return field.match(QString::fromLatin1(line)).hasMatch();
}

} // namespace

SourceProbe probeSource(const QString& path, platform::LastLink link) {
    const QFileInfo info(path);
    if (!info.exists())
        return {SourceKind::Unknown, QStringLiteral("no such file or folder"), {}};
    if (info.isDir() && link == platform::LastLink::Follow)
        return {SourceKind::MessageFolder, {}, {}};
    platform::RegularFile opened(path, link);
    if (!opened.isOpen())
        return {SourceKind::Unknown,
                (opened.isNoFile() ? QStringLiteral("not a mail store or message file: ")
                                   : QStringLiteral("the file cannot be read: ")) +
                    opened.error(),
                {}};
    QFile file;
    if (!file.open(opened.release(), QIODevice::ReadOnly, QFileDevice::AutoCloseHandle))
        return {SourceKind::Unknown,
                QStringLiteral("the file cannot be read: ") + file.errorString(),
                {}};
    const QByteArray head = file.read(4096);
    if (head.isEmpty())
        return {SourceKind::Unknown, QStringLiteral("the file is empty"), fileContentName(head)};
    if (head.startsWith("!BDN"))
        return {SourceKind::OutlookStore, {}, {}};
    if (head.startsWith(QByteArray::fromHex("cfad12fe")))
        return {SourceKind::ExpressFolder, {}, {}};
    if (head.startsWith("From "))
        return {SourceKind::Mbox, {}, {}};
    if (startsWithHeaderField(head))
        return {SourceKind::MessageFile, {}, {}};
    if (head.startsWith(QByteArray::fromHex("d0cf11e0a1b11ae1")) &&
        isOutlookMessageFile(file, path))
        return {SourceKind::OutlookMessage, {}, {}};
    const QString content = fileContentName(head);
    return {SourceKind::Unknown, QStringLiteral("not a mail store or message file: ") + content,
            content};
}

QString kindName(SourceKind kind) {
    switch (kind) {
    case SourceKind::OutlookStore:
        return QStringLiteral("Outlook data file");
    case SourceKind::ExpressFolder:
        return QStringLiteral("Outlook Express folder file");
    case SourceKind::MessageFile:
        return QStringLiteral("message file");
    case SourceKind::OutlookMessage:
        return QStringLiteral("Outlook message file");
    case SourceKind::MessageFolder:
        return QStringLiteral("folder of mail");
    case SourceKind::Mbox:
        return QStringLiteral("mbox file");
    case SourceKind::Unknown:
        break;
    }
    return QStringLiteral("unknown");
}

} // namespace pendrel::batch
