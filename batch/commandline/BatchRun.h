#pragma once
// One run of the command-line export: read the sources, lay every mail message
// out with the windows' printout, render several at once, and write each PDF
// whole under its final name, with its attachments as asked. Failures of one
// message or one source are reported and the run goes on.
#include "batch/choice/Duplicates.h"
#include "batch/choice/MessageOrder.h"
#include "batch/choice/PageCounts.h"
#include "batch/commandline/Options.h"
#include "batch/finish/AppendedAttachments.h"
#include "batch/finish/ArchivalPdf.h"
#include "batch/finish/PageStamps.h"
#include "batch/finish/PdfAssembly.h"
#include "batch/output/OutputNames.h"
#include "batch/output/PdfFiles.h"
#include "batch/render/RenderPool.h"
#include "batch/report/LoadFiles.h"
#include "batch/report/Progress.h"
#include "batch/report/ReportFields.h"
#include "batch/sources/SourceScan.h"
#include "batch/sources/StableIds.h"

#include <QElapsedTimer>
#include <QHash>
#include <QSet>
#include <atomic>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace pendrel::batch {

class LoadFiles;
class OfficeConversion;
class Report;

struct RunSettings {
    Options options;
    ScanSettings scan;
    RenderPool::Limits limits;
    // Whether the web engine's helper processes may write to standard error
    // (see QuietHelperProcesses.h).
    bool engineDiagnostics = false;
    // Called once when the run sees its stop request and starts nothing new.
    std::function<void()> stopping;
};

class BatchRun {
public:
    BatchRun(RunSettings settings, std::FILE* messages);
    ~BatchRun();

    // Runs to the end, or until `stop` is set: then the PDFs being rendered are
    // finished and nothing new is started. Returns the exit code: 0 when nothing
    // failed (every item exported, already there or left out on purpose), 1
    // otherwise.
    int run(const std::atomic<bool>& stop);

    const Counts& counts() const { return counts_; }

private:
    struct Pending;
    void takeMessage(const ScannedSource& source, const SourceMessage& message, qint64 line);
    struct Appending;
    void exportMessage(const ScannedSource& source, const SourceMessage& message, qint64 number,
                       qint64 line, std::optional<mail::ItemContent> content);
    // Whether this run's shard takes the line, or the message of the number.
    bool takesLine(qint64 line) const;
    bool takesNumber(qint64 number) const;
    // The line goes to another shard's report.
    void leaveLine(qint64 line);
    // The message of the number and its line go to another shard; with counted
    // pages its pages are numbered all the same.
    void leaveNumber(qint64 number, qint64 line);
    // A first pass: pages are counted, no PDF is written (--count-pages).
    bool counting() const { return !settings_.options.countPages.isEmpty(); }
    // The pages a finished message takes, or why they are not the ones counted.
    qint64 familyPagesOf(const Pending& pending, const QByteArray& pdf) const;
    // The pass's counts written, and what it counted said.
    int finishCounting(bool interrupted);
    void recordEntry(const ScannedSource& source, const SourceEntry& entry);
    void complete(const Pending& pending, QByteArray pdf, const QString& failure);
    qint64 finish(const Pending& pending, QByteArray pdf, const QString& failure, qint64 firstPage);
    // A message that gives no PDF: the ones after it need not wait for it.
    void settleWithoutPages(qint64 number);
    // A PDF already complete in the folder (--resume), its facts read from it:
    // recorded as skipped, or as failed when its Bates numbers are not the ones
    // this run counts. Returns its pages.
    qint64 recordSkipped(const Pending& pending, qint64 firstPage);
    // With --name bates: the PDF's name from its first page's number, and the
    // names of the attachments saved beside it, taken once its number is known.
    void nameByBates(Pending& pending, qint64 firstPage);
    // With --attachments save: a name beside the PDF for each attachment that
    // is saved.
    void reserveSavedNames(Pending& pending);
    // The message's document in the load files, once its PDF is on disk.
    void addToLoadFiles(const Pending& pending, qint64 firstPage, qint64 pages);
    // With --attachments documents: the documents after the message, the
    // names they take after its PDF's, and their files and lines.
    struct WrittenDocument;
    void finishDocuments(Pending pending, const Appending& appending,
                         const QList<AssembledPart>& assembled,
                         const QList<qsizetype>& assembledFrom);
    // A document none of whose pages could be read gets its slip sheet,
    // rendered now; the message completes once they are.
    void renderSlipSheets(Pending pending, QByteArray printout, QMap<qsizetype, QString> slips);
    void reserveDocumentNames(Pending& pending);
    // Writes each attachment document of the message from firstPage on (or
    // keeps it, with --resume, when complete); the reason when one fails.
    QString writeAttachmentDocuments(const Pending& pending, const OpenFolder& folder,
                                     const PageStamps& messageStamps, qint64 firstPage,
                                     QList<WrittenDocument>* written);
    void removeFamilyFiles(const OpenFolder& folder, const WrittenDocument& document);
    void addFamilyToLoadFiles(const Pending& pending, qint64 familyFirstPage,
                              const QList<WrittenDocument>& family);
    void addLoadDocument(const Pending& pending, qint64 familyFirstPage, LoadDocument document);
    bool holdingTooMany() const;
    // With --attachments append: the printout and its attachments' pages at once.
    void startAppended(const platform::PageDocument& page, Pending pending,
                       QList<AppendedPart> parts);
    void finishAppended(const Appending& appending);
    // Lets the pages and the conversions work for a moment.
    void progress();
    QString saveAttachments(const Pending& pending, const OpenFolder& folder, QStringList* saved);
    OpenFolder openFolder(const QString& relative, QString* reason);
    bool stopSeen(const std::atomic<bool>& stop);
    void record(qint64 line, const QString& source, const QString& folder, const QString& subject,
                const QString& pdf, const QString& status, const QString& reason,
                const ReportFacts& facts = {});
    void say(const QString& line);

    RunSettings settings_;
    std::FILE* messages_;
    std::unique_ptr<Report> report_;
    std::unique_ptr<LoadFiles> loadFiles_;
    // What of the load files could not be written; said at the end.
    QStringList loadFileFailures_;
    std::unique_ptr<RenderPool> pool_;
    std::unique_ptr<OfficeConversion> office_;
    // Messages whose printout or appended pages are still being made.
    int appending_ = 0;
    ProgressBar bar_;
    QElapsedTimer clock_;
    Counts counts_;
    qint64 total_ = 0;
    // The report's lines in the sources' order: one for every item.
    qint64 lines_ = 0;
    QString output_;
    const std::atomic<bool>* stop_ = nullptr;
    bool stopping_ = false;
    QElapsedTimer sinceStop_;
    NameReservations names_;
    // The messages numbered so far, over every shard of the run.
    qint64 numbered_ = 0;
    StableIds ids_;
    // The id of each line not yet recorded.
    QHash<qint64, QString> lineIds_;
    Duplicates duplicates_;
    // With Bates numbers, messages are finished in their order (see MessageOrder.h).
    MessageOrder order_;
    // With --count-pages: the pages of each of this shard's messages counted so far.
    std::map<qint64, qint64> pageCounts_;
    // With --counted-pages: the pages of every message of the run.
    std::optional<PageCounts> counted_;
    // A PDF's Bates numbers would have outgrown their digits: nothing more is
    // started or written.
    bool batesRanOut_ = false;
    // With --pdfa: what every PDF is made archival with.
    std::optional<ArchivalProfile> archival_;
    QSet<QString> preparedFolders_;
};

} // namespace pendrel::batch
