#include "core/KillProcess.h"

#include "platform/testing/FakeShell.h"

#include <gtest/gtest.h>

using pendrel::core::KillProcessByName;
using pendrel::platform::testing::FakeProcesses;

namespace {

class KillProcessTest : public ::testing::Test {
protected:
    void SetUp() override {
        processes.running = {{11, "outlook.exe"},   {12, "myoutlook.exe"}, {13, "Outlook.exe"},
                             {14, "outlook.exe.1"}, {15, "OUTLOOK.EXE"},   {16, "bash"}};
    }
    FakeProcesses processes;
};

} // namespace

TEST_F(KillProcessTest, EndsEveryProcessWhoseWholeImageNameMatchesInAnyCase) {
    KillProcessByName(processes, "");
    EXPECT_TRUE(processes.terminated.empty());
    KillProcessByName(processes, "OUTLOOK.EXE");
    EXPECT_EQ(processes.terminated, (std::vector<long long>{11, 13, 15}));
    ASSERT_EQ(processes.running.size(), 3u);
    EXPECT_EQ(processes.running[0].imageName, "myoutlook.exe");
    EXPECT_EQ(processes.running[1].imageName, "outlook.exe.1");
}

TEST_F(KillProcessTest, FirstFailureStopsSilentlyAndLaterProcessesKeepRunning) {
    processes.refuseToEnd = {13};
    EXPECT_NO_THROW(KillProcessByName(processes, "outlook.exe"));
    EXPECT_EQ(processes.terminated, std::vector<long long>{11});
    EXPECT_EQ(processes.running.size(), 5u); // 13 and 15 still run
}

TEST_F(KillProcessTest, SnapshotFailureIsSilent) {
    processes.snapshotFails = true;
    EXPECT_NO_THROW(KillProcessByName(processes, "OUTLOOK.EXE"));
    EXPECT_TRUE(processes.terminated.empty());
}
