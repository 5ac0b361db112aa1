#include "batch/output/RunManifest.h"

#include "batch/commandline/Options.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTimeZone>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pendrel::batch {

namespace {

// A record larger than this is no record of ours.
constexpr qint64 kMaxManifestBytes = 1024 * 1024;

// Each entry of the record and the option the user knows it by, in the order
// a refusal names them.
struct Entry {
    const char* key;
    const char* option;
};
constexpr Entry kEntries[] = {
    {"version", "the version"},
    {"sources", "the sources"},
    {"tree", "--tree"},
    {"attachments", "--attachments"},
    {"embed_original", "--embed-original"},
    {"items", "--items"},
    {"timezone", "--timezone"},
    {"paper", "--paper"},
    {"page_numbers", "--page-numbers"},
    {"pdfa", "--pdfa"},
    {"bates", "--bates"},
    {"folders", "--folder"},
    {"since", "--since"},
    {"until", "--until"},
    {"find", "--find"},
    {"dedup", "--dedup"},
    {"name", "--name"},
};

QString attachmentsName(AttachmentMode mode) {
    switch (mode) {
    case AttachmentMode::List:
        return QStringLiteral("list");
    case AttachmentMode::Embed:
        return QStringLiteral("embed");
    case AttachmentMode::Save:
        return QStringLiteral("save");
    case AttachmentMode::Append:
        return QStringLiteral("append");
    case AttachmentMode::Documents:
        return QStringLiteral("documents");
    }
    return {};
}

QString timeZoneName(const printout::TimeZoneChoice& choice) {
    using Kind = printout::TimeZoneChoice::Kind;
    switch (choice.kind) {
    case Kind::AsWritten:
        return QStringLiteral("as written");
    case Kind::Local:
        // "local" prints by this machine's zone: another zone is other bytes.
        return QStringLiteral("local (%1)").arg(QString::fromUtf8(QTimeZone::systemTimeZoneId()));
    case Kind::Utc:
        return QStringLiteral("utc");
    case Kind::Zone:
        return QString::fromUtf8(choice.zone.id());
    }
    return {};
}

QString shown(const QJsonValue& value) {
    if (value.isBool())
        return value.toBool() ? QStringLiteral("given") : QStringLiteral("not given");
    if (value.isArray()) {
        QStringList items;
        for (const QJsonValue& item : value.toArray())
            items << item.toString();
        return items.isEmpty() ? QStringLiteral("none") : items.join(QStringLiteral(", "));
    }
    if (value.isString() && !value.toString().isEmpty())
        return value.toString();
    return QStringLiteral("not given");
}

bool isPdfName(const char* name) {
    const QString text = QFile::decodeName(name);
    return !text.startsWith(QLatin1Char('.')) &&
           text.endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive);
}

// The path below `fd` of a PDF it holds, at any depth, without following a
// link; "" when there is none.
QString anyPdfBelow(int fd, const QString& prefix) {
    const int listed = ::openat(fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* dir = listed >= 0 ? ::fdopendir(listed) : nullptr;
    if (!dir) {
        if (listed >= 0)
            ::close(listed);
        return {};
    }
    QList<QByteArray> folders;
    QString found;
    while (const dirent* entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (name == "." || name == "..")
            continue;
        unsigned char type = entry->d_type;
        if (type == DT_UNKNOWN) {
            struct stat status {};
            if (::fstatat(fd, name.constData(), &status, AT_SYMLINK_NOFOLLOW) == 0)
                type = S_ISDIR(status.st_mode) ? DT_DIR : S_ISREG(status.st_mode) ? DT_REG : 0;
        }
        if (type == DT_REG && isPdfName(name.constData())) {
            found = prefix + QFile::decodeName(name);
            break;
        }
        if (type == DT_DIR)
            folders << name;
    }
    ::closedir(dir);
    for (qsizetype i = 0; found.isEmpty() && i < folders.size(); ++i) {
        const int child =
            ::openat(fd, folders[i].constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (child < 0)
            continue;
        found = anyPdfBelow(child, prefix + QFile::decodeName(folders[i]) + QLatin1Char('/'));
        ::close(child);
    }
    return found;
}

enum class Recorded { None, Read, Unreadable };

// The folder's record, read without following a link standing under its name.
Recorded readManifest(const OpenFolder& folder, QJsonObject* manifest, QString* why) {
    const int fd = ::openat(folder.fd(), kRunManifestName, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT)
            return Recorded::None;
        *why = QString::fromLocal8Bit(std::strerror(errno));
        return Recorded::Unreadable;
    }
    QFile file;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        *why = file.errorString();
        return Recorded::Unreadable;
    }
    const QByteArray bytes = file.read(kMaxManifestBytes + 1);
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (bytes.size() > kMaxManifestBytes || !document.isObject()) {
        *why = QStringLiteral("it is not a run's record");
        return Recorded::Unreadable;
    }
    *manifest = document.object();
    return Recorded::Read;
}

} // namespace

