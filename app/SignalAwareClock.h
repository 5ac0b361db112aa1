#pragma once
// The program's clock: its blocking pauses (the 3 seconds after each print of
// an export) let no window event in, yet a termination signal that arrives
// during one ends it at once and is handled, so that a run asked to stop does
// not first sit out its pause.
#include "platform/Clock.h"

namespace pendrel::app {

class TerminationSignals;

class SignalAwareClock final : public platform::Clock {
public:
    explicit SignalAwareClock(TerminationSignals& termination) : termination_(termination) {}

    double secondsSinceMidnight() const override { return system_.secondsSinceMidnight(); }
    double steadySeconds() const override { return system_.steadySeconds(); }
    // On the window thread: until the duration has passed or a termination
    // signal came. Elsewhere: the plain pause.
    void sleep(std::chrono::milliseconds duration) override;

private:
    TerminationSignals& termination_;
    platform::SystemClock system_;
};

} // namespace pendrel::app
