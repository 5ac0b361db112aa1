#include "platform/testing/FakeProcessStarter.h"

#include "platform/Failure.h"

namespace pendrel::platform::testing {

long long FakeProcessStarter::start(const QString& commandLine, int windowStyle) {
    commandLines << commandLine;
    windowStyles.push_back(windowStyle);
    if (failStartWith != 0)
        throw Failure(QStringLiteral("File not found"), failStartWith);
    if (onStart)
        onStart(commandLine);
    remaining_[next_] = pollsWhileRunning;
    return next_++;
}

int FakeProcessStarter::exitCode(long long process) {
    ++polls;
    auto found = remaining_.find(process);
    if (found == remaining_.end())
        throw Failure(QStringLiteral("The handle is invalid."), 6);
    if (found->second-- > 0)
        return StillActive;
    return ended_.count(process) ? exitCodeWhenEnded : exitCodeToReport;
}

void FakeProcessStarter::end(long long process, bool forcibly) {
    endRequests.emplace_back(process, forcibly);
    auto found = remaining_.find(process);
    if (found == remaining_.end() || found->second < 0)
        return;
    if (forcibly || endsWhenAsked) {
        found->second = 0;
        ended_[process] = true;
    }
}

QString FakeProcessStarter::errorOutput(long long process) const {
    const auto found = remaining_.find(process);
    return found != remaining_.end() && found->second < 0 ? errorOutputToReport : QString();
}

} // namespace pendrel::platform::testing
