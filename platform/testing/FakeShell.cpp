#include "platform/testing/FakeShell.h"

#include "platform/Failure.h"

#include <algorithm>

namespace pendrel::platform::testing {

std::vector<ProcessEntry> FakeProcesses::snapshot() {
    if (snapshotFails)
        throw Failure(QStringLiteral("snapshot refused"));
    return running;
}

void FakeProcesses::terminate(long long pid) {
    if (refuseToEnd.count(pid))
        throw Failure(QStringLiteral("Access is denied."));
    terminated.push_back(pid);
    std::erase_if(running, [pid](const ProcessEntry& e) { return e.pid == pid; });
}

} // namespace pendrel::platform::testing
