#include "platform/Failure.h"
#include "platform/Processes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstring>
#include <limits>
#include <signal.h>

namespace pendrel::platform {

namespace {

// The image name of a process: the file name of its executable. /proc/N/exe names
// it exactly but is readable only for our own processes; argv[0] and then the
// kernel's (possibly shortened) command name stand in for the others.
QString imageNameOf(const QString& processFolder) {
    const QString exe = QFileInfo(processFolder + QStringLiteral("/exe")).symLinkTarget();
    if (!exe.isEmpty()) {
        QString name = QFileInfo(exe).fileName();
        name.remove(QStringLiteral(" (deleted)"));
        return name;
    }
    QFile cmdline(processFolder + QStringLiteral("/cmdline"));
    if (cmdline.open(QIODevice::ReadOnly)) {
        const QByteArray argv0 = cmdline.readAll().split('\0').value(0);
        if (!argv0.isEmpty())
            return QFileInfo(QString::fromLocal8Bit(argv0)).fileName();
    }
    QFile comm(processFolder + QStringLiteral("/comm"));
    if (comm.open(QIODevice::ReadOnly))
        return QString::fromLocal8Bit(comm.readAll()).trimmed();
    return {};
}

} // namespace

ProcFsProcesses::ProcFsProcesses(QString procRoot) : procRoot_(std::move(procRoot)) {}

std::vector<ProcessEntry> ProcFsProcesses::snapshot() {
    QDir proc(procRoot_);
    if (!proc.exists())
        throw Failure(QStringLiteral("The process list cannot be read from ") + procRoot_);
    std::vector<ProcessEntry> entries;
    const QStringList names = proc.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& name : names) {
        bool numeric = false;
        const long long pid = name.toLongLong(&numeric);
        if (!numeric)
            continue;
        const QString image = imageNameOf(proc.filePath(name));
        if (!image.isEmpty())
            entries.push_back({pid, image});
    }
    return entries;
}

void ProcFsProcesses::terminate(long long pid) {
    // kill() reads 0 and negative numbers as process groups (-1: every process), and a
    // number beyond pid_t would wrap to another process: none of them is one process.
    if (pid <= 0 || pid > std::numeric_limits<pid_t>::max())
        throw Failure(QStringLiteral("Cannot end process %1: no such process").arg(pid));
    if (::kill(static_cast<pid_t>(pid), SIGTERM) != 0)
        throw Failure(QStringLiteral("Cannot end process %1: %2")
                          .arg(pid)
                          .arg(QString::fromLocal8Bit(std::strerror(errno))));
}

} // namespace pendrel::platform
