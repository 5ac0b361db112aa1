#include "batch/commandline/BatchRun.h"

#include "batch/finish/AttachmentDocuments.h"
#include "batch/finish/PdfAssembly.h"
#include "batch/finish/StablePdf.h"
#include "batch/output/OutputPaths.h"
#include "batch/output/RunManifest.h"
#include "batch/render/OfficeConversion.h"
#include "batch/render/QuietHelperProcesses.h"
#include "batch/render/RemotePictures.h"
#include "batch/report/LoadFiles.h"
#include "batch/report/Report.h"
#include "export/DriverFileSteps.h"
#include "platform/Failure.h"
#include "platform/PdfWriterDriver.h"
#include "printout/PrintoutHtml.h"
#include "printout/UndrawableText.h"
#include "readers/eml/RebuiltEml.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QThread>
#include <optional>

namespace pendrel::batch {

namespace {
const QString kLeftOut = QStringLiteral("left out");
} // namespace

// A message on its way through a page.
struct BatchRun::Pending {
    qint64 number = 0;
    qint64 line = 0; // in the report
    QString source;
    QString folder;
    QString subject;
    QString path;
    // The PDF's folder below the output folder ("" for the output folder) and
    // its name there.
    QString relativeFolder;
    QString name;
    QList<mail::AttachmentContent> attachments;
    // With --attachments save: the name reserved for each attachment, "" for
    // one that is not saved.
    QStringList savedNames;
    // Where the printout shows the message otherwise than it is written.
    QStringList notes;
    // What the printout shows only in part, whole, to be embedded in the PDF.
    QList<mail::AttachmentContent> wholeTexts;
    PdfMetadata metadata;
    ReportFacts facts;
    // With --embed-original: the message itself.
    std::optional<OriginalMessage> original;
    // With --load-file: the message's document, its pages and paths still to
    // be filled in.
    std::optional<LoadDocument> loadDocument;
    // With --attachments documents: each of its own attachments, a document
    // after it, and the pages of the whole family once known (0 until then).
    QList<AttachmentDocument> documents;
    qint64 familyPages = 0;
};

// An attachment document on disk, for its lines once its message's PDF is.
struct BatchRun::WrittenDocument {
    QString path;
    QString nativePath;
    qint64 firstPage = 0;
    ReportFacts facts;
    QString status;
    QStringList notes;
    bool written = false; // by this run, not kept from the one before
};

BatchRun::BatchRun(RunSettings settings, std::FILE* messages)
    : settings_(std::move(settings)), messages_(messages),
      bar_(messages, !settings_.options.quiet, settings_.options.progress) {}

BatchRun::~BatchRun() = default;

void BatchRun::say(const QString& line) {
    bar_.clear();
    std::fprintf(messages_, "%s\n", qPrintable(terminalText(line)));
    std::fflush(messages_);
}

void BatchRun::record(qint64 line, const QString& source, const QString& folder,
                      const QString& subject, const QString& pdf, const QString& status,
                      const QString& reason, const ReportFacts& facts) {
    const auto tell = [&] {
        const QString where =
            folder.isEmpty() ? source : source + QStringLiteral(" (") + folder + QLatin1Char(')');
        // A subject of megabytes is named by its start, not printed whole.
        constexpr qsizetype kShownSubject = 200;
        const QString shown = subject.size() > kShownSubject
                                  ? subject.left(kShownSubject) + QStringLiteral("...")
                                  : subject;
        say(shown.isEmpty()
                ? QStringLiteral("pendrel-export: %1: %2").arg(where, reason)
                : QStringLiteral("pendrel-export: %1: \"%2\": %3").arg(where, shown, reason));
    };
    if (status == QStringLiteral("exported")) {
        ++counts_.exported;
        // Text printed as marks is text the PDF does not show: said however quiet
        // the run, as a loss is.
        if (reason.contains(QLatin1String(printout::kNoFontNoteEnd)))
            tell();
    } else if (status == QStringLiteral("skipped")) {
        ++counts_.skipped;
    } else if (status == kLeftOut) {
        ++counts_.leftOut;
        // What a left-out item is comes before its first ": "; every duplicate
        // is one kind, whichever message it copies.
        const QString why = reason.startsWith(QStringLiteral("duplicate of "))
                                ? QStringLiteral("duplicate")
                                : reason.section(QStringLiteral(": "), 0, 0);
        ++counts_.leftOutWhy[why];
        // What is left out is in the report and the summary; a source read once
        // for two is said as well, since the user asked for it twice.
        if (why == QStringLiteral("given twice") && !settings_.options.quiet)
            tell();
    } else {
        ++counts_.failed;
        // However quiet the run, every loss is said.
        tell();
    }
    report_->add(line, {source, folder, subject, pdf, status, reason, facts, lineIds_.take(line)});
    bar_.update(counts_, total_, clock_.elapsed() / 1000.0);
}

OpenFolder BatchRun::openFolder(const QString& relative, QString* reason) {
    OpenFolder folder = openFolderBelow(output_, relative, reason);
    if (!folder.isOpen()) {
        const QString where = relative.isEmpty() ? output_ : output_ + QLatin1Char('/') + relative;
        *reason = where + QStringLiteral(": ") + *reason;
        return folder;
    }
    if (!preparedFolders_.contains(relative)) {
        removeAbandonedTemporaries(folder);
        preparedFolders_.insert(relative);
    }
    return folder;
}

bool BatchRun::stopSeen(const std::atomic<bool>& stop) {
    if (stop && !stopping_) {
        stopping_ = true;
        sinceStop_.start();
        if (settings_.stopping)
            settings_.stopping();
    }
    return stop;
}

int BatchRun::run(const std::atomic<bool>& stop) {
    clock_.start();
    const Options& o = settings_.options;
    stop_ = &stop;
    output_ = QDir::cleanPath(QFileInfo(o.output).absoluteFilePath());
    QString reason;
    // Without its profile no PDF could be archival: nothing is written.
    if (o.pdfa) {
        archival_ = readArchivalProfile(QString::fromLatin1(kSrgbProfilePath),
                                        QString::fromLatin1(kStampFontPath), &reason);
        if (!archival_) {
            say(QStringLiteral("pendrel-export: --pdfa: ") + reason);
            return 2;
        }
    }
    // The shards number their pages from one count of the whole run's, read
    // whole before anything is written.
    if (!o.countedPages.isEmpty()) {
        counted_ = PageCounts::read(QDir::cleanPath(QFileInfo(o.countedPages).absoluteFilePath()),
                                    PageCounts::runOf(o, QStringLiteral(PENDREL_VERSION)), &reason);
        if (!counted_) {
            say(QStringLiteral("pendrel-export: --counted-pages: ") + reason);
            return 2;
        }
    }
    // A counting pass writes no PDF: no folder is made or claimed for it.
    if (counting() && o.output.isEmpty())
        output_ = QDir::currentPath() + QStringLiteral("/pendrel-counting");
    // A folder holds one run: whether this one may write there is settled
    // before anything is written, the report included (see RunManifest.h).
    const QJsonObject manifest = runManifest(o, QStringLiteral(PENDREL_VERSION));
    QJsonObject kept = manifest;
    if (!counting() && QFileInfo(output_).isDir()) {
        const OpenFolder existing = openFolderBelow(output_, {}, &reason);
        const QString refusal =
            existing.isOpen() ? runFolderRefusal(existing, output_, manifest, o.resume, o.overwrite)
                              : reason;
        if (!refusal.isEmpty()) {
            say(QStringLiteral("pendrel-export: ") + refusal);
            return 2;
        }
        if (o.overwrite && existing.isOpen() &&
            !runFolderRefusal(existing, output_, manifest, false, false).isEmpty())
            kept[QLatin1String(kOverwritingKey)] = true;
    }
    if (counting()) {
        // Nothing of the folder is needed.
    } else if (!QDir().mkpath(output_) || !openFolder({}, &reason).isOpen()) {
        say(QStringLiteral("pendrel-export: ") +
            (reason.isEmpty() ? QStringLiteral("the folder %1 cannot be made").arg(output_)
                              : reason));
        return 1;
    }
    if (const QString failure =
            counting() ? QString() : keepRunManifest(openFolder({}, &reason), kept);
        !failure.isEmpty()) {
        say(QStringLiteral("pendrel-export: the record of the run cannot be written to %1: %2")
                .arg(output_, failure));
        return 1;
    }
    // The report and any source lying in the output folder keep their names:
    // no PDF or saved attachment of the run is written over them.
    for (const QString& taken : namesTakenInOutput(o, output_))
        names_.reserve(taken, pdfexport::kMaxFileNameBytes);
    report_ = std::make_unique<Report>(o.report);
    if (!report_->error().isEmpty()) {
        say(QStringLiteral("pendrel-export: the report %1 cannot be written: %2")
                .arg(o.report, report_->error()));
        return 1;
    }

    if (!o.loadFile.isEmpty() && !counting()) {
        loadFiles_ =
            std::make_unique<LoadFiles>(o.loadFile, *o.bates, QFileInfo(output_).fileName());
        loadFiles_->setShard(o.shardIndex, o.shardCount);
        if (const QString failure = loadFiles_->open(); !failure.isEmpty()) {
            say(QStringLiteral("pendrel-export: the load files cannot be written: ") + failure);
            return 1;
        }
    }

    std::vector<ScannedSource> sources;
    SourceScanner scanner(settings_.scan);
    if (!o.output.isEmpty())
        scanner.addOwn(output_, QStringLiteral("the output folder"));
    if (!o.loadFile.isEmpty())
        scanner.addOwn(o.loadFile, QStringLiteral("the load files"));
    if (!o.report.isEmpty() && o.report != QStringLiteral("-"))
        scanner.addOwn(o.report, QStringLiteral("the report"));
    for (const QString& path : o.sources) {
        if (stopSeen(stop))
            break;
        ScannedSource source = scanner.scan(path);
        total_ += static_cast<qint64>(source.messages.size() + source.others.size()) +
                  (source.failure.isEmpty() ? 0 : 1);
        sources.push_back(std::move(source));
    }

    {
        // The engine starts its helper processes with the first pages.
        const QuietHelperProcesses quiet(!settings_.engineDiagnostics);
        pool_ = std::make_unique<RenderPool>(o.jobs, settings_.limits, pageSizeOf(o.paper));
    }
    if (o.attachments == AttachmentMode::Append || o.attachments == AttachmentMode::Documents) {
        if (const QString soffice = OfficeConversion::findProgram(); !soffice.isEmpty())
            // Each box keeps LibreOffice running, hundreds of megabytes.
            office_ = std::make_unique<OfficeConversion>(
                OfficeConversion::forRun(soffice, std::min(o.jobs, 2)));
    }
    bar_.update(counts_, total_, 0, true);
    bool interrupted = stopSeen(stop);
    for (const ScannedSource& source : sources) {
        if (interrupted)
            break;
        // What of the source no message stands for goes first, then its items
        // in their order: messages, and between them what gives no message.
        if (!source.failure.isEmpty()) {
            const qint64 line = ++lines_;
            lineIds_.insert(line, ids_.next(source.path, false));
            if (takesLine(line))
                record(line, source.path, {}, {}, {}, QStringLiteral("failed"), source.failure);
            else
                leaveLine(line);
        }
        auto other = source.others.begin();
        const auto othersBefore = [&](std::size_t message) {
            for (; other != source.others.end() && other->before <= message; ++other)
                recordEntry(source, *other);
        };
        for (std::size_t i = 0; i < source.messages.size(); ++i) {
            othersBefore(i);
            // Messages with appended pages queue theirs: a few at a time.
            while ((!pool_->hasFreePage() || holdingTooMany() || appending_ > o.jobs) && !stop &&
                   !batesRanOut_)
                progress();
            if (stopSeen(stop)) {
                interrupted = true;
                break;
            }
            if (batesRanOut_)
                break;
            takeMessage(source, source.messages[i], ++lines_);
            bar_.update(counts_, total_, clock_.elapsed() / 1000.0);
        }
        if (interrupted || batesRanOut_)
            break;
        othersBefore(source.messages.size());
    }
    // A stop seen while the last message was read or laid out ends the loop as
    // if it were done: it is an interruption all the same.
    interrupted = interrupted || stopSeen(stop);
    if (interrupted)
        say(QStringLiteral("pendrel-export: interrupted; finishing the PDFs being written"));
    // After a stop the PDFs in flight are finished, yet a page that takes much
    // longer (a message of megabytes) is not waited for: its message is left
    // for --resume.
    constexpr qint64 kStopPatienceMs = 10000;
    while (pool_->busyPages() > 0 || appending_ > 0) {
        if (stopSeen(stop)) {
            // A conversion takes seconds: it is ended, not waited for, and its
            // message is left for --resume like a page that takes too long.
            office_.reset();
            if (pool_->busyPages() == 0 || sinceStop_.elapsed() > kStopPatienceMs)
                break;
        }
        progress();
        bar_.update(counts_, total_, clock_.elapsed() / 1000.0);
    }
    stopSeen(stop);
    office_.reset();
    pool_.reset();
    report_->finish();
    if (counting())
        return finishCounting(interrupted);
    // The lists name every document written, an interrupted run's included.
    if (loadFiles_) {
        if (const QString failure = loadFiles_->finish(); !failure.isEmpty())
            loadFileFailures_ << failure;
        for (const QString& failure : std::as_const(loadFileFailures_))
            say(QStringLiteral("pendrel-export: the load files are not whole: ") + failure);
    }
    // Every message of the run took its name: no file of the run before it
    // stands under one, and the folder is this run's alone.
    if (kept != manifest && counts_.failed == 0 && !interrupted && !batesRanOut_) {
        if (const QString failure = keepRunManifest(openFolder({}, &reason), manifest);
            !failure.isEmpty())
            say(QStringLiteral("pendrel-export: the record of the run cannot be written to %1: %2")
                    .arg(output_, failure));
    }

    const double seconds = clock_.elapsed() / 1000.0;
    bar_.clear();
    if (batesRanOut_)
        say(QStringLiteral("pendrel-export: the Bates numbers ran out: %1 is the last of %2 "
                           "digits, so the run stopped before a PDF with a wider number; the "
                           "PDFs written are whole. Export again into a new folder with more "
                           "digits (--bates %3:%4:%5).")
                .arg(o.bates->label(o.bates->last() - o.bates->start))
                .arg(o.bates->digits)
                .arg(o.bates->prefix)
                .arg(o.bates->start)
                .arg(o.bates->digits + 1));
    if (!o.quiet) {
        std::fprintf(messages_, "%s\n", qPrintable(summaryLine(counts_, seconds)));
        if (interrupted)
            std::fprintf(messages_,
                         "%lld items were not started; run the same command with --resume "
                         "to go on.\n",
                         static_cast<long long>(total_ - counts_.done()));
    }
    return counts_.failed == 0 && !interrupted && loadFileFailures_.isEmpty() ? 0 : 1;
}

void BatchRun::recordEntry(const ScannedSource& source, const SourceEntry& entry) {
    const QString file = entry.file.isEmpty() ? source.path : entry.file;
    const qint64 line = ++lines_;
    lineIds_.insert(line, ids_.next(file, false, !entry.unopened));
    if (!takesLine(line))
        return leaveLine(line);
    record(line, file, entry.folder, entry.subject, {},
           entry.outcome == SourceEntry::Outcome::LeftOut ? kLeftOut : QStringLiteral("failed"),
           entry.reason);
}

bool BatchRun::takesLine(qint64 line) const {
    const Options& o = settings_.options;
    return (line - 1) % o.shardCount == o.shardIndex - 1;
}

bool BatchRun::takesNumber(qint64 number) const {
    const Options& o = settings_.options;
    return (number - 1) % o.shardCount == o.shardIndex - 1;
}

void BatchRun::leaveLine(qint64 line) {
    lineIds_.remove(line);
    report_->skip(line);
    // The bar counts this shard's items only.
    --total_;
}

void BatchRun::leaveNumber(qint64 number, qint64 line) {
    leaveLine(line);
    if (counted_)
        order_.settle(number, [pages = counted_->pagesOf(number)](qint64) { return pages; });
}

// Every item of every shard passes here in the run's order, so that each shard
// numbers, names and leaves out alike; only the shard's own share is exported.
void BatchRun::takeMessage(const ScannedSource& source, const SourceMessage& message, qint64 line) {
    const Options& o = settings_.options;
    const QString file = message.file.isEmpty() ? source.path : message.file;
    lineIds_.insert(line, ids_.next(file, true));
    const auto leftOut = [&](const QString& subject, const QString& reason) {
        if (takesLine(line))
            record(line, file, message.folder, subject, {}, kLeftOut, reason);
        else
            leaveLine(line);
    };
    if (const auto why = leftOutByFolder(o.choice, message.folder, message.folderInStore))
        return leftOut({}, *why);
    // Choosing by date, text or sameness reads the message here, in every shard.
    std::optional<mail::ItemContent> content;
    if (o.choice.needsContent() || o.dedup) {
        try {
            content = message.load();
        } catch (const Failure& failure) {
            // A message that cannot be read is a failure of its own, numbered as
            // any message, and never taken for left out.
            const qint64 number = ++numbered_;
            if (!takesNumber(number))
                return leaveNumber(number, line);
            record(line, file, message.folder, {}, {}, QStringLiteral("failed"),
                   failure.description());
            return settleWithoutPages(number);
        }
        if (const auto why = leftOutByContent(o.choice, *content, o.timeZone))
            return leftOut(content->subject, *why);
        if (o.dedup) {
            // A PDF named by its Bates number has no name yet: its line of the
            // report stands for it.
            const QString pdf = o.nameBates ? QStringLiteral("item %1 of the report").arg(line)
                                            : pdfPath(output_, message.folder, o.tree,
                                                      content->subject, numbered_ + 1);
            if (const QString earlier = duplicates_.earlier(duplicateKey(*content), pdf);
                !earlier.isEmpty())
                return leftOut(content->subject, QStringLiteral("duplicate of ") + earlier);
        }
    }
    const qint64 number = ++numbered_;
    if (!takesNumber(number))
        return leaveNumber(number, line);
    exportMessage(source, message, number, line, std::move(content));
}

void BatchRun::exportMessage(const ScannedSource& source, const SourceMessage& message,
                             qint64 number, qint64 line, std::optional<mail::ItemContent> loaded) {
    const Options& o = settings_.options;
    const QString file = message.file.isEmpty() ? source.path : message.file;
    mail::ItemContent content;
    try {
        content = loaded ? std::move(*loaded) : message.load();
        // An attached message of a store is embedded, saved and printed as the
        // .eml it is rebuilt as, like an attached Internet message.
        readers::giveAttachedMessagesTheirBytes(content);
    } catch (const Failure& failure) {
        record(line, file, message.folder, {}, {}, QStringLiteral("failed"), failure.description());
        return settleWithoutPages(number);
    }
    // A stop asked for while a large message was read starts nothing more.
    if (stopSeen(*stop_))
        return;
    // The PDF's name and its attachments' are taken before anything is written,
    // in the messages' order: a later file never takes an earlier one's name.
    Pending pending;
    pending.number = number;
    pending.line = line;
    pending.source = file;
    pending.folder = message.folder;
    pending.subject = content.subject;
    pending.metadata = metadataOf(content, message.folder);
    pending.facts = messageFacts(content, pending.metadata);
    const QString planned = pdfPath(output_, message.folder, o.tree, content.subject, number);
    // Named by its Bates number, a PDF takes its name when its number is known.
    pending.path = o.nameBates ? QString() : names_.reserve(planned, pdfexport::kMaxFileNameBytes);
    const QFileInfo where(o.nameBates ? planned : pending.path);
    const QString relative = QDir(output_).relativeFilePath(where.absolutePath());
    pending.relativeFolder = relative == QStringLiteral(".") ? QString() : relative;
    pending.name = o.nameBates ? QString() : where.fileName();
    // With embed and save an attached message goes as the .eml it is (or is
    // rebuilt as); one whose content could not be read is named in the report.
    QList<mail::AttachmentContent> carried;
    if (o.attachments == AttachmentMode::Embed || o.attachments == AttachmentMode::Save) {
        for (const mail::AttachmentContent& attachment : std::as_const(content.attachments)) {
            if (!attachment.embeddedItem) {
                carried << attachment;
            } else if (!attachment.data.isEmpty()) {
                carried << asMessageFile(attachment);
            } else {
                carried << attachment;
                pending.notes << QStringLiteral("%1 not carried: the attached item is not read")
                                     .arg(attachmentTitle(attachment));
            }
        }
    }
    if (o.attachments != AttachmentMode::List)
        pending.attachments = carried;
    if (o.attachments == AttachmentMode::Save && !o.nameBates)
        reserveSavedNames(pending);
    // Read before the resume check, so that a line of a PDF already there names
    // its original as the run that wrote it did.
    if (o.embedOriginal) {
        try {
            if (message.original) {
                pending.original = message.original();
            } else {
                pending.original = internetOriginal(readers::rebuiltEml(content));
                pending.original->rebuilt = true;
            }
            pending.facts.originalSha256 = QString::fromLatin1(
                QCryptographicHash::hash(pending.original->data, QCryptographicHash::Sha256)
                    .toHex());
        } catch (const Failure& failure) {
            // A PDF said to hold its original never goes out without it.
            record(pending.line, pending.source, pending.folder, pending.subject, pending.path,
                   QStringLiteral("failed"), failure.description());
            return settleWithoutPages(number);
        }
    }
    if (loadFiles_) {
        LoadDocument document = messageDocument(content, pending.facts.date, message.folder, file,
                                                o.custodian, o.timeZone);
        // The digests are of the message as stored, the one --embed-original
        // keeps; a store's item, which has no such bytes, is hashed as rebuilt.
        try {
            const QByteArray original = pending.original ? pending.original->data
                                        : message.original
                                            ? message.original().data
                                            : internetOriginal(readers::rebuiltEml(content)).data;
            document.sha256 = QString::fromLatin1(
                QCryptographicHash::hash(original, QCryptographicHash::Sha256).toHex());
            document.md5 = QString::fromLatin1(
                QCryptographicHash::hash(original, QCryptographicHash::Md5).toHex());
        } catch (const Failure& failure) {
            pending.notes << QStringLiteral("the original could not be read for its digests: ") +
                                 failure.description();
        }
        pending.loadDocument = std::move(document);
    }
    QString reason;
    OpenFolder folder;
    if (!isInside(o.nameBates ? planned : pending.path, output_))
        reason = QStringLiteral("its name would leave the output folder");
    else if (!counting()) // which a counting pass never writes into
        folder = openFolder(pending.relativeFolder, &reason);
    if (!reason.isEmpty()) {
        record(pending.line, pending.source, pending.folder, pending.subject, pending.path,
               QStringLiteral("failed"), reason, pending.facts);
        return settleWithoutPages(number);
    }
    // A PDF named by its Bates number is looked for once its number is known
    // (see finish()).
    // A family is looked for document by document once its pages are known.
    if (o.resume && !o.nameBates && o.attachments != AttachmentMode::Documents &&
        isCompletePdf(folder, pending.name)) {
        // The line says what the file holds, its Bates numbers as its pages show
        // them; its pages keep their numbers in the run.
        addPdfFactsOfFile(pending.facts, folder, pending.name, o.bates.has_value());
        const auto skipped = [this, pending](qint64 firstPage) {
            return recordSkipped(pending, firstPage);
        };
        if (counted_)
            order_.settle(number, [skipped, pages = counted_->pagesOf(number)](qint64 firstPage) {
                skipped(firstPage);
                return pages;
            });
        else if (o.bates)
            order_.settle(number, skipped);
        else
            skipped(0);
        return;
    }
    const platform::PageDocument page =
        printout::printoutHtml(content, printout::TimeDetail::Seconds, {}, {}, o.timeZone);
    if (stopSeen(*stop_))
        return;
    pending.notes = page.notes + pending.notes;
    pending.notes << content.readerNotes;
    if (const QString remote = remotePicturesNote(content); !remote.isEmpty())
        pending.notes << remote;
    if (pending.original && pending.original->rebuilt)
        pending.notes << QStringLiteral("original rebuilt from the store's properties");
    for (const platform::PageFile& file : page.partlyPrinted) {
        mail::AttachmentContent whole;
        whole.fileName = file.name;
        whole.mimeType = QString::fromLatin1(file.mimeType);
        whole.data = file.data;
        pending.wholeTexts.append(whole);
        pending.notes << QStringLiteral("%1 embedded in the PDF whole").arg(file.name);
    }
    if (o.attachments == AttachmentMode::Append || o.attachments == AttachmentMode::Documents) {
        const bool documents = o.attachments == AttachmentMode::Documents;
        AppendSettings appendSettings;
        appendSettings.timeZone = o.timeZone;
        if (documents)
            appendSettings.keptAs = QStringLiteral("produced in native form");
        if (office_)
            appendSettings.officeRefusal = [this](const QString& suffix) {
                return office_->refusal(suffix);
            };
        AppendPlan plan = planAppendedAttachments(content.attachments, appendSettings);
        if (documents) {
            // The notes about an attachment go on its document's line.
            pending.documents = attachmentDocuments(content.attachments, plan);
            if (!o.nameBates)
                reserveDocumentNames(pending);
        } else {
            pending.attachments = std::move(plan.embedded);
            pending.notes << plan.notes;
        }
        startAppended(page, std::move(pending), std::move(plan.parts));
        return;
    }
    pool_->start(
        page, [this, pending = std::move(pending)](const QByteArray& pdf, const QString& failure) {
            complete(pending, pdf, failure);
        });
}

// A message with appended attachments while its parts are made: each lands in
// its place, whatever order they finish in, and the last one finishes the PDF.
struct BatchRun::Appending {
    Pending pending;
    QList<AppendedPart> parts;
    QByteArray printout;
    QString failure;
    QList<QByteArray> pdfs;
    QStringList failures;
    // The rendered stand-in page of each part that has one (empty when its
    // render failed too).
    QList<QByteArray> standIns;
    qsizetype remaining = 0;
};

void BatchRun::progress() {
    if (office_)
        office_->poll();
    if (pool_->busyPages() > 0)
        pool_->waitForProgress(office_ && office_->pending() > 0 ? std::chrono::milliseconds(50)
                                                                 : std::chrono::milliseconds(200));
    else
        QThread::msleep(20);
}

void BatchRun::startAppended(const platform::PageDocument& page, Pending pending,
                             QList<AppendedPart> parts) {
    auto state = std::make_shared<Appending>();
    state->pending = std::move(pending);
    state->parts = std::move(parts);
    state->pdfs.resize(state->parts.size());
    state->failures.resize(state->parts.size());
    state->standIns.resize(state->parts.size());
    state->remaining = state->parts.size() + 1;
    for (const AppendedPart& part : std::as_const(state->parts))
        state->remaining += part.standIn.html.isEmpty() ? 0 : 1;
    ++appending_;
    // at: the part, -1 for the printout.
    const auto landed = [this, state](qsizetype at, const QByteArray& pdf, const QString& failure) {
        if (at < 0) {
            state->printout = pdf;
            state->failure = failure;
        } else {
            state->pdfs[at] = pdf;
            state->failures[at] = failure;
        }
        if (--state->remaining == 0) {
            --appending_;
            finishAppended(*state);
        }
    };
    const auto standInLanded = [this, state](qsizetype at, const QByteArray& pdf) {
        state->standIns[at] = pdf;
        if (--state->remaining == 0) {
            --appending_;
            finishAppended(*state);
        }
    };
    pool_->start(page, [landed](const QByteArray& pdf, const QString& failure) {
        landed(-1, pdf, failure);
    });
    for (qsizetype i = 0; i < state->parts.size(); ++i) {
        const AppendedPart& part = state->parts[i];
        const auto done = [landed, i](const QByteArray& pdf, const QString& failure) {
            landed(i, pdf, failure);
        };
        if (!part.standIn.html.isEmpty())
            pool_->start(part.standIn, [standInLanded, i](const QByteArray& pdf, const QString&) {
                standInLanded(i, pdf);
            });
        switch (part.source) {
        case AppendedPart::Source::Pdf:
            done(part.pdf, {});
            break;
        case AppendedPart::Source::Page:
            pool_->start(part.page, done);
            break;
        case AppendedPart::Source::Office:
            office_->convert(part.file.data, officeSuffix(part.file), done);
            break;
        }
    }
}

void BatchRun::finishAppended(const Appending& appending) {
    Pending pending = appending.pending;
    if (!appending.failure.isEmpty())
        return complete(pending, {}, appending.failure);
    // What could not be turned into pages goes in whole.
    const bool documents = settings_.options.attachments == AttachmentMode::Documents;
    // With documents, the attachment itself goes beside its PDF, and a file
    // inside an attached message into that message's PDF.
    const auto keepWhole = [&](const AppendedPart& part) {
        if (!documents) {
            pending.attachments << part.file;
        } else if (part.attachment < pending.documents.size()) {
            AttachmentDocument& document = pending.documents[part.attachment];
            if (part.level == 1)
                document.native = true;
            else
                document.embedded << part.file;
        }
    };
    // With documents, a note about an attachment goes on its document's line.
    const auto notesOf = [&](const AppendedPart& part) -> QStringList& {
        return documents && part.attachment < pending.documents.size()
                   ? pending.documents[part.attachment].notes
                   : pending.notes;
    };
    const auto embedInstead = [&](const AppendedPart& part, const QString& why) {
        keepWhole(part);
        notesOf(part)
            << (documents && part.level == 1
                    ? QStringLiteral("%1: %2: produced in native form").arg(part.title, why)
                    : QStringLiteral("%1: %2: embedded, not appended").arg(part.title, why));
    };
    // A document whose conversion failed has its stand-in page in its place,
    // under its name in the outline.
    const auto standIn = [&](qsizetype i) -> std::optional<AssembledPart> {
        const AppendedPart& part = appending.parts[i];
        if (appending.standIns[i].isEmpty())
            return std::nullopt;
        return AssembledPart{part.title, part.level, appending.standIns[i], false};
    };
    QList<AssembledPart> assembled;
    QList<qsizetype> assembledFrom;
    for (qsizetype i = 0; i < appending.parts.size(); ++i) {
        const AppendedPart& part = appending.parts[i];
        if (!appending.failures[i].isEmpty()) {
            if (part.source == AppendedPart::Source::Office) {
                // Worded as for a document refused before its conversion.
                keepWhole(part);
                notesOf(part) << QStringLiteral("%1 not appended: %2; %3")
                                     .arg(part.title, appending.failures[i],
                                          documents && part.level == 1
                                              ? QStringLiteral("produced in native form")
                                              : QStringLiteral("embedded"));
            } else {
                embedInstead(part, appending.failures[i]);
            }
            if (const auto page = standIn(i)) {
                assembled.append(*page);
                assembledFrom.append(i);
            }
            continue;
        }
        assembled.append(
            {part.title, part.level, appending.pdfs[i], part.source != AppendedPart::Source::Page});
        assembledFrom.append(i);
    }
    if (documents)
        return finishDocuments(pending, appending, assembled, assembledFrom);
    QByteArray pdf;
    QMap<qsizetype, QString> unreadable;
    QList<qsizetype> cleaned;
    try {
        pdf = assemblePdf(appending.printout, pending.subject, assembled, &unreadable, &cleaned);
    } catch (const Failure& failure) {
        return complete(pending, {}, failure.description());
    }
    // A stand-in that could not be copied either leaves its document embedded
    // once, as above.
    for (auto it = unreadable.cbegin(); it != unreadable.cend(); ++it)
        if (appending.failures[assembledFrom[it.key()]].isEmpty())
            embedInstead(appending.parts[assembledFrom[it.key()]], it.value());
    for (const qsizetype at : std::as_const(cleaned))
        pending.notes << QStringLiteral("%1: active content removed")
                             .arg(appending.parts[assembledFrom[at]].title);
    complete(pending, pdf, {});
}

void BatchRun::finishDocuments(Pending pending, const Appending& appending,
                               const QList<AssembledPart>& assembled,
                               const QList<qsizetype>& assembledFrom) {
    // Documents none of whose pages can be read, with why where known: each
    // gets its slip sheet instead, and the family is written as usual.
    QMap<qsizetype, QString> slips;
    for (qsizetype d = 0; d < pending.documents.size(); ++d) {
        AttachmentDocument& document = pending.documents[d];
        QList<AssembledPart> own;
        QList<qsizetype> ownFrom;
        for (qsizetype k = 0; k < assembled.size(); ++k) {
            if (appending.parts[assembledFrom[k]].attachment == d) {
                own << assembled[k];
                ownFrom << assembledFrom[k];
            }
        }
        QMap<qsizetype, QString> unreadable;
        QList<qsizetype> cleaned;
        bool noPages = false;
        try {
            document.pdf = assemblePdf({}, document.title, own, &unreadable, &cleaned);
        } catch (const Failure&) {
            noPages = true;
        }
        QString why; // what kept the attachment's own pages from being read, if known
        for (auto it = unreadable.cbegin(); it != unreadable.cend(); ++it) {
            const AppendedPart& part = appending.parts[ownFrom[it.key()]];
            if (part.level == 1 && noPages) {
                // Its slip sheet's note says why.
                why = it.value();
                continue;
            }
            if (part.level == 1)
                document.native = true;
            else
                document.embedded << part.file;
            document.notes
                << QStringLiteral("%1: %2: kept whole, not shown").arg(part.title, it.value());
        }
        for (const qsizetype at : std::as_const(cleaned))
            document.notes << QStringLiteral("%1: active content removed")
                                  .arg(appending.parts[ownFrom[at]].title);
        if (noPages)
            slips.insert(d, why);
    }
    if (slips.isEmpty())
        return complete(pending, appending.printout, {});
    renderSlipSheets(std::move(pending), appending.printout, std::move(slips));
}

void BatchRun::renderSlipSheets(Pending pending, QByteArray printout,
                                QMap<qsizetype, QString> slips) {
    struct Rendering {
        Pending pending;
        QByteArray printout;
        QStringList failures;
        qsizetype remaining = 0;
    };
    auto state = std::make_shared<Rendering>();
    state->printout = std::move(printout);
    state->remaining = slips.size();
    QList<std::pair<qsizetype, platform::PageDocument>> pages;
    for (auto it = slips.cbegin(); it != slips.cend(); ++it)
        pages.append({it.key(), slipSheet(pending.documents[it.key()], it.key() + 1, it.value())});
    state->pending = std::move(pending);
    ++appending_;
    for (const auto& [d, page] : std::as_const(pages)) {
        pool_->start(page, [this, state, d](const QByteArray& pdf, const QString& failure) {
            AttachmentDocument& document = state->pending.documents[d];
            QString why = failure;
            if (why.isEmpty()) {
                try {
                    document.pdf =
                        assemblePdf({}, document.title, {{document.title, 1, pdf, false}});
                } catch (const Failure& f) {
                    why = f.description();
                }
            }
            if (!why.isEmpty())
                state->failures << document.title + QStringLiteral(": ") + why;
            if (--state->remaining > 0)
                return;
            --appending_;
            complete(state->pending, state->failures.isEmpty() ? state->printout : QByteArray(),
                     state->failures.join(QStringLiteral("; ")));
        });
    }
}

void BatchRun::reserveDocumentNames(Pending& pending) {
    for (qsizetype d = 0; d < pending.documents.size(); ++d) {
        AttachmentDocument& document = pending.documents[d];
        const QString path = names_.reserve(attachmentDocumentPath(pending.path, d + 1),
                                            pdfexport::kMaxFileNameBytes);
        document.pdfName = QFileInfo(path).fileName();
        // Taken whether or not it is needed: which attachment ends up native
        // is known only once its pages are made, in no fixed order.
        if (!document.file.data.isNull())
            document.nativeName =
                QFileInfo(names_.reserve(QFileInfo(path).absolutePath() + QLatin1Char('/') +
                                             attachmentFileName(path, document.title),
                                         platform::PdfWriterDriver::kMaxNameBytes))
                    .fileName();
    }
}

QString BatchRun::writeAttachmentDocuments(const Pending& pending, const OpenFolder& folder,
                                           const PageStamps& messageStamps, qint64 firstPage,
                                           QList<WrittenDocument>* written) {
    const Options& o = settings_.options;
    const QString folderPath = pending.relativeFolder.isEmpty()
                                   ? output_
                                   : output_ + QLatin1Char('/') + pending.relativeFolder;
    qint64 page = firstPage;
    for (qsizetype d = 0; d < pending.documents.size(); ++d) {
        const AttachmentDocument& document = pending.documents[d];
        QString pdfName = document.pdfName;
        QString nativeName = document.nativeName;
        if (o.nameBates) {
            const QString path = names_.reserve(folderPath + QLatin1Char('/') +
                                                    o.bates->label(page) + QStringLiteral(".pdf"),
                                                pdfexport::kMaxFileNameBytes);
            pdfName = QFileInfo(path).fileName();
            nativeName =
                document.file.data.isNull()
                    ? QString()
                    : QFileInfo(names_.reserve(folderPath + QLatin1Char('/') +
                                                   attachmentFileName(path, document.title),
                                               platform::PdfWriterDriver::kMaxNameBytes))
                          .fileName();
        }
        PageStamps stamps = messageStamps;
        stamps.batesOffset = page;
        PdfMetadata metadata = pending.metadata;
        metadata.title = document.title;
        // The message's id and header are its own PDF's: an attachment is not that message.
        metadata.messageId.clear();
        metadata.header = {};
        QByteArray pdf;
        try {
            pdf = stablePdf(document.pdf, metadata, document.embedded, nullptr, stamps,
                            archival_ ? &*archival_ : nullptr);
        } catch (const Failure& f) {
            return document.title + QStringLiteral(": ") + f.description();
        }
        WrittenDocument done;
        done.path = folderPath + QLatin1Char('/') + pdfName;
        done.firstPage = page;
        const bool native = document.native && !nativeName.isEmpty();
        if (native)
            done.nativePath = folderPath + QLatin1Char('/') + nativeName;
        if (o.resume && isCompletePdf(folder, pdfName)) {
            addPdfFactsOfFile(done.facts, folder, pdfName, o.bates.has_value());
            done.status = QStringLiteral("skipped");
        } else {
            // The native first: a PDF under its final name means its document is whole.
            QString reason;
            if (native)
                reason = writeWholeFile(folder, nativeName, document.file.data);
            if (reason.isEmpty())
                reason = writeWholeFile(folder, pdfName, pdf);
            if (!reason.isEmpty()) {
                if (native)
                    removeFile(folder, nativeName);
                return QStringLiteral("the attachment document %1 could not be written: %2")
                    .arg(done.path, reason);
            }
            addPdfFacts(done.facts, pdf);
            if (stamps.bates && done.facts.pages > 0) {
                done.facts.batesFirst = stamps.bates->label(page);
                done.facts.batesLast = stamps.bates->label(page + done.facts.pages - 1);
            }
            done.status = QStringLiteral("exported");
            done.written = true;
            done.notes = document.notes;
            // As for a message: an archival PDF that is not one says so.
            if (archival_)
                if (const QStringList fonts = fontsNotEmbedded(pdf); !fonts.isEmpty())
                    done.notes << QStringLiteral("not PDF/A: fonts not embedded (%1)")
                                      .arg(fonts.join(QStringLiteral(", ")));
        }
        written->append(done);
        page += done.facts.pages;
    }
    return {};
}

QString BatchRun::saveAttachments(const Pending& pending, const OpenFolder& folder,
                                  QStringList* saved) {
    QList<QString> names;
    QList<QByteArray> contents;
    for (qsizetype i = 0; i < pending.attachments.size(); ++i) {
        if (const QString name = pending.savedNames.value(i); !name.isEmpty()) {
            names << name;
            contents << pending.attachments[i].data;
        }
    }
    qsizetype failed = 0;
    if (const QString reason = writeWholeFiles(folder, names, contents, &failed); !reason.isEmpty())
        return QStringLiteral("the attachment %1 could not be saved: %2")
            .arg(QFileInfo(pending.path).absolutePath() + QLatin1Char('/') + names.value(failed),
                 reason);
    *saved = names;
    return {};
}

qint64 BatchRun::recordSkipped(const Pending& pending, qint64 firstPage) {
    const ReportFacts& facts = pending.facts;
    const auto& bates = settings_.options.bates;
    QString status = QStringLiteral("skipped");
    QString reason = QStringLiteral("already complete");
    // The run of the folder's record numbers alike; a file whose pages say
    // otherwise (its message or one before it changed) breaks the numbering,
    // and is said to.
    if (bates && facts.pages > 0 &&
        (facts.batesFirst != bates->label(firstPage) ||
         facts.batesLast != bates->label(firstPage + facts.pages - 1))) {
        status = QStringLiteral("failed");
        reason = QStringLiteral("already there with the Bates numbers %1 to %2, where "
                                "this run counts %3 to %4: export again into a new folder")
                     .arg(facts.batesFirst, facts.batesLast, bates->label(firstPage),
                          bates->label(firstPage + facts.pages - 1));
    }
    record(pending.line, pending.source, pending.folder, pending.subject, pending.path, status,
           reason, facts);
    // A PDF kept from the run before is a document of the production all the same.
    if (status == QStringLiteral("skipped") && facts.pages > 0)
        addToLoadFiles(pending, firstPage, facts.pages);
    return qint64(facts.pages);
}

void BatchRun::reserveSavedNames(Pending& pending) {
    const QString folder = QFileInfo(pending.path).absolutePath();
    pending.savedNames.clear();
    for (const mail::AttachmentContent& attachment : std::as_const(pending.attachments)) {
        QString name;
        if (!attachment.embeddedItem && !attachment.data.isNull()) {
            const QString wanted =
                folder + QLatin1Char('/') + attachmentFileName(pending.path, attachment.fileName);
            name = QFileInfo(names_.reserve(wanted, platform::PdfWriterDriver::kMaxNameBytes))
                       .fileName();
        }
        pending.savedNames << name;
    }
}

void BatchRun::nameByBates(Pending& pending, qint64 firstPage) {
    const QString folder = pending.relativeFolder.isEmpty()
                               ? output_
                               : output_ + QLatin1Char('/') + pending.relativeFolder;
    pending.path =
        names_.reserve(folder + QLatin1Char('/') + settings_.options.bates->label(firstPage) +
                           QStringLiteral(".pdf"),
                       pdfexport::kMaxFileNameBytes);
    pending.name = QFileInfo(pending.path).fileName();
    if (settings_.options.attachments == AttachmentMode::Save)
        reserveSavedNames(pending);
}

void BatchRun::addToLoadFiles(const Pending& pending, qint64 firstPage, qint64 pages) {
    if (!loadFiles_ || !pending.loadDocument)
        return;
    LoadDocument document = *pending.loadDocument;
    document.firstPage = firstPage;
    document.pages = pages;
    document.pdfPath = pending.path;
    addLoadDocument(pending, firstPage, document);
}

void BatchRun::addLoadDocument(const Pending& pending, qint64 familyFirstPage,
                               LoadDocument document) {
    // A family runs from its message's first page to its last attachment's
    // last; a message alone is a family of its own.
    document.familyFirstPage = familyFirstPage;
    document.familyLastPage = familyFirstPage + std::max(pending.familyPages, document.pages) - 1;
    if (const QString failure = loadFiles_->add(document.firstPage, document); !failure.isEmpty())
        loadFileFailures_ << failure;
}

void BatchRun::settleWithoutPages(qint64 number) {
    if (counted_)
        // The numbers counted for it stay unused: the other shards number
        // their messages after them.
        order_.settle(number, [pages = counted_->pagesOf(number)](qint64) { return pages; });
    else if (settings_.options.bates && !counting())
        order_.settle(number, {});
}

bool BatchRun::holdingTooMany() const {
    // Rendered PDFs held for an earlier message cost memory: past a few per
    // page, nothing new starts until that message is done.
    return order_.waiting() >= std::size_t(4 * settings_.options.jobs + 8);
}

void BatchRun::complete(const Pending& pending, QByteArray pdf, const QString& failure) {
    if (!settings_.options.bates || counting()) {
        finish(pending, pdf, failure, 0);
        return;
    }
    if (counted_) {
        // Whatever it writes, the message takes the pages counted for it.
        order_.settle(pending.number, [this, pending, pdf, failure](qint64 firstPage) {
            finish(pending, pdf, failure, firstPage);
            return counted_->pagesOf(pending.number);
        });
        return;
    }
    order_.settle(pending.number, [this, pending, pdf, failure](qint64 firstPage) {
        return finish(pending, pdf, failure, firstPage);
    });
}

qint64 BatchRun::finish(const Pending& given, QByteArray pdf, const QString& failure,
                        qint64 firstPage) {
    Pending pending = given;
    const auto failed = [&](const QString& reason) {
        record(pending.line, pending.source, pending.folder, pending.subject, pending.path,
               QStringLiteral("failed"), reason, pending.facts);
        return qint64(0);
    };
    if (!failure.isEmpty())
        return failed(failure);
    const AttachmentMode mode = settings_.options.attachments;
    // The whole text of what the page shows in part goes first, to keep its name.
    QList<mail::AttachmentContent> embedded = pending.wholeTexts;
    if (mode == AttachmentMode::Embed || mode == AttachmentMode::Append)
        embedded += pending.attachments;
    PageStamps stamps;
    stamps.pageNumbers = settings_.options.pageNumbers;
    stamps.bates = settings_.options.bates;
    stamps.batesOffset = firstPage;
    if (archival_)
        stamps.embeddedFont = archival_->stampFont;
    if (counting()) {
        pageCounts_[pending.number] = familyPagesOf(pending, pdf);
        ++counts_.exported;
        lineIds_.remove(pending.line);
        report_->skip(pending.line);
        return 0;
    }
    if (stamps.bates) {
        // Once a number would not fit, no later message is written either: a
        // shorter one after it would take numbers out of the messages' order.
        if (batesRanOut_)
            return failed(QStringLiteral("not written: the Bates numbers ran out before it"));
        // A family is written whole or not at all.
        const qint64 pages = familyPagesOf(pending, pdf);
        // Numbered from a count, it takes the pages counted or none: more would
        // take the next message's numbers.
        if (counted_ && pages != counted_->pagesOf(pending.number))
            return failed(QStringLiteral("not written: it takes %1 pages where --count-pages "
                                         "counted %2; count again with the same sources and "
                                         "options")
                              .arg(pages)
                              .arg(counted_->pagesOf(pending.number)));
        if (pages > 0 && !stamps.bates->fits(firstPage + pages - 1)) {
            batesRanOut_ = true;
            return failed(QStringLiteral("not written: its last page would be %1, wider than "
                                         "the %2 digits of --bates")
                              .arg(stamps.bates->label(firstPage + pages - 1))
                              .arg(stamps.bates->digits));
        }
    }
    try {
        pdf = stablePdf(pdf, pending.metadata, embedded,
                        pending.original ? &*pending.original : nullptr, stamps,
                        archival_ ? &*archival_ : nullptr);
    } catch (const Failure& f) {
        return failed(f.description());
    }
    // The folder is opened again: whatever was planted in the meantime is not
    // followed.
    QString reason;
    const OpenFolder folder = openFolder(pending.relativeFolder, &reason);
    if (!folder.isOpen())
        return failed(reason);
    const bool documents = mode == AttachmentMode::Documents;
    if (settings_.options.nameBates)
        nameByBates(pending, firstPage);
    // The attachment documents go before their message's PDF, which under its
    // final name means the family is whole.
    QList<WrittenDocument> family;
    if (documents) {
        ReportFacts own;
        addPdfFacts(own, pdf);
        reason = writeAttachmentDocuments(pending, folder, stamps, firstPage + own.pages, &family);
        if (!reason.isEmpty()) {
            for (const WrittenDocument& document : std::as_const(family))
                removeFamilyFiles(folder, document);
            return failed(reason);
        }
        pending.familyPages = own.pages;
        for (const WrittenDocument& document : std::as_const(family))
            pending.familyPages += document.facts.pages;
        const auto follow = [&] {
            for (qsizetype d = 0; d < family.size(); ++d) {
                const WrittenDocument& document = family[d];
                // Text printed as marks is said however quiet the run, as on a
                // message's line.
                for (const QString& note : document.notes)
                    if (note.contains(QLatin1String(printout::kNoFontNoteEnd)))
                        say(QStringLiteral("pendrel-export: %1: \"%2\": %3")
                                .arg(pending.source, pending.documents[d].title, note));
                report_->follow(
                    pending.line,
                    {pending.source, pending.folder, pending.documents[d].title, document.path,
                     document.status,
                     (QStringList{
                          QStringLiteral("attachment %1 of %2").arg(d + 1).arg(pending.path)} +
                      document.notes)
                         .join(QStringLiteral("; ")),
                     document.facts, lineIds_.value(pending.line)});
            }
        };
        if (settings_.options.resume && isCompletePdf(folder, pending.name)) {
            addPdfFactsOfFile(pending.facts, folder, pending.name, stamps.bates.has_value());
            follow();
            const qint64 pages = recordSkipped(pending, firstPage);
            addFamilyToLoadFiles(pending, firstPage, family);
            return pending.familyPages - own.pages + pages;
        }
        follow();
    }
    if (settings_.options.nameBates && !documents) {
        if (settings_.options.resume && isCompletePdf(folder, pending.name)) {
            addPdfFactsOfFile(pending.facts, folder, pending.name, true);
            return recordSkipped(pending, firstPage);
        }
    }
    // The attachments go first: a PDF under its final name means its message is
    // done, attachments included, and --resume relies on that.
    QStringList saved;
    if (mode == AttachmentMode::Save)
        reason = saveAttachments(pending, folder, &saved);
    if (reason.isEmpty())
        reason = writeWholeFile(folder, pending.name, pdf);
    if (!reason.isEmpty()) {
        // A failed message leaves none of its files: attachments without their PDF
        // would pass for part of a finished message.
        for (const QString& name : saved)
            removeFile(folder, name);
        for (const WrittenDocument& document : std::as_const(family))
            removeFamilyFiles(folder, document);
        return failed(reason);
    }
    QStringList notes = pending.notes;
    // An archival PDF that is not one says so rather than pass for one.
    if (archival_)
        if (const QStringList fonts = fontsNotEmbedded(pdf); !fonts.isEmpty())
            notes << QStringLiteral("not PDF/A: fonts not embedded (%1), from appended pages")
                         .arg(fonts.join(QStringLiteral(", ")));
    ReportFacts facts = pending.facts;
    addPdfFacts(facts, pdf);
    if (stamps.bates && facts.pages > 0) {
        facts.batesFirst = stamps.bates->label(firstPage);
        facts.batesLast = stamps.bates->label(firstPage + facts.pages - 1);
    }
    record(pending.line, pending.source, pending.folder, pending.subject, pending.path,
           QStringLiteral("exported"), notes.join(QStringLiteral("; ")), facts);
    if (stamps.bates && facts.pages > 0)
        addToLoadFiles(pending, firstPage, facts.pages);
    if (documents) {
        addFamilyToLoadFiles(pending, firstPage, family);
        return pending.familyPages;
    }
    return facts.pages;
}

qint64 BatchRun::familyPagesOf(const Pending& pending, const QByteArray& pdf) const {
    ReportFacts counted;
    addPdfFacts(counted, pdf);
    qint64 pages = counted.pages;
    for (const AttachmentDocument& document : std::as_const(pending.documents)) {
        ReportFacts own;
        addPdfFacts(own, document.pdf);
        pages += own.pages;
    }
    return pages;
}

int BatchRun::finishCounting(bool interrupted) {
    const Options& o = settings_.options;
    bar_.clear();
    // A count of part of the share would number the shards apart: none is kept.
    if (interrupted) {
        say(QStringLiteral("pendrel-export: interrupted; no pages counted: run the same "
                           "command again"));
        return 1;
    }
    std::map<qint64, qint64> share;
    qint64 pages = 0;
    for (qint64 number = 1; number <= numbered_; ++number) {
        if (!takesNumber(number))
            continue;
        const auto found = pageCounts_.find(number);
        share[number] = found == pageCounts_.end() ? 0 : found->second;
        pages += share[number];
    }
    const QString folder = QDir::cleanPath(QFileInfo(o.countPages).absoluteFilePath());
    if (const QString failure =
            PageCounts::write(folder, PageCounts::runOf(o, QStringLiteral(PENDREL_VERSION)),
                              o.shardIndex, o.shardCount, numbered_, share);
        !failure.isEmpty()) {
        say(QStringLiteral("pendrel-export: the page counts cannot be written: ") + failure);
        return 1;
    }
    if (!o.quiet)
        std::fprintf(messages_, "%s\n",
                     qPrintable(QStringLiteral("Counted %1 pages of %2 messages into %3; %4 "
                                               "failed, %5 left out.")
                                    .arg(pages)
                                    .arg(counts_.exported)
                                    .arg(folder + QLatin1Char('/') +
                                         PageCounts::fileName(o.shardIndex, o.shardCount))
                                    .arg(counts_.failed)
                                    .arg(counts_.leftOut)));
    return counts_.failed == 0 ? 0 : 1;
}

void BatchRun::removeFamilyFiles(const OpenFolder& folder, const WrittenDocument& document) {
    if (!document.written)
        return;
    removeFile(folder, QFileInfo(document.path).fileName());
    if (!document.nativePath.isEmpty())
        removeFile(folder, QFileInfo(document.nativePath).fileName());
}

void BatchRun::addFamilyToLoadFiles(const Pending& pending, qint64 familyFirstPage,
                                    const QList<WrittenDocument>& family) {
    if (!loadFiles_ || !pending.loadDocument)
        return;
    for (qsizetype d = 0; d < family.size(); ++d) {
        const WrittenDocument& written = family[d];
        if (written.facts.pages <= 0)
            continue;
        LoadDocument document =
            attachmentLoadDocument(*pending.loadDocument, pending.documents.value(d));
        document.firstPage = written.firstPage;
        document.pages = written.facts.pages;
        document.pdfPath = written.path;
        document.nativePath = written.nativePath;
        addLoadDocument(pending, familyFirstPage, document);
    }
}

} // namespace pendrel::batch
