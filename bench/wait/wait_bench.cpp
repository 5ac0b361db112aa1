// The processor time a responsive wait costs: WaitSeconds with the program's own
// clock and event pump, on a shown window, for 10 seconds (or the seconds given
// as the first argument); once with the window alone and once with a browser
// page loaded beside it, as during an Outlook Express export.
// Goal: under 0.5 s of CPU for a 10-second wait.
#include "core/MainHelpers.h"
#include "platform/ChromiumFlags.h"
#include "platform/Clock.h"
#include "platform/WebPage.h"

#include <QApplication>
#include <QWidget>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>

using namespace pendrel;

namespace {

double cpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

void measure(const char* what, double seconds, platform::Clock& clock,
             platform::EventPump& events) {
    const double wallStart = clock.steadySeconds();
    const double cpuStart = cpuSeconds();
    core::WaitSeconds(seconds, clock, events);
    const double cpu = cpuSeconds() - cpuStart;
    const double wall = clock.steadySeconds() - wallStart;
    std::printf("wait_bench: a %.1f s wait %s took %.2f s and used %.4f s of CPU "
                "(%.2f %% of a core; goal under 0.5 s for 10 s)\n",
                seconds, what, wall, cpu, 100.0 * cpu / wall);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv) {
    platform::prepareWebEngine();
    QApplication app(argc, argv);
    const double seconds = argc > 1 ? std::atof(argv[1]) : 10.0;
    QWidget window;
    window.resize(400, 300);
    window.show();
    platform::SystemClock clock;
    platform::QtEventPump events;
    events.processPendingEvents();
    measure("beside a window", seconds, clock, events);

    platform::WebPage page(events);
    page.setHtml(QStringLiteral("<h1>A message</h1><p>Its body.</p>"));
    page.waitUntilComplete(std::chrono::seconds(60));
    measure("beside a loaded browser page", seconds, clock, events);
    return 0;
}
