/*
 * Turns SIGTERM, SIGHUP and SIGINT into the received() signal through a pipe. The handler writes
 * the signal's number as one byte, and the read end is watched by a QSocketNotifier in the event
 * loop and by waitFor's poll during blocking pauses. writeEnd is the only state the handler shares
 * with the object. If the pipe cannot be made, no handler is installed and the signals keep their
 * default action.
 */
#include "app/TerminationSignals.h"

#include <QSocketNotifier>
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <thread>
#include <unistd.h>

namespace pendrel::app {

namespace {

constexpr int kSignals[] = {SIGTERM, SIGHUP, SIGINT};
// sig_atomic_t so the handler reads it whole; at -1 the handler writes nothing.
volatile std::sig_atomic_t writeEnd = -1;

extern "C" void onTerminationSignal(int signal) {
    // write may change errno; restoring it keeps the interrupted code's errno intact.
    const int saved = errno;
    const unsigned char number = static_cast<unsigned char>(signal);
    if (writeEnd >= 0) {
        // A full pipe already holds a request to end: one lost byte loses nothing.
        [[maybe_unused]] const ssize_t written = ::write(writeEnd, &number, 1);
    }
    errno = saved;
}

} // namespace

TerminationSignals::TerminationSignals(QObject* parent) : QObject(parent) {
    // O_NONBLOCK keeps the handler from blocking on a full pipe and ends readPipe's loop at an
    // empty one.
    if (::pipe2(pipe_, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    writeEnd = pipe_[1];
    notifier_ = new QSocketNotifier(pipe_[0], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, [this] { readPipe(); });
    struct sigaction action = {};
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    // poll may still fail with EINTR, which waitFor treats as a reason to look again.
    action.sa_flags = SA_RESTART;
    for (const int signal : kSignals)
        ::sigaction(signal, &action, nullptr);
}

TerminationSignals::~TerminationSignals() {
    // Handlers return to their default before writeEnd is cleared and the pipe is closed, so no
    // handler writes to a closed descriptor.
    struct sigaction action = {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    for (const int signal : kSignals)
        ::sigaction(signal, &action, nullptr);
    writeEnd = -1;
    for (const int fd : pipe_)
        if (fd >= 0)
            ::close(fd);
}

bool TerminationSignals::waitFor(std::chrono::milliseconds timeout) {
    using Steady = std::chrono::steady_clock;
    const Steady::time_point deadline = Steady::now() + timeout;
    for (;;) {
        // Rounded up: 0.4 ms left becomes 1, so a short remainder is still polled instead of
        // ending early.
        const auto left =
            std::chrono::ceil<std::chrono::milliseconds>(deadline - Steady::now()).count();
        if (left <= 0)
            return false;
        if (pipe_[0] < 0) {
            std::this_thread::sleep_until(deadline);
            return false;
        }
        pollfd readable = {pipe_[0], POLLIN, 0};
        // poll takes an int; capped at 2^30 ms, a longer timeout is polled in rounds.
        const int ready =
            ::poll(&readable, 1, static_cast<int>(std::min<long long>(left, 1 << 30)));
        if (ready > 0) {
            readPipe();
            return true;
        }
        // Interrupted, most often by the very signal the pipe now holds: look again.
        if (ready < 0 && errno != EINTR) {
            std::this_thread::sleep_until(deadline);
            return false;
        }
    }
}

void TerminationSignals::readPipe() {
    unsigned char number = 0;
    // Each byte emits one received(); the non-blocking read fails once the pipe is empty, which
    // ends the loop.
    while (::read(pipe_[0], &number, 1) == 1)
        emit received(number);
}

} // namespace pendrel::app
