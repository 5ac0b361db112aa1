#pragma once
// Test double of the program start: records every command line, and lets a
// test say what a started program does and how long it runs.
#include "platform/ProcessStart.h"

#include <QStringList>
#include <functional>

namespace pendrel::platform::testing {

class FakeProcessStarter final : public ProcessStarter {
public:
    // Runs at start with the command line (for example to write the files the
    // real program would write).
    std::function<void(const QString& commandLine)> onStart;
    // How many exit-code polls a process answers "still active".
    int pollsWhileRunning = 0;
    int exitCodeToReport = 0;
    // What an ended process wrote on its error output.
    QString errorOutputToReport;
    // Makes every start fail with this error number (0: starts succeed).
    long failStartWith = 0;

    // The exit code of a process that was asked to end before it ended by itself.
    int exitCodeWhenEnded = 143;
    // Whether a process asked to end (not forcibly) does end; one that does not
    // runs on until it ends by itself or forcibly.
    bool endsWhenAsked = true;

    QStringList commandLines;
    // Every end() request: the process and whether it was forcible.
    std::vector<std::pair<long long, bool>> endRequests;
    std::vector<int> windowStyles;
    int polls = 0;

    long long start(const QString& commandLine, int windowStyle) override;
    int exitCode(long long process) override;
    QString errorOutput(long long process) const override;
    void end(long long process, bool forcibly) override;

private:
    std::map<long long, int> remaining_;
    std::map<long long, bool> ended_;
    long long next_ = 1;
};

} // namespace pendrel::platform::testing
