#pragma once
// The report of a run, CSV or (for a path ending in .jsonl) JSON Lines: one line for every item of
// every source (each message, each item or file left out, each part that could not be read),
// written as the run goes so that an interrupted run still has one. Messages
// finish out of order when several pages render at once; the lines are written
// in the items' own order, so the same command gives the same report every time.
#include "batch/report/ReportFields.h"

#include <QFile>
#include <QString>
#include <map>
#include <optional>
#include <vector>

namespace pendrel::batch {

struct ReportLine {
    QString source;
    QString folder;
    QString subject;
    QString pdf;
    QString status; // "exported", "skipped" (already there), "left out" or "failed"
    QString reason;
    // The message's own fields and its PDF's; empty for a line of no message.
    ReportFacts facts = {};
    // The item's id, the same in every run (see StableIds.h).
    QString id = {};
};

// One CSV field: control characters (line breaks, escape sequences) and the
// other characters terminalText() shows escaped shown so ("\x1B"), then quoted
// when it holds a comma or a quote. A field that begins with = + - @ (a
// formula to a spreadsheet) gets a single quote before it and is quoted.
QString csvField(const QString& text);

class Report {
public:
    // An empty path writes nothing; "-" writes CSV to standard output.
    explicit Report(const QString& path);
    // The reason the file cannot be written; empty when it can (or is not wanted).
    const QString& error() const { return error_; }
    // Written at once: a line that belongs to no message (a source that cannot be read).
    void add(const ReportLine& line);
    // Line `number` (1, 2, ...) of the whole run, its "item" column: written
    // when every line before it is, held until then.
    void add(qint64 number, const ReportLine& line);
    // A line written right after line `number`, under its item number: an
    // attachment made a document of its own follows its message. Given before
    // line `number` itself.
    void follow(qint64 number, const ReportLine& line);
    // Line `number` belongs to another shard's report: none waits for it.
    void skip(qint64 number);
    // Writes the held lines, in order, whatever is still missing before them (a
    // run that stops early started no further messages).
    void finish();
    ~Report();

private:
    void writeReady();
    // number: the item column, 0 for a line of no item of the run.
    void write(qint64 number, const ReportLine& line);
    void writeOne(qint64 number, const ReportLine& line);

    bool json_ = false;
    QFile file_;
    QString error_;
    qint64 nextNumber_ = 1;
    std::map<qint64, std::optional<ReportLine>> held_;
    std::map<qint64, std::vector<ReportLine>> following_;
};

} // namespace pendrel::batch
