#include "batch/report/LoadFiles.h"

#include "batch/report/ConcordanceDat.h"
#include "batch/report/ExtractedText.h"
#include "batch/report/OpticonOpt.h"
#include "printout/PrintoutHtml.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <algorithm>

namespace pendrel::batch {

namespace {

const QString kTextFolder = QStringLiteral("TEXT");

QString writeFile(const QString& path, const QByteArray& bytes) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        return path + QStringLiteral(": ") + file.errorString();
    return {};
}

const QString kShardsFolder = QStringLiteral(".shards");

QString partName(int index, int count, const char* extension) {
    return QStringLiteral("%1/loadfile-%2-of-%3.%4")
        .arg(kShardsFolder)
        .arg(index)
        .arg(count)
        .arg(QLatin1String(extension));
}

// The lines of a list after its heading (`heading` lines, after a byte-order
// mark if any), each with its CR LF.
QList<QByteArray> linesOf(const QByteArray& bytes, int heading, QByteArray* head) {
    QByteArray text = bytes;
    if (text.startsWith("\xEF\xBB\xBF"))
        text.remove(0, 3);
    QList<QByteArray> lines;
    qsizetype at = 0;
    for (int line = 0; at < text.size(); ++line) {
        qsizetype end = text.indexOf("\r\n", at);
        end = end < 0 ? text.size() : end + 2;
        if (line < heading)
            *head += text.mid(at, end - at);
        else
            lines << text.mid(at, end - at);
        at = end;
    }
    return lines;
}

// The production's list from the shards' parts: every part's lines in the
// order of their first field, a Bates number of one width, so that bytes
// sort as numbers do.
QByteArray mergedList(const QList<QByteArray>& parts, int heading, const QByteArray& mark) {
    QByteArray head;
    QList<QByteArray> lines;
    for (const QByteArray& part : parts) {
        QByteArray own;
        lines += linesOf(part, heading, &own);
        if (head.isEmpty())
            head = own;
    }
    std::sort(lines.begin(), lines.end());
    return mark + head + lines.join();
}

} // namespace

LoadDocument messageDocument(const mail::ItemContent& content, const QString& date,
                             const QString& folder, const QString& source, const QString& custodian,
                             const printout::TimeZoneChoice& zone) {
    LoadDocument document;
    document.custodian = custodian;
    document.from = printout::senderLine(content);
    document.to = content.to.trimmed();
    document.cc = content.cc.trimmed();
    QStringList bcc;
    for (const mail::Recipient& recipient : content.recipients)
        if (recipient.kind == mail::Recipient::Kind::Bcc)
            bcc << (recipient.name.isEmpty() ? recipient.address : recipient.name);
    document.bcc = bcc.join(QStringLiteral("; "));
    document.subject = content.subject;
    // Platforms read an offset more surely than "Z": UTC is written as one too.
    document.dateSent =
        date.endsWith(QLatin1Char('Z')) ? date.chopped(1) + QStringLiteral("+00:00") : date;
    document.messageId = content.messageId;
    document.inReplyTo = content.inReplyTo.trimmed();
    document.folder = folder;
    document.source = source;
    document.fileName = QFileInfo(source).fileName();
    document.text = extractedText(content, zone);
    return document;
}

QStringList loadFileFields() {
    return {QStringLiteral("BEGBATES"),  QStringLiteral("ENDBATES"),   QStringLiteral("BEGATTACH"),
            QStringLiteral("ENDATTACH"), QStringLiteral("CUSTODIAN"),  QStringLiteral("FROM"),
            QStringLiteral("TO"),        QStringLiteral("CC"),         QStringLiteral("BCC"),
            QStringLiteral("SUBJECT"),   QStringLiteral("DATESENT"),   QStringLiteral("MESSAGEID"),
            QStringLiteral("INREPLYTO"), QStringLiteral("FOLDER"),     QStringLiteral("SOURCE"),
            QStringLiteral("FILENAME"),  QStringLiteral("PAGECOUNT"),  QStringLiteral("SHA256"),
            QStringLiteral("MD5"),       QStringLiteral("NATIVEPATH"), QStringLiteral("TEXTPATH"),
            QStringLiteral("PDFPATH")};
}

LoadFiles::LoadFiles(const QString& folder, const BatesNumbering& bates, const QString& volume)
    : folder_(QDir::cleanPath(QDir(folder).absolutePath())), bates_(bates), volume_(volume) {}

