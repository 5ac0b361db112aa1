#include "batch/sources/SourceScan.h"

#include "batch/sources/FolderWalk.h"
#include "batch/sources/ItemKind.h"
#include "outlook/ApplicationFactory.h"
#include "outlook/ItemClass.h"
#include "outlook/store/PstOutlook.h"
#include "platform/Failure.h"
#include "readers/eml/EmlMessage.h"
#include "readers/mbox/MboxIndex.h"
#include "readers/msg/MsgFile.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtEndian>
#include <algorithm>

namespace pendrel::batch {

namespace {

using outlook::Folder;

// Whether an item that cannot be opened is damaged, rather than written with a
// property type the store reader does not know: the contacts of some real stores
// fail that way, whole and unharmed, and are no mail.
bool isDamage(const Failure& failure) {
    return !failure.description().contains(QStringLiteral("unsupported value type"));
}

// What an item calls itself (a contact its name), for the report; nothing when
// it cannot say.
QString itemSubject(outlook::Item& item) {
    try {
        return item.subject();
    } catch (const Failure&) {
        return {};
    }
}

// The kinds of item that print as themselves (--items all).
bool printsAsItsKind(int itemClass) {
    using namespace outlook::ItemClass;
    return itemClass == Contact || itemClass == Appointment || itemClass == Task ||
           itemClass == Note || itemClass == DistributionList;
}

struct StoreWalk {
    ScannedSource& out;
    bool allItems = false;
    QStringList damage; // what was lost that no listed message stands for

    void leftOut(const QString& path, const QString& subject, const QString& kind) {
        out.others.push_back({SourceEntry::Outcome::LeftOut,
                              {},
                              path,
                              subject,
                              QStringLiteral("not mail: ") + kind,
                              out.messages.size()});
    }

