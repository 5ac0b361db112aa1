#include "batch/commandline/StopSignals.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <thread>
#include <unistd.h>

namespace pendrel::batch::stopsignals {

namespace {

std::atomic<bool> stopRequested{false};
std::atomic<int> firstSignal{0};
std::atomic<bool> runAnswered{false};
int wakeRead = -1;
int wakeWrite = -1;

extern "C" void onStopSignal(int signal) {
    const int saved = errno;
    int none = 0;
    firstSignal.compare_exchange_strong(none, signal);
    stopRequested = true;
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGTERM, SIG_DFL);
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(wakeWrite, &byte, 1);
    errno = saved;
}

void watch(std::chrono::milliseconds grace, int errorFd) {
    char byte = 0;
    while (::read(wakeRead, &byte, 1) < 0 && errno == EINTR) {
    }
    const auto until = std::chrono::steady_clock::now() + grace;
    while (!runAnswered && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    if (runAnswered)
        return;
    static const char said[] =
        "pendrel-export: interrupted; ending now, run the same command with --resume to go on\n";
    [[maybe_unused]] const ssize_t written = ::write(errorFd, said, sizeof said - 1);
    ::_exit(128 + firstSignal);
}

} // namespace

void install(std::chrono::milliseconds grace, int errorFd) {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) == 0) {
        wakeRead = ends[0];
        wakeWrite = ends[1];
        std::thread(watch, grace, errorFd).detach();
    }
    std::signal(SIGINT, onStopSignal);
    std::signal(SIGTERM, onStopSignal);
}

const std::atomic<bool>& requested() {
    return stopRequested;
}

void answered() {
    runAnswered = true;
}

int exitStatus() {
    const int signal = firstSignal;
    return signal == 0 ? 0 : 128 + signal;
}

} // namespace pendrel::batch::stopsignals