QJsonObject runManifest(const Options& o, const QString& version) {
    QJsonArray sources;
    for (const QString& source : o.sources)
        sources.append(QDir::cleanPath(QFileInfo(source).absoluteFilePath()));
    QJsonArray folders;
    for (const QString& glob : o.choice.folders)
        folders.append(glob);
    const auto day = [](const std::optional<QDate>& date) {
        return date && date->isValid() ? QJsonValue(date->toString(Qt::ISODate)) : QJsonValue();
    };
    QJsonObject manifest;
    manifest[QStringLiteral("program")] = QStringLiteral("pendrel-export");
    manifest[QStringLiteral("version")] = version;
    manifest[QStringLiteral("sources")] = sources;
    manifest[QStringLiteral("tree")] = o.tree;
    manifest[QStringLiteral("attachments")] = attachmentsName(o.attachments);
    manifest[QStringLiteral("embed_original")] = o.embedOriginal;
    manifest[QStringLiteral("items")] = o.allItems ? QStringLiteral("all") : QStringLiteral("mail");
    manifest[QStringLiteral("timezone")] = timeZoneName(o.timeZone);
    // A4 leaves no entry, so that the folders of runs from before --paper still match.
    if (o.paper != Paper::A4)
        manifest[QStringLiteral("paper")] = paperName(o.paper);
    manifest[QStringLiteral("page_numbers")] = o.pageNumbers;
    manifest[QStringLiteral("pdfa")] = o.pdfa;
    manifest[QStringLiteral("bates")] = o.bates ? QJsonValue(QStringLiteral("%1:%2:%3")
                                                                 .arg(o.bates->prefix)
                                                                 .arg(o.bates->start)
                                                                 .arg(o.bates->digits))
                                                : QJsonValue();
    manifest[QStringLiteral("folders")] = folders;
    manifest[QStringLiteral("since")] = day(o.choice.since);
    manifest[QStringLiteral("until")] = day(o.choice.until);
    manifest[QStringLiteral("find")] =
        o.choice.find.isEmpty() ? QJsonValue() : QJsonValue(o.choice.find);
    manifest[QStringLiteral("dedup")] = o.dedup;
    // Kept only when asked for, so that the record of a run named by subject
    // stays as earlier versions wrote it.
    if (o.nameBates)
        manifest[QStringLiteral("name")] = QStringLiteral("bates");
    return manifest;
}

QByteArray manifestBytes(const QJsonObject& manifest) {
    return QJsonDocument(manifest).toJson(QJsonDocument::Indented);
}

QStringList differingOptions(const QJsonObject& there, const QJsonObject& now) {
    QStringList differing;
    for (const Entry& entry : kEntries) {
        const QString key = QLatin1String(entry.key);
        if (there.value(key) != now.value(key))
            differing << QStringLiteral("%1 (%2 there, %3 now)")
                             .arg(QLatin1String(entry.option), shown(there.value(key)),
                                  shown(now.value(key)));
    }
    // A record of another program, or one that holds what this version does
    // not know, is another run all the same.
    if (differing.isEmpty() && there != now)
        differing << QStringLiteral("its record (%1)").arg(QLatin1String(kRunManifestName));
    return differing;
}

QString runFolderRefusal(const OpenFolder& folder, const QString& folderName,
                         const QJsonObject& now, bool resume, bool overwrite) {
    if (overwrite)
        return {};
    QJsonObject there;
    QString why;
    switch (readManifest(folder, &there, &why)) {
    case Recorded::Read: {
        if (there.value(QLatin1String(kOverwritingKey)).toBool())
            return QStringLiteral("%1 holds a run with --overwrite that did not finish: files of "
                                  "the run before it may still stand there; run it again with "
                                  "--overwrite (or give another folder)")
                .arg(folderName);
        const QStringList differing = differingOptions(there, now);
        if (differing.isEmpty())
            return {};
        const QString list = differing.join(QStringLiteral(", "));
        if (resume)
            return QStringLiteral("%1 holds a run with other options: %2; --resume goes on only "
                                  "with the options of the run there (or give another folder)")
                .arg(folderName, list);
        return QStringLiteral("%1 holds the PDFs of another run: %2; give another folder, "
                              "--resume with that run's options to go on with it, or --overwrite "
                              "to replace its files")
            .arg(folderName, list);
    }
    case Recorded::Unreadable:
        return QStringLiteral("%1/%2 cannot be read as the record of the run there: %3; give "
                              "another folder, or --overwrite to replace its files")
            .arg(folderName, QLatin1String(kRunManifestName), why);
    case Recorded::None:
        break;
    }
    if (const QString pdf = anyPdfBelow(folder.fd(), {}); !pdf.isEmpty())
        return QStringLiteral("%1 holds PDFs of no recorded run (%2), whose options cannot be "
                              "compared with this run's; give another folder, or --overwrite "
                              "to write this run's over them")
            .arg(folderName, pdf);
    return {};
}

QString keepRunManifest(const OpenFolder& folder, const QJsonObject& now) {
    QJsonObject there;
    QString why;
    if (readManifest(folder, &there, &why) == Recorded::Read && there == now)
        return {};
    return writeWholeFile(folder, QLatin1String(kRunManifestName), manifestBytes(now));
}

} // namespace pendrel::batch