    void folder(Folder& folder, const QString& path) {
        const QString shown = path.isEmpty() ? QStringLiteral("the top folder") : path;
        if (auto items = folder.Items()) {
            const int count = items->count();
            if (const int unlisted = outlook::unlistedItems(*items); unlisted > 0)
                damage << QStringLiteral("%1 holds %2 items and %3 of them can be found")
                              .arg(shown)
                              .arg(count + unlisted)
                              .arg(count);
            for (int i = 1; i <= count; ++i) {
                try {
                    const std::shared_ptr<outlook::Item> item = items->Item(i);
                    if (const int kind = item->Class();
                        kind != outlook::ItemClass::Mail && !(allItems && printsAsItsKind(kind))) {
                        leftOut(path, itemSubject(*item), itemKindName(kind));
                        continue;
                    }
                } catch (const Failure& failure) {
                    if (!isDamage(failure)) {
                        leftOut(path, {}, QStringLiteral("unknown"));
                        continue;
                    }
                    // A damaged item may well be mail: it is a failure of its own,
                    // in its place.
                    const QString reason = QStringLiteral("item %1 of %2 cannot be read: %3")
                                               .arg(i)
                                               .arg(count)
                                               .arg(failure.description());
                    out.messages.push_back(
                        {path, [reason]() -> mail::ItemContent { throw Failure(reason); }, {}});
                    continue;
                }
                out.messages.push_back(
                    {path, [items, i] { return items->Item(i)->content(); }, {}});
            }
        }
        if (auto folders = folder.Folders()) {
            // A folder that cannot be opened, like a damaged table of items, loses
            // messages nobody can name: a failure of the store.
            for (const QString& reason : outlook::unopenedSubfolders(*folders))
                damage
                    << QStringLiteral("a subfolder of %1 cannot be opened (%2)").arg(shown, reason);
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
void scanStore(ScannedSource& source, bool allItems) {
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
    StoreWalk walk{source, allItems, {}};
    walk.folder(*held->root, QString());
    if (!walk.damage.isEmpty())
        source.failure =
            QStringLiteral("the file is damaged: ") + walk.damage.join(QStringLiteral("; "));
    source.keepAlive = held;
}

// The .eml files the converter wrote below a folder, by their path relative to
// it; returns those paths in the order of the messages.
QStringList scanConvertedMessages(ScannedSource& source, const QString& folder) {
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
        const QString file = top.filePath(relative);
        source.messages.push_back({{},
                                   [file] { return readers::readEmlMessage(file); },
                                   {},
                                   [file] { return internetOriginal(readWholeFile(file)); }});
    }
    return files;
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

// A message the converter left out: where its first block lies (8 hexadecimal
// digits, as the converter's file names end; empty when not known) and why.
struct LostMessage {
    QString offset;
    QString reason;
};

// The messages the converter names as left out, from its lines
// `DBXToEML: "<file>": left out the message 0000EAD4.eml: <why>` (or "... the
// message at offset 0x0000EAD4: <why>"), in the order of their offsets.
std::vector<LostMessage> lostExpressMessages(const QString& said, const QString& path) {
    const QString marker =
        QStringLiteral("DBXToEML: \"") + path + QStringLiteral("\": left out the message ");
    static const QRegularExpression named(
        QStringLiteral("^(?:at offset 0x)?([0-9A-Fa-f]{8})(?:\\.eml)?$"));
    std::vector<LostMessage> lost;
    for (const QString& line : said.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        if (!line.startsWith(marker))
            continue;
        const QString rest = line.mid(marker.size());
        const qsizetype colon = rest.indexOf(QStringLiteral(": "));
        LostMessage message;
        QString which = colon < 0 ? rest : rest.left(colon);
        if (const QRegularExpressionMatch m = named.match(which); m.hasMatch()) {
            message.offset = m.captured(1).toUpper();
            which = QStringLiteral("at offset 0x") + message.offset;
        }
        message.reason =
            QStringLiteral("the message %1 was left out: %2")
                .arg(which, colon < 0 ? QStringLiteral("it cannot be read") : rest.mid(colon + 2));
        lost.push_back(std::move(message));
    }
    std::stable_sort(lost.begin(), lost.end(), [](const LostMessage& a, const LostMessage& b) {
        return std::pair(a.offset.isEmpty(), a.offset) < std::pair(b.offset.isEmpty(), b.offset);
    });
    return lost;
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
    const bool ended =
        converter.waitForFinished(-1) && converter.exitStatus() == QProcess::NormalExit;
    const QString said = QString::fromLocal8Bit(converter.readAll()).trimmed();
    const auto converterFailure = [&] {
        QString last = said.section(QLatin1Char('\n'), -1);
        last.remove(QStringLiteral("DBXToEML: "));
        return Failure(last.isEmpty() ? QStringLiteral("the converter failed") : last);
    };
    // 1 means that some messages were lost: the ones written are whole (the
    // converter checks each against the file's index), so they are exported.
    if (!ended || (converter.exitCode() != 0 && converter.exitCode() != 1))
        throw converterFailure();
    const QStringList files = scanConvertedMessages(source, work->path());
    source.keepAlive = work;
    const auto readable = static_cast<qint64>(source.messages.size());
    // Each message the converter names as lost is a failure of its own, in its
    // place among the written ones, whose names end in their offsets
    // ("Inbox_0000EAD4.eml"), so the numbers of the others do not shift.
    const std::vector<LostMessage> lost = lostExpressMessages(said, source.path);
    static const QRegularExpression offsetOf(QStringLiteral("_([0-9A-F]{8})(?:-\\d+)?\\.eml$"));
    std::vector<SourceMessage> merged;
    auto next = lost.begin();
    const auto addLost = [&] {
        const QString reason = next++->reason;
        merged.push_back({{}, [reason]() -> mail::ItemContent { throw Failure(reason); }, {}});
    };
    for (qsizetype i = 0; i < files.size(); ++i) {
        const QString offset = offsetOf.match(files[i]).captured(1);
        while (next != lost.end() && !next->offset.isEmpty() && next->offset < offset)
            addLost();
        merged.push_back(std::move(source.messages[std::size_t(i)]));
    }
    while (next != lost.end())
        addLost();
    source.messages = std::move(merged);
    if (converter.exitCode() != 0 && lost.empty() && readable == 0)
        throw converterFailure(); // not a message folder, or nothing of it could be read
    // The folder file's header says how many messages it holds: fewer accounted
    // for means the file is damaged and messages are lost that nobody can name.
    const qint64 listed = listedExpressMessages(source.path);
    if (readable + qint64(lost.size()) < listed)
        source.failure = QStringLiteral("the file is damaged: it lists %1 messages and %2 could "
                                        "be read")
                             .arg(listed)
                             .arg(readable);
    else if (converter.exitCode() != 0 && lost.empty())
        source.failure = converterFailure().description();
}

// The whole file, for --embed-original; opened as the file was checked.
QByteArray readOriginal(const QString& path, platform::LastLink link) {
    platform::RegularFile opened(path, link);
    QFile file;
    if (!opened.isOpen())
        throw Failure(QStringLiteral("the original cannot be read: ") + opened.error());
    if (!file.open(opened.release(), QIODevice::ReadOnly, QFileDevice::AutoCloseHandle))
        throw Failure(QStringLiteral("the original cannot be read: ") + file.errorString());
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw Failure(QStringLiteral("the original cannot be read: ") + file.errorString());
    return bytes;
}

// Each message is parsed from the file where it lies, never read whole.
void scanMbox(ScannedSource& source, platform::LastLink link) {
    const QString path = source.path;
    for (const readers::MboxRange& range : readers::indexMbox(path, link))
        source.messages.push_back(
            {{},
             [path, range, link] {
                 return readers::readEmlMessageInFile(path, range.begin, range.end, link);
             },
             {},
             [path, range, link] {
                 return internetOriginal(readers::readMboxMessage(path, range, link));
             }});
}

// A file of a known kind on its own, its folders relative to its top. Never
// raises.
ScannedSource readFile(const QString& path, SourceKind kind, const ScanSettings& settings,
                       platform::LastLink link) {
    ScannedSource source;
    source.path = path;
    source.kind = kind;
    try {
        switch (kind) {
        case SourceKind::Unknown:
        case SourceKind::MessageFolder:
            break;
        case SourceKind::OutlookStore:
            scanStore(source, settings.allItems);
            break;
        case SourceKind::ExpressFolder:
            scanExpressFolder(source, settings);
            break;
        case SourceKind::MessageFile:
            source.messages.push_back(
                {QString(),
                 [path, link] { return readers::readEmlMessageInFile(path, 0, -1, link); },
                 {},
                 [path, link] { return internetOriginal(readOriginal(path, link)); }});
            break;
        case SourceKind::OutlookMessage:
            source.messages.push_back(
                {QString(),
                 [path] { return readers::readMsgFile(path); },
                 {},
                 [path, link] { return outlookOriginal(readOriginal(path, link)); }});
            break;
        case SourceKind::Mbox:
            scanMbox(source, link);
            break;
        }
    } catch (const Failure& failure) {
        source.failure = failure.description();
        source.messages.clear();
        source.others.clear();
    }
    return source;
}

bool isStore(SourceKind kind) {
    return kind == SourceKind::OutlookStore || kind == SourceKind::ExpressFolder ||
           kind == SourceKind::Mbox;
}

// The name of a store's top folder: the file's name without its extension,
// when it has one of a mail store's ("archive" for archive.pst); a Thunderbird
// folder's mbox ("Inbox") has none, and a name with a dot in it ("Mail.2024")
// keeps it.
QString storeName(const QString& path) {
    const QFileInfo info(path);
    static const QStringList kStoreSuffixes = {QStringLiteral("pst"), QStringLiteral("ost"),
                                               QStringLiteral("dbx"), QStringLiteral("mbox"),
                                               QStringLiteral("mbx")};
    if (kStoreSuffixes.contains(info.suffix(), Qt::CaseInsensitive) &&
        !info.completeBaseName().isEmpty())
        return info.completeBaseName();
    return info.fileName();
}

QString joined(const QString& folder, const QString& below) {
    if (folder.isEmpty())
        return below;
    return below.isEmpty() ? folder : folder + QLatin1Char('/') + below;
}

// The parts read for a folder source: stores, converted folder files.
using KeptParts = std::vector<std::shared_ptr<void>>;

// Adds what a file read on its own holds to the source it belongs to, in its
// place after what is there: its folders below `top`; `file` names it in the
// source ("" for the source itself).
// `store`: whether `top` is the part's own top folder, named after its file.
void merge(ScannedSource& into, ScannedSource part, const QString& file, const QString& top,
           bool store) {
    if (!part.failure.isEmpty()) {
        if (file.isEmpty())
            into.failure = part.failure;
        else
            into.others.push_back(
                {SourceEntry::Outcome::Failed, file, top, {}, part.failure, into.messages.size()});
    }
    const std::size_t offset = into.messages.size();
    for (SourceEntry& entry : part.others) {
        entry.before += offset;
        entry.file = file;
        entry.folder = joined(top, entry.folder);
        into.others.push_back(std::move(entry));
    }
    for (SourceMessage& message : part.messages) {
        message.file = file;
        message.folderInStore = store ? message.folder : joined(top, message.folder);
        message.folder = joined(top, message.folder);
        into.messages.push_back(std::move(message));
    }
    if (part.keepAlive) {
        if (!into.keepAlive)
            into.keepAlive = std::make_shared<KeptParts>();
        static_cast<KeptParts*>(into.keepAlive.get())->push_back(std::move(part.keepAlive));
    }
}

} // namespace

SourceScanner::SourceScanner(ScanSettings settings) : settings_(std::move(settings)) {}

QString SourceScanner::storeFolder(const QString& folder, const QString& path) {
    // Two stores of the same name (two archive.pst of different folders) keep
    // apart all the same.
    const QString wanted = joined(folder, storeName(path));
    QString name = wanted;
    for (int n = 2; storeFolders_.contains(name); ++n)
        name = wanted + QStringLiteral("-%1").arg(n);
    storeFolders_.insert(name);
    return name;
}

void SourceScanner::scanFile(ScannedSource& into, const QString& path, const QString& shown,
                             const QString& folder, SourceKind kind) {
    const QString top =
        isStore(kind) ? storeFolder(folder, shown.isEmpty() ? path : shown) : folder;
    // A file a walk found is read by the path it checked, through no link.
    const platform::LastLink link =
        shown.isEmpty() ? platform::LastLink::Follow : platform::LastLink::Refuse;
    merge(into, readFile(path, kind, settings_, link), shown, top, isStore(kind));
}

void SourceScanner::scanFound(ScannedSource& source, const QString& path, const QString& read,
                              const QString& folder) {
    const auto add = [&](SourceEntry::Outcome outcome, const QString& reason) {
        source.others.push_back({outcome, path, folder, {}, reason, source.messages.size()});
    };
    if (const std::optional<QString> before = seen_.take(read, path))
        return add(SourceEntry::Outcome::LeftOut,
                   QStringLiteral("given twice: same file as ") + *before);
    const SourceProbe probe = probeSource(read, platform::LastLink::Refuse);
    if (probe.kind == SourceKind::Unknown || probe.kind == SourceKind::MessageFolder) {
        if (!probe.content.isEmpty())
            add(SourceEntry::Outcome::LeftOut, QStringLiteral("not mail: ") + probe.content);
        else
            add(SourceEntry::Outcome::Failed, probe.reason);
        return;
    }
    scanFile(source, read, path, folder, probe.kind);
}

ScannedSource SourceScanner::scan(const QString& path) {
    ScannedSource source;
    source.path = path;
    if (const std::optional<QString> before = seen_.take(path)) {
        const bool folder = QFileInfo(path).isDir();
        source.kind = folder ? SourceKind::MessageFolder : SourceKind::Unknown;
        source.others.push_back(
            {SourceEntry::Outcome::LeftOut,
             {},
             {},
             {},
             QStringLiteral("given twice: same %1 as %2")
                 .arg(folder ? QStringLiteral("folder") : QStringLiteral("file"), *before),
             0});
        return source;
    }
    const SourceProbe probe = probeSource(path);
    source.kind = probe.kind;
    if (probe.kind == SourceKind::Unknown) {
        source.failure = probe.reason;
        return source;
    }
    if (probe.kind != SourceKind::MessageFolder) {
        scanFile(source, path, QString(), QString(), probe.kind);
        return source;
    }
    for (const FoundFile& found : walkMailFolder(path, seen_)) {
        const auto add = [&](const QString& reason,
                             SourceEntry::Outcome outcome = SourceEntry::Outcome::LeftOut,
                             bool unopened = false) {
            source.others.push_back(
                {outcome, found.path, found.folder, {}, reason, source.messages.size(), unopened});
        };
        switch (found.role) {
        case FoundFile::Role::File:
            scanFound(source, found.path, found.read, found.folder);
            break;
        case FoundFile::Role::Unfinished:
            add(QStringLiteral("unfinished delivery: still being written into the maildir"));
            break;
        case FoundFile::Role::Special:
            add(QStringLiteral("not mail: ") + found.detail, SourceEntry::Outcome::LeftOut, true);
            break;
        case FoundFile::Role::Outside:
            add(QStringLiteral("link out of the source: it leads to ") + found.detail,
                SourceEntry::Outcome::LeftOut, true);
            break;
        case FoundFile::Role::Unreadable:
            add(found.detail, SourceEntry::Outcome::Failed, true);
            break;
        case FoundFile::Role::SameAs:
            add(QStringLiteral("given twice: same folder as ") + found.detail);
            break;
        case FoundFile::Role::Own:
            add(QStringLiteral("output of this run: ") + found.detail);
            break;
        }
    }
    return source;
}

ScannedSource scanSource(const QString& path, const ScanSettings& settings) {
    return SourceScanner(settings).scan(path);
}

} // namespace pendrel::batch
