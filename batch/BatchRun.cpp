/*
 * Exports every message of the given sources to its own PDF and writes a report line for each. run
 * prepares the output folder and the report, scans all sources up front so that the total is
 * known, and then hands messages to the RenderPool while it has a free page. exportMessage
 * resolves the PDF path and the skip or fail cases, and starts a page. When the pool finishes a
 * page it calls complete, which handles the attachments and writes the file. Every outcome goes
 * through record, which keeps counts_, the report and the progress bar together; report_ and pool_
 * exist only inside run.
 */
#include "batch/BatchRun.h"

#include "batch/OutputNames.h"
#include "batch/PdfFiles.h"
#include "batch/QuietHelperProcesses.h"
#include "batch/Report.h"
#include "platform/Failure.h"
#include "printout/PrintoutHtml.h"

#include <QDir>
#include <QFileInfo>

namespace pendrel::batch {

// A message on its way through a page.
struct BatchRun::Pending {
    // Numbered from 1 across all sources in the order the messages are started; skipped and failed
    // messages take numbers too.
    qint64 number = 0;
    QString source;
    QString folder;
    QString subject;
    QString path;
    // Filled only when the attachment mode is not List.
    QList<mail::AttachmentContent> attachments;
};

BatchRun::BatchRun(RunSettings settings, std::FILE* messages)
    : settings_(std::move(settings)), messages_(messages),
      bar_(messages, !settings_.options.quiet) {}

BatchRun::~BatchRun() = default;

void BatchRun::say(const QString& line) {
    // Cleared first so that the line does not land in the middle of the progress bar.
    bar_.clear();
    std::fprintf(messages_, "%s\n", qPrintable(line));
    std::fflush(messages_);
}

void BatchRun::record(qint64 number, const QString& source, const QString& folder,
                      const QString& subject, const QString& pdf, const QString& status,
                      const QString& reason) {
    // Any status other than these two counts as failed and is also printed, for example "box.mbox
    // (Inbox)".
    if (status == QStringLiteral("exported"))
        ++counts_.exported;
    else if (status == QStringLiteral("skipped"))
        ++counts_.skipped;
    else {
        ++counts_.failed;
        const QString where =
            folder.isEmpty() ? source : source + QStringLiteral(" (") + folder + QLatin1Char(')');
        say(QStringLiteral("pendrel-export: %1: \"%2\": %3").arg(where, subject, reason));
    }
    report_->add(number, {source, folder, subject, pdf, status, reason});
    bar_.update(counts_, total_, clock_.elapsed() / 1000.0);
}

bool BatchRun::prepareFolder(const QString& folder, QString* reason) {
    // Each folder is made, and swept of abandoned temporaries, only once per run.
    if (preparedFolders_.contains(folder))
        return true;
    if (!QDir().mkpath(folder)) {
        *reason = QStringLiteral("the folder %1 cannot be made").arg(folder);
        return false;
    }
    removeAbandonedTemporaries(folder);
    preparedFolders_.insert(folder);
    return true;
}

int BatchRun::run(const std::atomic<bool>& stop) {
    clock_.start();
    const Options& o = settings_.options;
    // Made absolute and clean, so that it matches the form in which prepareFolder is later given
    // the PDFs' own folders.
    const QString output = QDir::cleanPath(QFileInfo(o.output).absoluteFilePath());
    QString reason;
    if (!prepareFolder(output, &reason)) {
        say(QStringLiteral("pendrel-export: ") + reason);
        return 1;
    }
    report_ = std::make_unique<Report>(o.report);
    if (!report_->error().isEmpty()) {
        say(QStringLiteral("pendrel-export: the report %1 cannot be written: %2")
                .arg(o.report, report_->error()));
        return 1;
    }

    std::vector<ScannedSource> sources;
    bool sourceFailed = false;
    for (const QString& path : o.sources) {
        if (stop)
            break;
        ScannedSource source = scanSource(path, settings_.scan);
        if (!source.failure.isEmpty()) {
            sourceFailed = true;
            say(QStringLiteral("pendrel-export: %1: %2").arg(path, source.failure));
            // A source that cannot be read gets a report line with no message number; its messages
            // are not counted.
            report_->add({path, {}, {}, {}, QStringLiteral("failed"), source.failure});
        }
        if (!source.notice.isEmpty() && !o.quiet)
            say(QStringLiteral("pendrel-export: %1: %2").arg(path, source.notice));
        total_ += static_cast<qint64>(source.messages.size());
        sources.push_back(std::move(source));
    }

    {
        // The engine starts its helper processes with the first pages.
        const QuietHelperProcesses quiet(!settings_.engineDiagnostics);
        pool_ = std::make_unique<RenderPool>(o.jobs, settings_.limits);
    }
    bar_.update(counts_, total_, 0, true);
    qint64 number = 0;
    // Set when a stop came while the sources were still being scanned.
    bool interrupted = stop;
    for (const ScannedSource& source : sources) {
        if (interrupted)
            break;
        for (const SourceMessage& message : source.messages) {
            // A stop during the wait ends the wait and starts no further message.
            while (!pool_->hasFreePage() && !stop)
                pool_->waitForProgress();
            if (stop) {
                interrupted = true;
                break;
            }
            exportMessage(source, message, ++number);
            bar_.update(counts_, total_, clock_.elapsed() / 1000.0);
        }
        if (interrupted)
            break;
    }
    if (interrupted)
        say(QStringLiteral("pendrel-export: interrupted; finishing the PDFs being written"));
    // Pages already started are finished and recorded even after an interruption.
    while (pool_->busyPages() > 0) {
        pool_->waitForProgress();
        bar_.update(counts_, total_, clock_.elapsed() / 1000.0);
    }
    // With no page busy, every completion has been recorded before the report is finished.
    pool_.reset();
    report_->finish();

    const double seconds = clock_.elapsed() / 1000.0;
    bar_.clear();
    if (!o.quiet) {
        std::fprintf(messages_, "%s\n", qPrintable(summaryLine(counts_, seconds)));
        if (interrupted)
            std::fprintf(messages_,
                         "%lld messages were not started; run the same command with --resume "
                         "to go on.\n",
                         static_cast<long long>(total_ - counts_.done()));
    }
    // Exits with 0 only when no message or source failed and the run was not interrupted.
    return counts_.failed == 0 && !sourceFailed && !interrupted ? 0 : 1;
}

void BatchRun::exportMessage(const ScannedSource& source, const SourceMessage& message,
                             qint64 number) {
    const Options& o = settings_.options;
    mail::ItemContent content;
    try {
        // A message that cannot be loaded has no subject and no PDF path in its report line.
        content = message.load();
    } catch (const Failure& failure) {
        record(number, source.path, message.folder, {}, {}, QStringLiteral("failed"),
               failure.description());
        return;
    }
    Pending pending{number,
                    source.path,
                    message.folder,
                    content.subject,
                    pdfPath(QFileInfo(o.output).absoluteFilePath(), message.folder, o.tree,
                            content.subject, number),
                    {}};
    QString reason;
    if (!isInside(pending.path, o.output))
        reason = QStringLiteral("its name would leave the output folder");
    else
        prepareFolder(QFileInfo(pending.path).absolutePath(), &reason);
    if (!reason.isEmpty()) {
        record(pending.number, pending.source, pending.folder, pending.subject, pending.path,
               QStringLiteral("failed"), reason);
        return;
    }
    // With --resume, a PDF already complete at this path counts as skipped, and its message is not
    // printed again.
    if (o.resume && isCompletePdf(pending.path)) {
        record(pending.number, pending.source, pending.folder, pending.subject, pending.path,
               QStringLiteral("skipped"), QStringLiteral("already complete"));
        return;
    }
    // The page is built before the attachments are moved out of content.
    const platform::PageDocument page = printout::printoutHtml(content);
    if (o.attachments != AttachmentMode::List)
        pending.attachments = std::move(content.attachments);
    pool_->start(
        page, [this, pending = std::move(pending)](const QByteArray& pdf, const QString& failure) {
            complete(pending, pdf, failure);
        });
}

QString BatchRun::saveAttachments(const Pending& pending) {
    QSet<QString> used;
    for (const mail::AttachmentContent& attachment : pending.attachments) {
        if (attachment.embeddedItem || attachment.data.isNull())
            continue;
        const QString first = attachmentFileName(pending.path, attachment.fileName);
        QString name = first;
        // Names are kept unique within one message only. For example, a second "report.pdf"
        // becomes "report-2.pdf" and a third "report-3.pdf"; "notes" with no suffix becomes
        // "notes-2".
        for (int n = 2; used.contains(name); ++n) {
            const QFileInfo info(first);
            name = info.suffix().isEmpty() ? QStringLiteral("%1-%2").arg(first).arg(n)
                                           : QStringLiteral("%1-%2.%3")
                                                 .arg(info.completeBaseName())
                                                 .arg(n)
                                                 .arg(info.suffix());
        }
        used.insert(name);
        const QString path = QFileInfo(pending.path).absolutePath() + QLatin1Char('/') + name;
        if (const QString reason = writeWholeFile(path, attachment.data); !reason.isEmpty())
            return QStringLiteral("the attachment %1 could not be saved: %2").arg(path, reason);
    }
    return {};
}

void BatchRun::complete(const Pending& pending, QByteArray pdf, const QString& failure) {
    const auto failed = [&](const QString& reason) {
        record(pending.number, pending.source, pending.folder, pending.subject, pending.path,
               QStringLiteral("failed"), reason);
    };
    // Each failure is recorded once and stops the remaining steps, so no PDF is written for a
    // failed message.
    if (!failure.isEmpty())
        return failed(failure);
    const AttachmentMode mode = settings_.options.attachments;
    if (mode == AttachmentMode::Embed) {
        try {
            pdf = embedAttachments(pdf, pending.attachments);
        } catch (const Failure& f) {
            return failed(f.description());
        }
    }
    // The attachments go first: a PDF under its final name means its message is
    // done, attachments included, and --resume relies on that.
    if (mode == AttachmentMode::Save)
        if (const QString reason = saveAttachments(pending); !reason.isEmpty())
            return failed(reason);
    if (const QString reason = writeWholeFile(pending.path, pdf); !reason.isEmpty())
        return failed(reason);
    record(pending.number, pending.source, pending.folder, pending.subject, pending.path,
           QStringLiteral("exported"), {});
}

} // namespace pendrel::batch
