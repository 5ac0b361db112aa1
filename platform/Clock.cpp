/*
 * Implements the real services behind the clock, event-pump and random-number interfaces.
 * SystemClock reads Qt's local time and the standard steady clock, and its sleep blocks the
 * calling thread. QtEventPump runs Qt's queued events, using a single-shot timer to bound a wait,
 * while NoEventPump only sleeps. StandardRandom advances a 64-bit state with the splitmix64 step.
 */
#include "platform/Clock.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QTime>
#include <QTimer>
#include <bit>
#include <cstdint>
#include <thread>

namespace pendrel::platform {

double SystemClock::secondsSinceMidnight() const {
    // Milliseconds divided by 1000.0 keep the fraction, so 13:00:00.250 gives 46800.25.
    return QTime::currentTime().msecsSinceStartOfDay() / 1000.0;
}

double SystemClock::steadySeconds() const {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

void SystemClock::sleep(std::chrono::milliseconds duration) {
    std::this_thread::sleep_for(duration);
}

void QtEventPump::processPendingEvents() {
    // Events queued with postEvent are delivered first; processEvents then handles window-system
    // events and timers.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void QtEventPump::waitForEvents(std::chrono::milliseconds timeout) {
    // A zero or negative timeout starts no timer and makes one pass without waiting.
    if (timeout <= std::chrono::milliseconds::zero()) {
        processPendingEvents();
        return;
    }
    // The timer is the event that ends the sleep when nothing else comes first.
    QTimer wake;
    wake.setSingleShot(true);
    wake.setTimerType(Qt::PreciseTimer);
    wake.start(timeout);
    QCoreApplication::sendPostedEvents();
    // WaitForMoreEvents blocks only until some event arrives, and the timer's expiry is one, so
    // the call returns at the latest after the timeout.
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
}

void NoEventPump::waitForEvents(std::chrono::milliseconds timeout) {
    std::this_thread::sleep_for(timeout);
}

namespace {
// splitmix64: small, fast and well distributed; enough for a draw of 1 in 100.
std::uint64_t nextState(std::uint64_t& state) {
    std::uint64_t z = (state += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
}
} // namespace

StandardRandom::StandardRandom() : state_(0x853C49E6748FEA9BULL) {}

void StandardRandom::seed(double value) {
    // The double's raw bits become the state, so equal seeds give equal sequences.
    state_ = std::bit_cast<std::uint64_t>(value);
}

double StandardRandom::next() {
    std::uint64_t s = state_;
    // The top 53 bits times 2^-53 give a multiple of 2^-53 from 0 up to 1 - 2^-53.
    const double result = static_cast<double>(nextState(s) >> 11) * 0x1.0p-53;
    state_ = s;
    return result;
}

} // namespace pendrel::platform
