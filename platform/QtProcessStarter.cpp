#include "platform/Failure.h"
#include "platform/ProcessStart.h"

#include <QProcess>
#include <csignal>
#include <sys/prctl.h>

namespace pendrel::platform {

namespace {
// The number the original platform gives a program that cannot be found.
constexpr long kFileNotFound = 53;
// The error output kept per process: a program's last words are what matter.
constexpr qsizetype kErrorOutputKept = 16 * 1024;

void keepTail(QByteArray& kept, const QByteArray& more) {
    kept += more;
    if (kept.size() > kErrorOutputKept)
        kept.remove(0, kept.size() - kErrorOutputKept);
}
} // namespace

QStringList splitCommandLine(const QString& commandLine) {
    QStringList arguments;
    QString current;
    bool inQuotes = false;
    bool started = false; // an argument is under way (a quote starts one, even "")
    for (const QChar c : commandLine) {
        if (c == QLatin1Char('"')) {
            inQuotes = !inQuotes;
            started = true;
        } else if (c.isSpace() && !inQuotes) {
            if (started)
                arguments << current;
            current.clear();
            started = false;
        } else {
            current += c;
            started = true;
        }
    }
    if (started)
        arguments << current;
    return arguments;
}

QtProcessStarter::QtProcessStarter() = default;

QtProcessStarter::~QtProcessStarter() {
    // A program still running when the starter goes is left to run on its own.
    for (auto& [id, process] : processes_)
        if (process->state() != QProcess::NotRunning)
            process.release()->setParent(nullptr);
}

long long QtProcessStarter::start(const QString& commandLine, int /*windowStyle*/) {
    QStringList arguments = splitCommandLine(commandLine);
    if (arguments.isEmpty() || arguments.front().isEmpty())
        throw Failure(QStringLiteral("File not found"), kFileNotFound);
    const QString program = arguments.takeFirst();
    auto process = std::make_unique<QProcess>();
    // The error output is read while the program runs, so a talkative program
    // never blocks on a full pipe.
    process->setProcessChannelMode(QProcess::SeparateChannels);
    process->setStandardOutputFile(QProcess::nullDevice());
    // A program started for a command ends with this program: a converter left
    // running after a crash would write the user's mail where no clean-up sees it.
    process->setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    process->start(program, arguments);
    if (!process->waitForStarted(30000))
        throw Failure(QStringLiteral("Cannot start %1: %2").arg(program, process->errorString()),
                      kFileNotFound);
    const long long id = next_++;
    processes_[id] = std::move(process);
    return id;
}

int QtProcessStarter::exitCode(long long id) {
    const auto found = processes_.find(id);
    if (found == processes_.end())
        throw Failure(QStringLiteral("The handle is invalid."), 6);
    QProcess& process = *found->second;
    QByteArray& kept = errorTails_[id];
    keepTail(kept, process.readAllStandardError());
    if (process.state() != QProcess::NotRunning && !process.waitForFinished(0))
        return StillActive;
    keepTail(kept, process.readAllStandardError());
    const int code = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : 1;
    ended_[id] = QString::fromLocal8Bit(kept);
    errorTails_.erase(id);
    processes_.erase(found);
    return code;
}

void QtProcessStarter::end(long long id, bool forcibly) {
    const auto found = processes_.find(id);
    if (found == processes_.end() || found->second->state() == QProcess::NotRunning)
        return;
    if (forcibly)
        found->second->kill();
    else
        found->second->terminate();
}

QString QtProcessStarter::errorOutput(long long process) const {
    const auto found = ended_.find(process);
    return found == ended_.end() ? QString() : found->second;
}

} // namespace pendrel::platform
