// DBXToEML: writes every message of an Outlook Express folder file (.dbx) as one
// .eml file into a folder.
//
//   DBXToEML <dbx file> <output folder>
//
// undbx takes the messages out into a private folder inside the output folder;
// each file it writes is checked against the folder file's own index (the chain of
// blocks of the message must be whole and the file must hold all of it) and only
// then moved into the output folder as "<dbx name>_<undbx's name>.eml", so the
// files of several folder files never overwrite one another (a name that is taken
// already gets "-2", "-3" ... before its extension). A message that cannot be read
// is left out and named on standard error; no empty or cut message file is ever
// written. undbx runs under a watchdog (see Watchdog.h).
//
// Exit code 0 when every message was written; 1 when the file is not a message
// folder file, when any message was lost, or when the conversion could not run,
// with one last line on standard error naming the file and how many messages were
// lost; 2 for wrong arguments. SIGTERM, SIGINT or SIGHUP stop it: undbx is ended,
// its private folder removed, and it exits with 128 plus the signal's number
// after the messages it had already moved into place (143 for SIGTERM).
#include "DbxIndex.h"
#include "OutputName.h"
#include "Watchdog.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <cstdio>
#include <set>

using namespace dbxtoeml;

namespace {

void say(const QString& line) {
    std::fprintf(stderr, "DBXToEML: %s\n", line.toLocal8Bit().constData());
}

int fail(const QString& reason) {
    say(reason);
    return 1;
}

// Stopped by a signal: nothing more is written, and the private folder goes with
// the QTemporaryDir that holds it.
int stopped(const QString& shown) {
    say(shown + QStringLiteral(": the conversion was stopped"));
    return 128 + stopSignal();
}

QString freeName(const QDir& folder, const QString& name) {
    if (!folder.exists(name))
        return name;
    const QFileInfo info(name);
    for (int n = 2;; ++n) {
        const QString candidate =
            QStringLiteral("%1-%2.%3").arg(info.completeBaseName()).arg(n).arg(info.suffix());
        if (!folder.exists(candidate))
            return candidate;
    }
}

// The number of files and bytes below a folder, as one figure that changes
// whenever a file is added or grows.
std::int64_t folderFootprint(const QString& path) {
    std::int64_t footprint = 0;
    QDirIterator it(path, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        footprint += it.fileInfo().size() + (std::int64_t(1) << 40);
    }
    return footprint;
}

QString seconds(std::chrono::milliseconds time) {
    return QString::number(double(time.count()) / 1000.0, 'g', 6) + QStringLiteral(" s");
}

// Why undbx did not end by itself with success; empty when it did.
QString runProblem(const WatchedRun& run, const WatchdogLimits& limits) {
    switch (run.end) {
    case WatchedRun::End::Finished:
        return run.exitCode == 0 ? QString()
                                 : QStringLiteral("undbx ended with code %1").arg(run.exitCode);
    case WatchedRun::End::Crashed:
        return QStringLiteral("undbx crashed");
    case WatchedRun::End::Stalled:
        return QStringLiteral("undbx made no progress for %1 and was stopped")
            .arg(seconds(limits.stall));
    case WatchedRun::End::TimedOut:
        return QStringLiteral("undbx was stopped after %1").arg(seconds(limits.total));
    case WatchedRun::End::NotStarted:
        return QStringLiteral("undbx could not be started: ") + run.error;
    case WatchedRun::End::Stopped:
        return QStringLiteral("the conversion was stopped");
    }
    return {};
}

// undbx names a message after the offset of its first block ("0000EAD4.eml").
bool offsetFromName(const QString& fileName, std::uint32_t& offset) {
    const QString base = QFileInfo(fileName).completeBaseName();
    bool ok = false;
    offset = base.toUInt(&ok, 16);
    return ok && base.size() == 8;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    stopOnTerminationSignals();
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() != 3) {
        std::fprintf(stderr, "usage: DBXToEML <dbx file> <output folder>\n");
        return 2;
    }
    const QString shown = QLatin1Char('"') + arguments[1] + QLatin1Char('"');
    const QFileInfo dbx(arguments[1]);
    const QDir output(arguments[2]);
    if (!dbx.isFile())
        return fail(shown + QStringLiteral(" cannot be converted: there is no such file"));
    if (!output.exists())
        return fail(shown + QStringLiteral(" cannot be converted: there is no output folder ") +
                    arguments[2]);

    QFile file(dbx.absoluteFilePath());
    if (!file.open(QIODevice::ReadOnly))
        return fail(shown + QStringLiteral(" cannot be read: ") + file.errorString());
    QByteArray content;
    QByteArrayView bytes;
    if (uchar* mapped = file.size() > 0 ? file.map(0, file.size()) : nullptr) {
        bytes = QByteArrayView(mapped, file.size());
    } else {
        content = file.readAll();
        bytes = content;
    }
    const DbxIndex index = readDbxIndex(bytes);
    if (index.kind != DbxIndex::Kind::Messages)
        return fail(shown +
                    QStringLiteral(" is not an Outlook Express message folder file: no message "
                                   "was read"));

