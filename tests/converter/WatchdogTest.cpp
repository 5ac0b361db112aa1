// The watchdog that ends undbx when a damaged file sends it round a loop.
#include "Watchdog.h"

#include <QElapsedTimer>
#include <gtest/gtest.h>

using namespace dbxtoeml;
using namespace std::chrono_literals;

// Output counts as progress, yet it does not buy more time: a program that talks
// for ever is still stopped at its total time, counted from its start.
TEST(Watchdog, AProgramThatNeverFallsSilentIsStoppedAtItsTotalTime) {
    WatchdogLimits limits;
    limits.stall = 2s;
    limits.total = 400ms;
    QElapsedTimer timer;
    timer.start();
    // A line every 20 ms for up to 8 s: far past the limit, yet the test ends
    // should the limit not hold.
    const WatchedRun run = runWatched(
        QStringLiteral("/bin/sh"),
        {QStringLiteral("-c"),
         QStringLiteral("i=0; while [ $i -lt 400 ]; do echo line; sleep 0.02; i=$((i+1)); done")},
        limits, {});
    EXPECT_EQ(run.end, WatchedRun::End::TimedOut);
    EXPECT_LT(timer.elapsed(), 3000);
}
