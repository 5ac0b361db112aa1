/*
 * Converts office documents to PDF by running LibreOffice headless, with a limited number of
 * conversions at a time. convert only queues a job; poll, which the caller has to call again and
 * again, ends finished or overdue runs and starts queued jobs until atOnce are running. Each run
 * gets its own temporary folder, holding the input, a private profile and an "out" folder, and the
 * profile path tells its processes apart from all others. A job's done callback receives either
 * the PDF or a reason; jobs still queued or running when the object is destroyed are stopped
 * without it.
 */
#include "batch/OfficeConversion.h"

#include "platform/Failure.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QUrl>
#include <csignal>

namespace pendrel::batch {

namespace {
// The converter reads the document under this name; its PDF comes out as
// kInput's base name with ".pdf".
const QString kInput = QStringLiteral("document");
// The converter's launcher starts the converter itself as a child of its own,
// which outlives the launcher when that is killed. It is found by the profile
// folder in its arguments, which is this conversion's alone, and ended too.
void endConverterLeftBehind(const QByteArray& profileArgument) {
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
    // Reads every process id under /proc, so this search works only where /proc lists the
    // processes.
    for (const QString& entry : entries) {
        bool number = false;
        const int pid = entry.toInt(&number);
        if (!number)
            continue;
        QFile file(QStringLiteral("/proc/%1/cmdline").arg(pid));
        // The arguments in cmdline are separated by NUL bytes; only an exact match with the whole
        // argument ends the process.
        if (file.open(QIODevice::ReadOnly) && file.readAll().split('\0').contains(profileArgument))
            ::kill(pid, SIGKILL);
    }
}

QByteArray profileArgument(const QString& folder) {
    return QStringLiteral("-env:UserInstallation=%1")
        .arg(QUrl::fromLocalFile(folder + QStringLiteral("/profile")).toString())
        .toLocal8Bit();
}

} // namespace

OfficeConversion::OfficeConversion(platform::ProcessStarter& starter, QString program,
                                   std::chrono::milliseconds limit, int atOnce)
    : starter_(starter), program_(std::move(program)), limit_(limit), atOnce_(std::max(1, atOnce)) {
}

OfficeConversion::~OfficeConversion() {
    for (Running& running : running_)
        stopRunning(running);
}

void OfficeConversion::stopRunning(Running& running) {
    // The left-behind converter is ended first, then the launcher itself.
    endConverterLeftBehind(profileArgument(running.folder->path()));
    starter_.end(running.process, true);
    // Reaps the process before its folder goes.
    for (int i = 0;
         i < 500 && starter_.exitCode(running.process) == platform::ProcessStarter::StillActive;
         ++i)
        QThread::msleep(10);
}

QString OfficeConversion::findProgram() {
    return QStandardPaths::findExecutable(QStringLiteral("soffice"));
}

int OfficeConversion::pending() const {
    // Counts the queued conversions together with the running ones.
    return static_cast<int>(queue_.size() + running_.size());
}

void OfficeConversion::convert(const QByteArray& document, const QString& suffix, Done done) {
    queue_.push_back({document, suffix, std::move(done)});
}

void OfficeConversion::startNext() {
    Running running;
    // Needs a non-empty queue; the loop in poll checks for one before each call.
    running.job = std::move(queue_.front());
    queue_.pop_front();
    running.folder = std::make_unique<QTemporaryDir>();
    const QString base = running.folder->path();
    // A failure calls done at once, inside poll, and the run is dropped together with its
    // temporary folder.
    const auto fail = [&](const QString& failure) { running.job.done({}, failure); };
    // The command line is split at blanks and quotes: a folder holding a quote
    // could not be named in it.
    if (!running.folder->isValid() || base.contains(u'"'))
        return fail(QStringLiteral("no temporary folder for the conversion"));
    const QString input = base + QLatin1Char('/') + kInput + QLatin1Char('.') + running.job.suffix;
    QFile file(input);
    if (!file.open(QIODevice::WriteOnly) ||
        file.write(running.job.document) != running.job.document.size())
        return fail(QStringLiteral("the document could not be written for the conversion"));
    file.close();
    // The PDF goes into its own folder, so it stays apart from the input even when the suffix is
    // "pdf".
    QDir(base).mkdir(QStringLiteral("out"));
    const auto quoted = [](const QString& text) {
        return QLatin1Char('"') + text + QLatin1Char('"');
    };
    const QString commandLine = QStringList{quoted(program_),
                                            QStringLiteral("--headless"),
                                            QStringLiteral("--norestore"),
                                            quoted(QString::fromLocal8Bit(profileArgument(base))),
                                            QStringLiteral("--convert-to"),
                                            QStringLiteral("pdf"),
                                            QStringLiteral("--outdir"),
                                            quoted(base + QStringLiteral("/out")),
                                            quoted(input)}
                                    .join(QLatin1Char(' '));
    try {
        running.process = starter_.start(commandLine, 0);
    } catch (const Failure& failure) {
        return fail(failure.description());
    }
    // The time limit counts from the moment the start has succeeded.
    running.started = std::chrono::steady_clock::now();
    running_.push_back(std::move(running));
}

// Whether the conversion has ended; if so `pdf` or `failure` says how.
bool OfficeConversion::ended(Running& running, QByteArray& pdf, QString& failure) {
    const int code = starter_.exitCode(running.process);
    if (code == platform::ProcessStarter::StillActive) {
        if (std::chrono::steady_clock::now() - running.started < limit_)
            return false;
        stopRunning(running);
        failure = QStringLiteral("the conversion took longer than %1 seconds")
                      .arg(std::chrono::duration_cast<std::chrono::seconds>(limit_).count());
        return true;
    }
    QFile file(running.folder->path() + QStringLiteral("/out/") + kInput + QStringLiteral(".pdf"));
    // A zero exit is not enough: the output must exist and begin with "%PDF-".
    if (code == 0 && file.open(QIODevice::ReadOnly)) {
        pdf = file.readAll();
        if (pdf.startsWith("%PDF-"))
            return true;
        pdf.clear();
    }
    // Only the last line of the error output is kept in the reason.
    const QString said = starter_.errorOutput(running.process).trimmed().section(u'\n', -1);
    failure = said.isEmpty() ? QStringLiteral("LibreOffice could not convert it")
                             : QStringLiteral("LibreOffice could not convert it (%1)").arg(said);
    return true;
}

void OfficeConversion::poll() {
    // A finished conversion makes room for the next within the same poll.
    for (bool changed = true; changed;) {
        changed = false;
        // Indexed rather than iterated, because erasing entries inside the loop would invalidate
        // an iterator.
        for (std::size_t i = 0; i < running_.size();) {
            QByteArray pdf;
            QString failure;
            if (!ended(running_[i], pdf, failure)) {
                ++i;
                continue;
            }
            // The callback is taken out and the entry erased before the call, so the callback runs
            // with the entry already gone.
            Done done = std::move(running_[i].job.done);
            running_.erase(running_.begin() + static_cast<std::ptrdiff_t>(i));
            done(pdf, failure);
            changed = true;
        }
        // A start that fails adds nothing to running_, but it sets changed, so the outer loop runs
        // again.
        while (!queue_.empty() && static_cast<int>(running_.size()) < atOnce_) {
            startNext();
            changed = true;
        }
    }
}

} // namespace pendrel::batch
