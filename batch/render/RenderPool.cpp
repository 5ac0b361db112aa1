#include "batch/render/RenderPool.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTimer>
#include <optional>

namespace pendrel::batch {

struct RenderPool::Slot {
    enum class State { Free, Loading, Rendering };

    std::unique_ptr<platform::WebPage> page;
    State state = State::Free;
    QDeadlineTimer deadline;
    Done done;
    // Where the engine's answer lands. Each job has its own, so a late answer for
    // a job that timed out lands where nobody looks.
    std::shared_ptr<std::optional<QByteArray>> rendered;
};

RenderPool::RenderPool(int pages, Limits limits, const QPageSize& paper)
    : limits_(limits), paper_(paper) {
    for (int i = 0; i < std::max(1, pages); ++i) {
        auto slot = std::make_unique<Slot>();
        slot->page = newPage();
        slots_.push_back(std::move(slot));
    }
}

std::unique_ptr<platform::WebPage> RenderPool::newPage() {
    auto page = std::make_unique<platform::WebPage>(pump_);
    page->setPageSize(paper_);
    return page;
}

RenderPool::~RenderPool() = default;

bool RenderPool::hasFreePage() const {
    if (!waiting_.empty())
        return false;
    for (const auto& slot : slots_)
        if (slot->state == Slot::State::Free)
            return true;
    return false;
}

int RenderPool::busyPages() const {
    int busy = static_cast<int>(waiting_.size());
    for (const auto& slot : slots_)
        busy += slot->state != Slot::State::Free;
    return busy;
}

void RenderPool::start(const platform::PageDocument& document, Done done) {
    if (waiting_.empty()) {
        for (auto& slot : slots_) {
            if (slot->state == Slot::State::Free) {
                load(*slot, document, std::move(done));
                return;
            }
        }
    }
    waiting_.push_back({document, std::move(done)});
}

void RenderPool::load(Slot& slot, const platform::PageDocument& document, Done done) {
    slot.state = Slot::State::Loading;
    slot.done = std::move(done);
    slot.deadline = QDeadlineTimer(limits_.load);
    slot.page->setHtml(document);
}

void RenderPool::finish(Slot& slot, const QByteArray& pdf, const QString& failure, int& finished) {
    Done done = std::move(slot.done);
    slot.done = nullptr;
    slot.state = Slot::State::Free;
    slot.rendered.reset();
    ++finished;
    // The page goes to the next job waiting before `done` may start more.
    if (!waiting_.empty()) {
        Waiting next = std::move(waiting_.front());
        waiting_.pop_front();
        load(slot, next.document, std::move(next.done));
    }
    done(pdf, failure);
}

void RenderPool::advance(Slot& slot, int& finished) {
    using State = Slot::State;
    if (slot.state == State::Loading) {
        if (slot.page->ReadyState() == platform::WebPage::ReadyStateComplete) {
            if (!slot.page->loadSucceeded()) {
                finish(slot, {}, QStringLiteral("the page could not be laid out"), finished);
                return;
            }
            slot.state = State::Rendering;
            slot.deadline = QDeadlineTimer(limits_.render);
            auto rendered = std::make_shared<std::optional<QByteArray>>();
            slot.rendered = rendered;
            slot.page->startRenderPdf([rendered](const QByteArray& pdf) { *rendered = pdf; });
        } else if (slot.deadline.hasExpired()) {
            // A page that hangs is not reused: the next job gets a fresh one.
            slot.page = newPage();
            finish(slot, {},
                   QStringLiteral("the page did not load within %1 seconds")
                       .arg(limits_.load.count() / 1000.0),
                   finished);
        }
        return;
    }
    if (slot.state == State::Rendering) {
        if (slot.rendered && slot.rendered->has_value()) {
            const QByteArray pdf = **slot.rendered;
            if (pdf.isEmpty())
                finish(slot, {}, QStringLiteral("the page could not be rendered"), finished);
            else
                finish(slot, pdf, {}, finished);
        } else if (slot.deadline.hasExpired()) {
            slot.page = newPage();
            finish(slot, {},
                   QStringLiteral("rendering took longer than %1 seconds")
                       .arg(limits_.render.count() / 1000.0),
                   finished);
        }
    }
}

void RenderPool::waitForProgress(std::chrono::milliseconds patience) {
    const QDeadlineTimer until(patience);
    // Wakes the wait below now and then, so that deadlines are seen while the
    // engine is quiet.
    QTimer tick;
    tick.start(10);
    int finished = 0;
    for (;;) {
        for (auto& slot : slots_)
            advance(*slot, finished);
        if (finished > 0 || until.hasExpired() || busyPages() == 0)
            return;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
}

} // namespace pendrel::batch
