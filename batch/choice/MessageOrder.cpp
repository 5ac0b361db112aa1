#include "batch/choice/MessageOrder.h"

namespace pendrel::batch {

void MessageOrder::settle(qint64 number, Finish finish) {
    waiting_.emplace(number, std::move(finish));
    for (auto it = waiting_.find(next_); it != waiting_.end(); it = waiting_.find(next_)) {
        const Finish now = std::move(it->second);
        waiting_.erase(it);
        ++next_;
        if (now)
            pages_ += now(pages_);
    }
}

} // namespace pendrel::batch
