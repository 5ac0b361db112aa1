// A writer process killed at random moments never leaves a hive that cannot be
// read, nor one that lacks a value whose commit it had reported.
#include "RegistryCrashValues.h"
#include "platform/Registry.h"
#include "platform/RegistryFile.h"
#include "support/TempFolder.h"

#include <QFile>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <map>
#include <poll.h>
#include <random>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

using namespace pendrel::platform;
using namespace pendrel::test;

namespace {

constexpr int kKills = 200;

class Writer {
public:
    Writer(const QString& folder, long first) {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0)
            return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
        const std::string program = PENDREL_REGISTRY_WRITER;
        const std::string folderArg = folder.toStdString();
        const std::string firstArg = std::to_string(first);
        char* argv[] = {const_cast<char*>(program.c_str()), const_cast<char*>(folderArg.c_str()),
                        const_cast<char*>(firstArg.c_str()), nullptr};
        if (posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv, environ) != 0)
            pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(fds[1]);
        out_ = fds[0];
    }
    ~Writer() {
        if (pid_ > 0)
            killAndWait();
        if (out_ >= 0)
            ::close(out_);
    }
    bool started() const { return pid_ > 0 && out_ >= 0; }

    // Waits until the writer reports its first commit (or the time is up).
    void awaitFirstCommit(std::chrono::milliseconds limit) {
        pollfd entry{out_, POLLIN, 0};
        if (::poll(&entry, 1, static_cast<int>(limit.count())) > 0)
            readAvailable();
    }
    // Kills the writer, waits for it, and returns every step it had reported.
    std::vector<long> killAndWait() {
        ::kill(pid_, SIGKILL);
        int status = 0;
        ::waitpid(pid_, &status, 0);
        pid_ = -1;
        char buffer[4096];
        ssize_t n;
        while ((n = ::read(out_, buffer, sizeof buffer)) > 0)
            output_.append(buffer, n);
        QList<QByteArray> lines = output_.split('\n');
        lines.removeLast(); // "" after the last line end, or an unfinished line
        std::vector<long> steps;
        for (const QByteArray& line : lines)
            steps.push_back(line.toLong());
        return steps;
    }

private:
    void readAvailable() {
        char buffer[4096];
        const ssize_t n = ::read(out_, buffer, sizeof buffer);
        if (n > 0)
            output_.append(buffer, n);
    }

    pid_t pid_ = -1;
    int out_ = -1;
    QByteArray output_;
};

} // namespace

TEST(RegistryCrashTest, EveryHiveParsesAndHoldsEveryReportedCommitAfterAKill) {
    TempFolder folder;
    const unsigned seed = std::random_device{}();
    SCOPED_TRACE("random seed " + std::to_string(seed));
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> delayMicroseconds(0, 20000);

    std::map<QString, long> lastReported; // value name -> last step reported for it
    long next = 0;
    int roundsWithCommits = 0;
    for (int round = 0; round < kKills; ++round) {
        std::vector<long> steps;
        {
            Writer writer(folder.path(), next);
            ASSERT_TRUE(writer.started());
            // Most kills land among the commits; every fourth may land anywhere,
            // start-up and the first creation of the hive files included.
            if (round % 4 != 0)
                writer.awaitFirstCommit(std::chrono::seconds(5));
            std::this_thread::sleep_for(std::chrono::microseconds(delayMicroseconds(random)));
            steps = writer.killAndWait();
        }
        for (const long step : steps) {
            ASSERT_EQ(step, next) << "steps are reported in order";
            lastReported[crashValueName(step)] = step;
            ++next;
        }
        roundsWithCommits += steps.empty() ? 0 : 1;

        for (const char* file : {"HKCU.reg", "HKLM.reg"}) {
            QFile hive(folder.file(file));
            if (!hive.open(QIODevice::ReadOnly))
                continue; // not written yet
            const RegistryFileContents contents = parseRegistryFile(hive.readAll());
            ASSERT_TRUE(contents.ok)
                << file << " after kill " << round << ": " << contents.error.toStdString();
        }
        Registry registry(folder.path());
        for (const auto& [name, step] : lastReported) {
            RegistryValue value;
            ASSERT_EQ(registry.readValue(crashRoot(step), crashKey(), name, &value), ERROR_SUCCESS)
                << "step " << step << " lost after kill " << round;
            // The step after the last reported one may have committed unreported.
            const bool current = value.toText() == crashValueText(step);
            const bool unreported =
                crashValueName(next) == name && value.toText() == crashValueText(next);
            ASSERT_TRUE(current || unreported)
                << "step " << step << " holds " << value.toText()->toStdString();
        }
        ASSERT_TRUE(registry.takeWarnings().empty());
    }
    EXPECT_GE(roundsWithCommits, kKills / 2); // most kills did land among commits
}
