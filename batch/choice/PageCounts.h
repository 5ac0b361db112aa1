#pragma once
// How many pages each message of a run takes, counted by a first pass, so that
// the shards of a Bates-numbered run number their pages as one whole run
// would: message N's first number follows from the pages of messages 1 to N-1,
// which other shards render.
//
// A counting pass (--count-pages DIR) renders its share of the messages as the
// run will, writes no PDF, and leaves DIR/pages-K-of-N.txt: a first line of
// JSON naming the run's options and the pass's shard, then one line
// "NUMBER<TAB>PAGES" for every message of that share (0 for one that gives no
// PDF). The numbering pass (--counted-pages DIR) reads every such file there:
// they must count one run with the same options, between them once each of
// its messages.
#include <QJsonObject>
#include <QString>
#include <map>
#include <optional>
#include <vector>

namespace pendrel::batch {

struct Options;

class PageCounts {
public:
    // The run's options as a count names them: the run's record without what
    // does not change a page (the Bates prefix and start, the names).
    static QJsonObject runOf(const Options& options, const QString& version);

    // The file a counting pass of shard K of N writes in `folder`.
    static QString fileName(int shardIndex, int shardCount);

    // Writes this shard's counts: messages is the number of messages the whole
    // run numbers, pages the pages of each of this shard's own. Returns why the
    // file could not be written, "".
    static QString write(const QString& folder, const QJsonObject& run, int shardIndex,
                         int shardCount, qint64 messages, const std::map<qint64, qint64>& pages);

    // Reads every count in `folder`; nothing and the reason when they do not
    // make one whole count of this run.
    static std::optional<PageCounts> read(const QString& folder, const QJsonObject& run,
                                          QString* why);

    // The pages of message `number` (counted from 1); 0 past the run's messages.
    qint64 pagesOf(qint64 number) const;

private:
    std::vector<qint64> pages_; // by number - 1
};

} // namespace pendrel::batch
