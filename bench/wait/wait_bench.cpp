// The processor time a responsive wait costs: WaitSeconds with the program's own
// clock and event pump, on a shown window, for 10 seconds (or the seconds given
// as the first argument). Goal: under 0.5 s of CPU for a 10-second wait.
#include "core/MainHelpers.h"
#include "platform/Clock.h"

#include <QApplication>
#include <QWidget>
#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace {
double cpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}
} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const double seconds = argc > 1 ? std::atof(argv[1]) : 10.0;
    QWidget window;
    window.resize(400, 300);
    window.show();
    pendrel::platform::SystemClock clock;
    pendrel::platform::QtEventPump events;
    events.processPendingEvents();

    const double wallStart = clock.steadySeconds();
    const double cpuStart = cpuSeconds();
    pendrel::core::WaitSeconds(seconds, clock, events);
    const double cpu = cpuSeconds() - cpuStart;
    const double wall = clock.steadySeconds() - wallStart;
    std::printf("wait_bench: a %.1f s wait (WaitSeconds) took %.2f s and used %.3f s of CPU "
                "(%.1f %% of a core; goal under 0.5 s)\n",
                seconds, wall, cpu, 100.0 * cpu / wall);
    return 0;
}
