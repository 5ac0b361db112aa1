#pragma once
// Test doubles of the desktop shell and the process list.
#include "platform/Processes.h"
#include "platform/Shell.h"

#include <QStringList>
#include <optional>
#include <set>
#include <vector>

namespace pendrel::platform::testing {

class FakeShell final : public Shell {
public:
    std::optional<QString> desktop = QStringLiteral("/home/tester/Desktop");
    QStringList openedUrls;

    std::optional<QString> desktopFolder() const override { return desktop; }
    bool openUrl(const QString& address) override {
        openedUrls << address;
        return true;
    }
};

class FakeProcesses final : public Processes {
public:
    std::vector<ProcessEntry> running;
    std::vector<long long> terminated;
    std::set<long long> refuseToEnd; // terminate() of these fails
    bool snapshotFails = false;

    std::vector<ProcessEntry> snapshot() override;
    void terminate(long long pid) override;
};

} // namespace pendrel::platform::testing
