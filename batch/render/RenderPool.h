#pragma once
// Several browser pages of one process rendering printouts at the same time.
// The engine lays out and renders each page in its own helper process, so a few
// pages keep every core busy while this process only hands out work. Everything
// runs on the thread that owns the application object.
#include "platform/Clock.h"
#include "platform/WebPage.h"

#include <QByteArray>
#include <QPageSize>
#include <QString>
#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

namespace pendrel::batch {

class RenderPool {
public:
    // What a job gives back: the PDF, or the reason there is none.
    using Done = std::function<void(const QByteArray& pdf, const QString& failure)>;

    struct Limits {
        std::chrono::milliseconds load{30000};
        std::chrono::milliseconds render{60000};
    };

    // paper: what every page is laid out on, the replacement of a page that hung too.
    RenderPool(int pages, Limits limits, const QPageSize& paper = QPageSize(QPageSize::A4));
    RenderPool(int pages) : RenderPool(pages, Limits{}) {}
    ~RenderPool();
    RenderPool(const RenderPool&) = delete;
    RenderPool& operator=(const RenderPool&) = delete;

    // False while jobs wait for a page.
    bool hasFreePage() const;
    // Pages at work, and one more for each job waiting for a page.
    int busyPages() const;

    // Loads the HTML on a free page and renders it once loaded; `done` runs from
    // a later waitForProgress() and may start further jobs. Without a free page
    // the job waits, in the order started, for the next one.
    void start(const platform::PageDocument& document, Done done);

    // Lets the engine work until at least one job has finished (its `done` has
    // run) or `patience` has passed. A page that does not load or render within
    // its limit fails its job and is replaced.
    void waitForProgress(std::chrono::milliseconds patience = std::chrono::milliseconds(200));

private:
    struct Slot;
    void advance(Slot& slot, int& finished);
    void finish(Slot& slot, const QByteArray& pdf, const QString& failure, int& finished);
    void load(Slot& slot, const platform::PageDocument& document, Done done);
    std::unique_ptr<platform::WebPage> newPage();

    platform::QtEventPump pump_;
    Limits limits_;
    QPageSize paper_;
    std::vector<std::unique_ptr<Slot>> slots_;
    struct Waiting {
        platform::PageDocument document;
        Done done;
    };
    std::deque<Waiting> waiting_;
};

} // namespace pendrel::batch
