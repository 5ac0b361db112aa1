#include "batch/output/RunFolder.h"

#include <QDir>
#include <QFile>
#include <cerrno>
#include <csignal>
#include <sys/stat.h>
#include <unistd.h>

namespace pendrel::batch {

namespace {

const QString kFolderPrefix = QStringLiteral("pendrel-run-");

// When the process started, in clock ticks since boot ("" when it is gone): the
// 22nd field of its stat line, counted after the name, which may hold blanks.
QString startTimeOf(const QString& procRoot, const QString& pid) {
    QFile file(procRoot + QLatin1Char('/') + pid + QStringLiteral("/stat"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray stat = file.readAll();
    const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
    // After the name: state (3rd field) ... start time (22nd).
    return fields.size() > 19 ? QString::fromLatin1(fields[19]) : QString();
}

bool runLives(const QString& procRoot, const QString& name) {
    const QString pid = name.section(u'-', 0, 0);
    const QString started = name.section(u'-', 1);
    return !started.isEmpty() && startTimeOf(procRoot, pid) == started;
}

// The run a process belongs to, from its environment; "" for none.
QString runOf(const QString& procRoot, const QString& pid) {
    QFile file(procRoot + QLatin1Char('/') + pid + QStringLiteral("/environ"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray key = QByteArray(kRunVariable) + '=';
    for (const QByteArray& entry : file.readAll().split('\0'))
        if (entry.startsWith(key))
            return QString::fromLatin1(entry.mid(key.size()));
    return {};
}

} // namespace

QString ownRunName() {
    static const QString name = [] {
        const QString pid = QString::number(::getpid());
        return pid + QLatin1Char('-') + startTimeOf(QStringLiteral("/proc"), pid);
    }();
    return name;
}

QString runFolderPath() {
    return QDir::tempPath() + QLatin1Char('/') + kFolderPrefix + ownRunName();
}

bool makePrivateFolder(const QString& path) {
    const QByteArray name = QFile::encodeName(path);
    if (::mkdir(name.constData(), 0700) == 0)
        return true;
    struct stat status {};
    return errno == EEXIST && ::lstat(name.constData(), &status) == 0 && S_ISDIR(status.st_mode) &&
           status.st_uid == ::getuid() && ::chmod(name.constData(), 0700) == 0;
}

void clearLeftoversOfDeadRuns(const QString& tempRoot, const QString& procRoot) {
    const QString own = ownRunName();
    // Whether each run named lives, asked once.
    QHash<QString, bool> lives;
    const auto dead = [&](const QString& name) {
        if (name == own)
            return false;
        const auto found = lives.constFind(name);
        if (found != lives.constEnd())
            return !*found;
        return !*lives.insert(name, runLives(procRoot, name));
    };
    const QStringList pids = QDir(procRoot).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& pid : pids) {
        bool number = false;
        const int id = pid.toInt(&number);
        if (!number || id == ::getpid())
            continue;
        if (const QString run = runOf(procRoot, pid); !run.isEmpty() && dead(run))
            ::kill(id, SIGKILL);
    }
    const QStringList folders =
        QDir(tempRoot).entryList({kFolderPrefix + QLatin1Char('*')}, QDir::Dirs | QDir::NoSymLinks);
    for (const QString& folder : folders)
        if (dead(folder.mid(kFolderPrefix.size())))
            QDir(tempRoot + QLatin1Char('/') + folder).removeRecursively();
}

RunFolder::RunFolder() {
    qputenv(kRunVariable, ownRunName().toLatin1());
    clearLeftoversOfDeadRuns(QDir::tempPath());
}

RunFolder::~RunFolder() {
    QDir(runFolderPath()).removeRecursively();
}

} // namespace pendrel::batch
