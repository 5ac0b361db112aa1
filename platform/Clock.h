#pragma once
// Time, pauses, the window event pump and random numbers: the services that a
// test must control so that a 4-second splash, a 10-second wait or a 1-in-100
// draw run instantly and deterministically.
#include <chrono>

namespace pendrel::platform {

class Clock {
public:
    virtual ~Clock() = default;
    // Seconds elapsed since midnight, local time, with fractions (the timer of the
    // original platform); used to seed the random numbers.
    virtual double secondsSinceMidnight() const = 0;
    // Seconds on a steady clock that never jumps, for measuring waits.
    virtual double steadySeconds() const = 0;
    // A blocking pause: no window event runs while it lasts.
    virtual void sleep(std::chrono::milliseconds duration) = 0;
};

class EventPump {
public:
    virtual ~EventPump() = default;
    // Lets every pending window event run, then returns.
    virtual void processPendingEvents() = 0;
    // Lets window events run as they come, sleeping until the next one arrives or
    // the timeout has passed, whichever is first: a wait that keeps the windows
    // responsive without using the processor. A pump that cannot sleep lets the
    // pending events run.
    virtual void waitForEvents(std::chrono::milliseconds timeout) {
        (void)timeout;
        processPendingEvents();
    }
};

class RandomSource {
public:
    virtual ~RandomSource() = default;
    virtual void seed(double value) = 0;
    // A number in [0, 1).
    virtual double next() = 0;
};

// A pump that lets no window event run: for work that must not let the user's
// commands in while it waits (the engine behind a page still gets its own
// messages through).
class NoEventPump final : public EventPump {
public:
    void processPendingEvents() override {}
    void waitForEvents(std::chrono::milliseconds timeout) override;
};

class SystemClock final : public Clock {
public:
    double secondsSinceMidnight() const override;
    double steadySeconds() const override;
    void sleep(std::chrono::milliseconds duration) override;
};

class QtEventPump final : public EventPump {
public:
    void processPendingEvents() override;
    void waitForEvents(std::chrono::milliseconds timeout) override;
};

class StandardRandom final : public RandomSource {
public:
    StandardRandom();
    void seed(double value) override;
    double next() override;

private:
    unsigned long long state_;
};

} // namespace pendrel::platform
