#pragma once
// Test doubles of time, the event pump and random numbers. Time passes only when
// a test (or a pause, or a pumped event) moves it, so waits run instantly.
#include "platform/Clock.h"

#include <deque>
#include <functional>
#include <vector>

namespace pendrel::platform::testing {

class FakeClock final : public Clock {
public:
    double secondsSinceMidnight() const override { return midnightOffset_ + now_; }
    double steadySeconds() const override { return now_; }
    // Records the pause and lets that much time pass at once.
    void sleep(std::chrono::milliseconds duration) override;

    void advance(double seconds) { now_ += seconds; }
    void setSecondsSinceMidnight(double seconds) { midnightOffset_ = seconds - now_; }
    const std::vector<std::chrono::milliseconds>& sleeps() const { return sleeps_; }

private:
    double now_ = 1000.0;
    double midnightOffset_ = 36000.0;
    std::vector<std::chrono::milliseconds> sleeps_;
};

// Counts the pumps; each pump lets `step` seconds pass on the clock and then runs
// the real pending events, so the windows under test still update.
class FakeEventPump final : public EventPump {
public:
    explicit FakeEventPump(FakeClock& clock, double step = 0.05) : clock_(clock), step_(step) {}
    void processPendingEvents() override;
    // As a pump: the clock moves by one step, never past the timeout.
    void waitForEvents(std::chrono::milliseconds timeout) override;

    int count() const { return count_; }
    void resetCount() { count_ = 0; }
    // Runs on every pump, after the clock moved (for example to tick a box mid-wait).
    void onPump(std::function<void(int pumpNumber)> action) { hook_ = std::move(action); }

private:
    void pump(double seconds);

    FakeClock& clock_;
    double step_;
    int count_ = 0;
    std::function<void(int)> hook_;
};

class FakeRandom final : public RandomSource {
public:
    void seed(double value) override { seeds_.push_back(value); }
    // The scripted numbers in order; 0.5 when none is left.
    double next() override;
    void script(std::initializer_list<double> values) { values_.insert(values_.end(), values); }
    const std::vector<double>& seeds() const { return seeds_; }

private:
    std::deque<double> values_;
    std::vector<double> seeds_;
};

} // namespace pendrel::platform::testing