    const std::int64_t expected = index.expectedCount();
    const auto lostLine = [&](std::int64_t lost, const QStringList& reasons, bool fault = true) {
        QString line = shown + (fault ? QStringLiteral(" is damaged: %1 of %2 messages could "
                                                       "not be read")
                                      : QStringLiteral(": %1 of %2 messages could not be "
                                                       "converted"))
                                   .arg(lost)
                                   .arg(expected);
        if (!reasons.isEmpty())
            line += QStringLiteral(" (") + reasons.join(QStringLiteral("; ")) + QLatin1Char(')');
        return fail(line);
    };
    const QString undbx = QStandardPaths::findExecutable(QStringLiteral("undbx"));
    if (undbx.isEmpty())
        return expected > 0 ? lostLine(expected, {QStringLiteral("undbx is not installed")}, false)
                            : 0;

    // The private folder lies in the output folder, so finished messages are moved
    // into place by a rename on the same disk.
    QTemporaryDir work(output.filePath(QStringLiteral(".DBXToEML-XXXXXX")));
    if (!work.isValid())
        return lostLine(expected, {QStringLiteral("no working folder: ") + work.errorString()},
                        false);
    // undbx takes only names ending in ".dbx" and writes into a folder named after
    // the file: it reads the folder file under a short name of ours.
    const QString input = work.filePath(QStringLiteral("in/folder.dbx"));
    const QString written = work.filePath(QStringLiteral("out/folder"));
    QDir().mkpath(work.filePath(QStringLiteral("in")));
    QDir().mkpath(work.filePath(QStringLiteral("out")));
    if (!QFile::link(dbx.absoluteFilePath(), input) && !QFile::copy(dbx.absoluteFilePath(), input))
        return lostLine(expected, {QStringLiteral("the folder file cannot be read")}, false);

    const WatchdogLimits limits = limitsForFileSize(file.size());
    const WatchedRun run =
        runWatched(undbx,
                   {QStringLiteral("-v"), QStringLiteral("4"), QStringLiteral("-s"), input,
                    work.filePath(QStringLiteral("out"))},
                   limits, [&] { return folderFootprint(work.filePath(QStringLiteral("out"))); });
    if (run.end == WatchedRun::End::Stopped)
        return stopped(shown);

    QStringList found = QDir(written).entryList({QStringLiteral("*.eml")}, QDir::Files);
    found.sort();
    std::set<std::uint32_t> settled; // messages written or already named as left out
    std::int64_t good = 0;
    bool writeFailed = false;
    // Damaged: the file itself is at fault, not the disk or the machine.
    bool damaged = !index.indexProblem.isEmpty() || run.end == WatchedRun::End::Crashed ||
                   run.end == WatchedRun::End::Stalled || run.end == WatchedRun::End::TimedOut;
    for (const QString& name : found) {
        if (stopSignal() != 0)
            return stopped(shown);
        const QString path = written + QLatin1Char('/') + name;
        std::uint32_t offset = 0;
        const DbxMessage* message = offsetFromName(name, offset) ? index.find(offset) : nullptr;
        const std::int64_t size = QFileInfo(path).size();
        QString problem;
        if (!message)
            problem = QStringLiteral("it is not in the folder file's index");
        else if (!message->problem.isEmpty())
            problem = message->problem;
        else if (size != message->length)
            problem = QStringLiteral("it was written incomplete (%1 of %2 bytes)")
                          .arg(size)
                          .arg(message->length);
        if (message)
            settled.insert(message->offset);
        damaged = damaged || !problem.isEmpty();
        if (problem.isEmpty()) {
            const QString target =
                output.filePath(freeName(output, messageFileName(dbx.completeBaseName(), name)));
            if (QFile::rename(path, target) || QFile::copy(path, target)) {
                ++good;
                continue;
            }
            problem = QStringLiteral("it cannot be written as ") + target;
            writeFailed = true;
        }
        QFile::remove(path);
        say(shown + QStringLiteral(": left out the message ") + name + QStringLiteral(": ") +
            problem);
    }
    for (const DbxMessage& message : index.messages)
        if (!settled.count(message.offset)) {
            damaged =
                damaged || run.end != WatchedRun::End::NotStarted || !message.problem.isEmpty();
            say(shown + QStringLiteral(": left out the message at offset 0x") +
                QString::number(message.offset, 16).toUpper().rightJustified(8, u'0') +
                QStringLiteral(": ") +
                (message.problem.isEmpty() ? QStringLiteral("undbx did not write it")
                                           : message.problem));
        }

    const std::int64_t lost = std::max<std::int64_t>(0, expected - good);
    if (lost == 0)
        return 0;
    QStringList reasons;
    if (!index.indexProblem.isEmpty())
        reasons << index.indexProblem;
    if (const QString problem = runProblem(run, limits); !problem.isEmpty())
        reasons << problem;
    if (writeFailed)
        reasons << QStringLiteral("the output folder cannot take every message");
    return lostLine(lost, reasons, damaged);
}
