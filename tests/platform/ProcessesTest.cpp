#include "platform/Processes.h"

#include "platform/Failure.h"
#include "support/TempFolder.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <csignal>
#include <gtest/gtest.h>
#include <map>
#include <sys/wait.h>
#include <unistd.h>

using namespace pendrel::platform;
using pendrel::Failure;
using pendrel::test::TempFolder;

namespace {

std::map<long long, QString> namesByPid(Processes& processes) {
    std::map<long long, QString> names;
    for (const ProcessEntry& entry : processes.snapshot())
        names[entry.pid] = entry.imageName;
    return names;
}

} // namespace

TEST(ProcFsProcessesTest, ListsARunningChildByImageNameAndEndsIt) {
    TempFolder folder;
    const QString probe = folder.file("pendrel-probe-sleep");
    ASSERT_TRUE(QFile::copy(QStandardPaths::findExecutable("sleep"), probe));
    QProcess child;
    child.start(probe, {"30"});
    ASSERT_TRUE(child.waitForStarted(5000));

    ProcFsProcesses processes;
    EXPECT_EQ(namesByPid(processes)[child.processId()], "pendrel-probe-sleep");
    processes.terminate(child.processId());
    ASSERT_TRUE(child.waitForFinished(5000));
    EXPECT_EQ(child.exitStatus(), QProcess::CrashExit);
    EXPECT_THROW(processes.terminate(2147483647LL), Failure); // no such process
}

// 0 is the own process group, and a number beyond pid_t wraps to another process:
// neither may be signalled. Tried in a child of its own group that ignores SIGTERM,
// so a wrong answer cannot reach any other process.
TEST(ProcFsProcessesTest, NumbersThatAreNoSingleProcessAreRefused) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        setpgid(0, 0);
        std::signal(SIGTERM, SIG_IGN);
        alarm(10);
        int refused = 0;
        for (const long long pid : {0LL, (1LL << 32) + getpid()}) {
            try {
                ProcFsProcesses().terminate(pid);
            } catch (const Failure&) {
                ++refused;
            }
        }
        _exit(refused == 2 ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

TEST(ProcFsProcessesTest, NamesComeFromExeThenArgvZeroThenComm) {
    TempFolder proc;
    QDir(proc.path()).mkpath("100");
    QDir(proc.path()).mkpath("101");
    ASSERT_TRUE(QFile::link("/opt/mail/OUTLOOK.EXE", proc.file("100/exe")));
    proc.write("100/cmdline", QByteArrayLiteral("/usr/bin/other\0"));
    ASSERT_TRUE(QFile::link("/opt/mail/outlook.exe (deleted)", proc.file("101/exe")));
    // exe unreadable (another user's process): argv[0] without its folder
    proc.write("200/cmdline", QByteArrayLiteral("/opt/mail app/Outlook.exe\0--safe\0"));
    proc.write("200/comm", "Outlook.exe\n");
    proc.write("300/cmdline", ""); // a kernel thread
    proc.write("300/comm", "kworker/0:1\n");
    proc.write("400/status", "nothing that names it");
    proc.write("self/comm", "not a process number\n");
    proc.write("500", "a file, not a process folder");

    ProcFsProcesses processes(proc.path());
    EXPECT_EQ(namesByPid(processes), (std::map<long long, QString>{{100, "OUTLOOK.EXE"},
                                                                   {101, "outlook.exe"},
                                                                   {200, "Outlook.exe"},
                                                                   {300, "kworker/0:1"}}));
    EXPECT_THROW(ProcFsProcesses(proc.file("missing")).snapshot(), Failure);
}
