#include "platform/testing/FakeClock.h"

#include <QCoreApplication>

namespace pendrel::platform::testing {

void FakeClock::sleep(std::chrono::milliseconds duration) {
    sleeps_.push_back(duration);
    now_ += duration.count() / 1000.0;
}

void FakeEventPump::processPendingEvents() {
    pump(step_);
}

void FakeEventPump::waitForEvents(std::chrono::milliseconds timeout) {
    const double limit = timeout.count() / 1000.0;
    pump(limit > 0 && limit < step_ ? limit : step_);
}

void FakeEventPump::pump(double seconds) {
    ++count_;
    clock_.advance(seconds);
    QCoreApplication::processEvents();
    if (hook_)
        hook_(count_);
}

double FakeRandom::next() {
    if (values_.empty())
        return 0.5;
    const double value = values_.front();
    values_.pop_front();
    return value;
}

} // namespace pendrel::platform::testing
