#pragma once
// Finishes messages in the order of their numbers, whatever order their pages
// come back from the renderer in. A message's Bates numbers follow from the
// pages of every message before it, so its PDF can only be finished once all
// of those are settled: a message rendered early waits here, its PDF held,
// until the messages before it are done.
#include <QtGlobal>
#include <functional>
#include <map>

namespace pendrel::batch {

class MessageOrder {
public:
    // Given the first page's offset in the run, finishes the message and
    // returns the pages it took (0 when it wrote no PDF).
    using Finish = std::function<qint64(qint64 firstPage)>;

    // Message `number` (counted from 1, each once) is ready to be finished;
    // a null `finish` stands for a message that gives no pages. Runs every
    // finish that is now in turn.
    void settle(qint64 number, Finish finish);

    // Messages rendered but waiting for an earlier one.
    std::size_t waiting() const { return waiting_.size(); }

private:
    std::map<qint64, Finish> waiting_;
    qint64 next_ = 1;
    qint64 pages_ = 0;
};

} // namespace pendrel::batch
