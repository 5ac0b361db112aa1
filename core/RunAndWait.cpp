/*
 * Starts the program, then polls its exit code every 100 ms while letting events run, and once
 * stop is requested it first asks the program to end and later ends it forcibly.
 */
#include "core/RunAndWait.h"

#include "platform/Failure.h"

#include <chrono>

namespace pendrel::core {

int RunAndWait(platform::ProcessStarter& starter, platform::Clock& clock,
               platform::EventPump& events, const QString& commandLine,
               std::optional<int> windowStyle, QString* errorOutput,
               const std::function<bool()>& stop) {
    // A style that is missing, negative or above 6 falls back to 6, so a style of 9 runs as 6.
    const int style = windowStyle && *windowStyle >= 0 && *windowStyle <= 6 ? *windowStyle : 6;
    long long process = 0;
    try {
        process = starter.start(commandLine, style);
    } catch (const Failure& failure) {
        // A start failure never waits: the failure's number shifted by -2147221504 is returned in
        // place of an exit code.
        return static_cast<int>(failure.number() - 2147221504L);
    }
    int code = platform::ProcessStarter::StillActive;
    std::optional<double> stopSince;
    bool asked = false;
    bool forced = false;
    do {
        // stop is polled only until it first answers true; from that moment the request to end is
        // sent after 1 s and the forced end after 6 s, each of them once.
        if (!stopSince && stop && stop())
            stopSince = clock.steadySeconds();
        if (stopSince) {
            const double waited = clock.steadySeconds() - *stopSince;
            if (!asked && waited >= kStopGrace) {
                starter.end(process, false);
                asked = true;
            }
            if (!forced && waited >= kStopGrace + kEndGrace) {
                starter.end(process, true);
                forced = true;
            }
        }
        try {
            code = starter.exitCode(process);
        } catch (const Failure&) {
            code = 0; // a process that cannot be asked ends the wait
        }
        events.processPendingEvents();
        clock.sleep(std::chrono::milliseconds(100));
    } while (code == platform::ProcessStarter::StillActive);
    if (errorOutput)
        *errorOutput = starter.errorOutput(process);
    return code;
}

} // namespace pendrel::core