QString LoadFiles::open() {
    if (!QDir().mkpath(folder_ + QLatin1Char('/') + kTextFolder))
        return QStringLiteral("the folder %1 cannot be made").arg(folder_ + u'/' + kTextFolder);
    return {};
}

QString LoadFiles::relative(const QString& path) const {
    if (path.isEmpty())
        return {};
    return QDir(folder_).relativeFilePath(path).replace(QLatin1Char('/'), QLatin1Char('\\'));
}

QString LoadFiles::textName(const LoadDocument& document) const {
    return kTextFolder + QLatin1Char('/') + bates_.label(document.firstPage) +
           QStringLiteral(".txt");
}

QString LoadFiles::add(qint64 order, const LoadDocument& document) {
    const QString failure = writeFile(folder_ + QLatin1Char('/') + textName(document),
                                      extractedTextFile(document.text));
    LoadDocument kept = document;
    kept.text.clear();
    documents_[order] = std::move(kept);
    return failure;
}

void LoadFiles::setShard(int index, int count) {
    shardIndex_ = index;
    shardCount_ = count;
}

QString LoadFiles::finish() {
    QList<QStringList> rows;
    QList<OpticonDocument> pages;
    for (const auto& [order, d] : documents_) {
        const QString textPath = relative(folder_ + QLatin1Char('/') + textName(d));
        rows.append({bates_.label(d.firstPage),
                     bates_.label(d.firstPage + d.pages - 1),
                     bates_.label(d.familyFirstPage),
                     bates_.label(d.familyLastPage),
                     d.custodian,
                     d.from,
                     d.to,
                     d.cc,
                     d.bcc,
                     d.subject,
                     d.dateSent,
                     d.messageId,
                     d.inReplyTo,
                     d.folder,
                     d.source,
                     d.fileName,
                     QString::number(d.pages),
                     d.sha256,
                     d.md5,
                     relative(d.nativePath),
                     textPath,
                     relative(d.pdfPath)});
        OpticonDocument page;
        page.path = relative(d.pdfPath);
        for (qint64 i = 0; i < d.pages; ++i)
            page.pageKeys << bates_.label(d.firstPage + i);
        pages.append(page);
    }
    const bool part = shardCount_ > 1;
    if (part && !QDir().mkpath(folder_ + QLatin1Char('/') + kShardsFolder))
        return QStringLiteral("the folder %1 cannot be made")
            .arg(folder_ + QLatin1Char('/') + kShardsFolder);
    const auto path = [&](const char* extension) {
        return folder_ + QLatin1Char('/') +
               (part ? partName(shardIndex_, shardCount_, extension)
                     : QStringLiteral("loadfile.") + QLatin1String(extension));
    };
    if (QString failure = writeFile(path("dat"), concordanceDat(loadFileFields(), rows));
        !failure.isEmpty())
        return failure;
    QStringList unlisted;
    if (QString failure = writeFile(path("opt"), opticonOpt(volume_, pages, &unlisted));
        !failure.isEmpty())
        return failure;
    if (part)
        if (QString failure = mergeParts(); !failure.isEmpty())
            return failure;
    if (!unlisted.isEmpty())
        return QStringLiteral("loadfile.opt leaves out %1: a comma in a path or Bates number "
                              "cannot be written in it (name the PDFs with --name bates, and "
                              "their folders without commas)")
            .arg(unlisted.join(QStringLiteral(", ")));
    return {};
}

QString LoadFiles::mergeParts() const {
    QList<QByteArray> dat;
    QList<QByteArray> opt;
    for (int index = 1; index <= shardCount_; ++index) {
        QFile datPart(folder_ + QLatin1Char('/') + partName(index, shardCount_, "dat"));
        QFile optPart(folder_ + QLatin1Char('/') + partName(index, shardCount_, "opt"));
        // A shard still at work writes the lists when it is done.
        if (!datPart.open(QIODevice::ReadOnly) || !optPart.open(QIODevice::ReadOnly))
            return {};
        dat << datPart.readAll();
        opt << optPart.readAll();
    }
    if (QString failure = writeFile(folder_ + QStringLiteral("/loadfile.dat"),
                                    mergedList(dat, 1, QByteArray("\xEF\xBB\xBF")));
        !failure.isEmpty())
        return failure;
    return writeFile(folder_ + QStringLiteral("/loadfile.opt"), mergedList(opt, 0, {}));
}

} // namespace pendrel::batch
