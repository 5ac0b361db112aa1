#pragma once
// --merge-reports: the reports of the shards of one run (or of runs retried
// with --resume) as the one report a whole run writes: every line once, in the
// run's order by its "item" column. A line of an item found in more than one
// report is taken from the last report given, so a shard's retry, given after
// the shard's first try, wins.
#include <QString>
#include <QStringList>

namespace pendrel::batch {

struct MergedReport {
    QByteArray text;
    QString error; // why the reports cannot be merged; empty when they were
};

// All CSV reports (with the same heading) or all JSON Lines.
MergedReport mergeReports(const QStringList& paths);

} // namespace pendrel::batch
