#pragma once
// Runs a program and ends it when it stops making progress or runs too long: a
// damaged folder file can send undbx round a loop for ever.
#include <QString>
#include <QStringList>
#include <chrono>
#include <cstdint>
#include <functional>

namespace dbxtoeml {

struct WatchdogLimits {
    std::chrono::milliseconds stall{30000}; // longest time without any progress
    std::chrono::milliseconds total{60000}; // longest run altogether
    std::uint64_t memoryBytes = 0;          // address-space limit of the program; 0: none
};

// The limits for a folder file of the given size: 30 s without progress, and one
// minute plus one second per megabyte altogether. The environment variables
// DBXTOEML_STALL_SECONDS and DBXTOEML_TIME_LIMIT_SECONDS (decimal seconds)
// override the two times.
WatchdogLimits limitsForFileSize(std::int64_t bytes);

// Makes SIGTERM, SIGINT and SIGHUP ask the watched run to stop instead of ending
// the converter on the spot, so that the program it runs is ended with it and no
// half-written folder stays behind.
void stopOnTerminationSignals();
// The signal that asked to stop, or 0 while none has come.
int stopSignal();

struct WatchedRun {
    enum class End { Finished, Crashed, Stalled, TimedOut, NotStarted, Stopped };
    End end = End::NotStarted;
    int exitCode = -1;
    QString error; // why it could not start
};

// Runs program with arguments. Progress is any output of the program, or a change
// in what progress() returns (for example the size of the folder it writes into);
// progress() is asked only when the program has said nothing for a while. A stop
// request (above) ends the program at once. The program also ends when this
// process ends, however that happens.
WatchedRun runWatched(const QString& program, const QStringList& arguments,
                      const WatchdogLimits& limits, const std::function<std::int64_t()>& progress);

} // namespace dbxtoeml
