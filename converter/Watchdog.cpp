/*
 * Runs a program under time, stall and memory limits. limitsForFileSize derives the limits, which
 * environment variables may override. runWatched starts the child with a parent-death signal and
 * an address-space limit. It then polls the child, and takes any output or a change in progress()
 * as a sign of life. The signal handler only records which signal came, and runWatched checks it
 * each tick, so stopOnTerminationSignals must be called before a run for those signals to stop the
 * child instead of ending this process.
 */
#include "Watchdog.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <algorithm>
#include <csignal>
#include <sys/prctl.h>
#include <sys/resource.h>

namespace dbxtoeml {

namespace {

std::chrono::milliseconds fromEnvironment(const char* name, std::chrono::milliseconds fallback) {
    bool ok = false;
    const double seconds = qEnvironmentVariable(name).toDouble(&ok);
    if (!ok || seconds <= 0)
        return fallback;
    // Seconds become whole milliseconds, at least 1: "2.5" gives 2500 ms and "0.0004" gives 1 ms;
    // text that is not a number, or not above 0, falls back.
    return std::chrono::milliseconds(std::max<std::int64_t>(1, std::int64_t(seconds * 1000)));
}

volatile std::sig_atomic_t receivedStopSignal = 0;

extern "C" void onStopSignal(int signal) {
    // Only stores the number; the watch loop reads it on its next tick.
    receivedStopSignal = signal;
}

} // namespace

void stopOnTerminationSignals() {
    struct sigaction action = {};
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    for (const int signal : {SIGTERM, SIGINT, SIGHUP})
        sigaction(signal, &action, nullptr);
}

int stopSignal() {
    return receivedStopSignal;
}

WatchdogLimits limitsForFileSize(std::int64_t bytes) {
    WatchdogLimits limits;
    // Rounds up by a whole megabyte: 0 bytes gives 1 and 5 MiB gives 6, so the default total is
    // then 66 s.
    const std::int64_t megabytes = bytes / (1024 * 1024) + 1;
    limits.stall = fromEnvironment("DBXTOEML_STALL_SECONDS", std::chrono::seconds(30));
    limits.total =
        fromEnvironment("DBXTOEML_TIME_LIMIT_SECONDS", std::chrono::seconds(60 + megabytes));
    // undbx holds one message at a time, and no message is larger than the file:
    // a run that needs far more memory is going round a loop.
    limits.memoryBytes = std::uint64_t(1024) * 1024 * 1024 + 4 * std::uint64_t(bytes);
    return limits;
}

WatchedRun runWatched(const QString& program, const QStringList& arguments,
                      const WatchdogLimits& limits, const std::function<std::int64_t()>& progress) {
    WatchedRun run;
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    const std::uint64_t memory = limits.memoryBytes;
    // Runs in the child before the program starts: the child gets SIGKILL when this process dies,
    // and RLIMIT_AS caps its address space.
    process.setChildProcessModifier([memory] {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (memory) {
            const rlimit limit{rlim_t(memory), rlim_t(memory)};
            setrlimit(RLIMIT_AS, &limit);
        }
    });
    process.start(program, arguments);
    // A start that fails leaves end as NotStarted, with the error text.
    if (!process.waitForStarted(-1)) {
        run.error = process.errorString();
        return run;
    }

    // Look often enough that a stall is seen within a quarter of its time.
    const auto tick = std::clamp<std::chrono::milliseconds>(
        limits.stall / 4, std::chrono::milliseconds(10), std::chrono::milliseconds(500));
    QElapsedTimer started;
    started.start();
    QElapsedTimer quiet;
    quiet.start();
    std::int64_t lastProgress = progress ? progress() : 0;
    // Each wait lasts one tick: a 30 s stall gives 500 ms, and a 20 ms stall gives 10 ms.
    while (!process.waitForFinished(int(tick.count()))) {
        if (process.state() == QProcess::NotRunning)
            break;
        // Output is read every tick, so it counts as progress and does not pile up unread;
        // progress() is asked only when there was none.
        if (!process.readAll().isEmpty()) {
            quiet.restart();
        } else if (progress) {
            if (const std::int64_t now = progress(); now != lastProgress) {
                lastProgress = now;
                quiet.restart();
            }
        }
        const bool stalled = quiet.elapsed() >= limits.stall.count();
        const bool late = started.elapsed() >= limits.total.count();
        if (stalled || late || stopSignal() != 0) {
            process.kill();
            process.waitForFinished(-1);
            // When several hold at once, a stop request wins over a stall, and a stall over
            // lateness.
            run.end = stopSignal() != 0 ? WatchedRun::End::Stopped
                      : stalled         ? WatchedRun::End::Stalled
                                        : WatchedRun::End::TimedOut;
            return run;
        }
    }
    process.readAll();
    run.exitCode = process.exitCode();
    // Qt's exitCode is meaningful only for a normal exit; a crash exit, such as death by a signal,
    // gives Crashed.
    run.end = process.exitStatus() == QProcess::NormalExit ? WatchedRun::End::Finished
                                                           : WatchedRun::End::Crashed;
    return run;
}

} // namespace dbxtoeml
