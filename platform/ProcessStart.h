#pragma once
// Starting another program from a command line and asking whether it has ended.
// A command line is written as on the original platform: arguments separated by
// blanks, an argument with blanks enclosed in double quotes.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <map>
#include <memory>

class QProcess;

namespace pendrel::platform {

class ProcessStarter {
public:
    // The exit code a process reports while it still runs.
    static constexpr int StillActive = 259;

    virtual ~ProcessStarter() = default;
    // Starts the program; returns an identifier for exitCode(). Raises a Failure
    // with an error number when it cannot be started. windowStyle is the shown
    // state asked for (0 hidden); programs here have no window of their own.
    virtual long long start(const QString& commandLine, int windowStyle) = 0;
    // The exit code of an ended process, StillActive while it runs. Raises a
    // Failure for an identifier this starter did not hand out.
    virtual int exitCode(long long process) = 0;
    // What the process wrote on its error output, once exitCode() has reported
    // its end ("" before, and for an identifier this starter did not hand out).
    virtual QString errorOutput(long long process) const = 0;
    // Asks a running process to end (it may tidy up first), or, forcibly, ends it
    // at once. exitCode() tells when it has ended. Does nothing for a process
    // that has ended or an identifier this starter did not hand out.
    virtual void end(long long process, bool forcibly) = 0;
};

// The arguments of a command line: split at blanks outside double quotes; a
// quoted empty argument ("") is kept as an empty argument.
QStringList splitCommandLine(const QString& commandLine);

class QtProcessStarter final : public ProcessStarter {
public:
    QtProcessStarter();
    ~QtProcessStarter() override;
    long long start(const QString& commandLine, int windowStyle) override;
    int exitCode(long long process) override;
    QString errorOutput(long long process) const override;
    void end(long long process, bool forcibly) override;

private:
    std::map<long long, std::unique_ptr<QProcess>> processes_;
    // The tail of the error output of every process that has ended.
    std::map<long long, QString> ended_;
    std::map<long long, QByteArray> errorTails_;
    long long next_ = 1;
};

} // namespace pendrel::platform
