#include "batch/SourceScan.h"

#include "batch/MboxIndex.h"
#include "express/EmlMessage.h"
#include "outlook/ApplicationFactory.h"
#include "outlook/ItemClass.h"
#include "outlook/store/PstOutlook.h"
#include "platform/Failure.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QtEndian>
#include <algorithm>

namespace pendrel::batch {

namespace {

using outlook::Folder;

struct StoreWalk {
    std::vector<SourceMessage>& out;
    int unreadable = 0;

    void folder(Folder& folder, const QString& path) {
        if (auto items = folder.Items()) {
            const int count = items->count();
            for (int i = 1; i <= count; ++i) {
                try {
                    if (items->Item(i)->Class() != outlook::ItemClass::Mail)
                        continue;
                } catch (const Failure&) {
                    ++unreadable;
                    continue;
                }
                out.push_back({path, [items, i] { return items->Item(i)->content(); }});
            }
        }
        if (auto folders = folder.Folders()) {
            const int count = folders->count();
            for (int i = 1; i <= count; ++i) {
                std::shared_ptr<Folder> sub = folders->Item(i);
                const QString name = sub->name();
                this->folder(*sub, path.isEmpty() ? name : path + QLatin1Char('/') + name);
            }
        }
    }
};

// The store is opened in a session of its own whose profile folder is empty, so
// that no other data file of the user's is opened beside it.
void scanStore(ScannedSource& source) {
    struct Session {
        QTemporaryDir emptyProfile;
        std::shared_ptr<outlook::Namespace> session;
        std::shared_ptr<Folder> root;
    };
    auto held = std::make_shared<Session>();
    auto application = outlook::createObject(
        outlook::pstApplicationFactory(held->emptyProfile.path()), outlook::kOutlookProgId);
    held->session = application->GetNamespace(QStringLiteral("MAPI"));
    held->session->AddStore(source.path);
    held->root = held->session->Folders()->GetLast();
    StoreWalk walk{source.messages};
    walk.folder(*held->root, QString());
    if (walk.unreadable > 0)
        source.notice =
            QStringLiteral("%1 items whose kind cannot be read were left out").arg(walk.unreadable);
    source.keepAlive = held;
}

// The .eml files below a folder, by their path relative to it.
void scanMessageFolder(ScannedSource& source, const QString& folder, const QString& prefix) {
    QStringList files;
    QDirIterator found(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    const QDir top(folder);
    while (found.hasNext()) {
        const QString file = found.next();
        if (file.endsWith(QStringLiteral(".eml"), Qt::CaseInsensitive))
            files << top.relativeFilePath(file);
    }
    std::sort(files.begin(), files.end());
    for (const QString& relative : files) {
        QString sub = QFileInfo(relative).path();
        if (sub == QStringLiteral("."))
            sub.clear();
        if (!prefix.isEmpty())
            sub = sub.isEmpty() ? prefix : prefix + QLatin1Char('/') + sub;
        const QString file = top.filePath(relative);
        source.messages.push_back({sub, [file] { return express::readEmlMessage(file); }});
    }
}

qint64 listedExpressMessages(const QString& path) {
    constexpr qint64 kMessageCount = 0xC4;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || !file.seek(kMessageCount))
        return 0;
    const QByteArray bytes = file.read(4);
    if (bytes.size() != 4)
        return 0;
    return qFromLittleEndian<quint32>(bytes.constData());
}

void scanExpressFolder(ScannedSource& source, const ScanSettings& settings) {
    auto work = std::make_shared<QTemporaryDir>();
    if (!work->isValid())
        throw Failure(QStringLiteral("no private temporary folder: ") + work->errorString());
    if (settings.converter.isEmpty())
        throw Failure(QStringLiteral("the converter DBXToEML is not installed"));
    QProcess converter;
    converter.setProcessChannelMode(QProcess::MergedChannels);
    converter.start(settings.converter, {source.path, work->path()});
    if (!converter.waitForFinished(-1) || converter.exitStatus() != QProcess::NormalExit ||
        converter.exitCode() != 0) {
        QString said = QString::fromLocal8Bit(converter.readAll()).trimmed();
        said.remove(QStringLiteral("DBXToEML: "));
        throw Failure(said.isEmpty() ? QStringLiteral("the converter failed") : said);
    }
    scanMessageFolder(source, work->path(), QFileInfo(source.path).completeBaseName());
    source.keepAlive = work;
    // The folder file's header says how many messages it holds: fewer taken out
    // means the file is damaged and messages are lost.
    const qint64 listed = listedExpressMessages(source.path);
    const auto found = static_cast<qint64>(source.messages.size());
    if (found < listed)
        source.failure = QStringLiteral("the file is damaged: it lists %1 messages and %2 could "
                                        "be read")
                             .arg(listed)
                             .arg(found);
}

void scanMbox(ScannedSource& source) {
    const QString path = source.path;
    const QString folder = QFileInfo(path).completeBaseName();
    for (const MboxRange& range : indexMbox(path))
        source.messages.push_back({folder, [path, range] {
                                       return express::readEmlMessageData(
                                           readMboxMessage(path, range), path);
                                   }});
}

} // namespace

ScannedSource scanSource(const QString& path, const ScanSettings& settings) {
    ScannedSource source;
    source.path = path;
    const SourceProbe probe = probeSource(path);
    source.kind = probe.kind;
    try {
        switch (probe.kind) {
        case SourceKind::Unknown:
            source.failure = probe.reason;
            break;
        case SourceKind::OutlookStore:
            scanStore(source);
            break;
        case SourceKind::ExpressFolder:
            scanExpressFolder(source, settings);
            break;
        case SourceKind::MessageFile:
            source.messages.push_back(
                {QString(), [path] { return express::readEmlMessage(path); }});
            break;
        case SourceKind::MessageFolder:
            scanMessageFolder(source, QFileInfo(path).absoluteFilePath(), QString());
            break;
        case SourceKind::Mbox:
            scanMbox(source);
            break;
        }
    } catch (const Failure& failure) {
        source.failure = failure.description();
        source.messages.clear();
    }
    return source;
}

} // namespace pendrel::batch
