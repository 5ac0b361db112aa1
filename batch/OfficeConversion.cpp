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
    for (const QString& entry : entries) {
        bool number = false;
        const int pid = entry.toInt(&number);
        if (!number)
            continue;
        QFile file(QStringLiteral("/proc/%1/cmdline").arg(pid));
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
                                   std::chrono::milliseconds limit)
    : starter_(starter), program_(std::move(program)), limit_(limit) {}

OfficeConversion::~OfficeConversion() {
    if (running_)
        stopRunning();
}

void OfficeConversion::stopRunning() {
    endConverterLeftBehind(profileArgument(folder_->path()));
    starter_.end(process_, true);
    // Reaps the process before its folder goes.
    for (int i = 0; i < 500 && starter_.exitCode(process_) == platform::ProcessStarter::StillActive;
         ++i)
        QThread::msleep(10);
}

QString OfficeConversion::findProgram() {
    return QStandardPaths::findExecutable(QStringLiteral("soffice"));
}

int OfficeConversion::pending() const {
    return static_cast<int>(queue_.size()) + (running_ ? 1 : 0);
}

void OfficeConversion::convert(const QByteArray& document, const QString& suffix, Done done) {
    queue_.push_back({document, suffix, std::move(done)});
}

void OfficeConversion::finish(const QByteArray& pdf, const QString& failure) {
    Done done = std::move(queue_.front().done);
    queue_.pop_front();
    running_ = false;
    folder_.reset();
    done(pdf, failure);
}

void OfficeConversion::startNext() {
    Job& job = queue_.front();
    folder_ = std::make_unique<QTemporaryDir>();
    const QString base = folder_->path();
    // The command line is split at blanks and quotes: a folder holding a quote
    // could not be named in it.
    if (!folder_->isValid() || base.contains(u'"'))
        return finish({}, QStringLiteral("no temporary folder for the conversion"));
    const QString input = base + QLatin1Char('/') + kInput + QLatin1Char('.') + job.suffix;
    QFile file(input);
    if (!file.open(QIODevice::WriteOnly) || file.write(job.document) != job.document.size()) {
        return finish({}, QStringLiteral("the document could not be written for the conversion"));
    }
    file.close();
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
        process_ = starter_.start(commandLine, 0);
    } catch (const Failure& failure) {
        return finish({}, failure.description());
    }
    running_ = true;
    started_ = std::chrono::steady_clock::now();
}

void OfficeConversion::poll() {
    // One finished conversion makes room for the next within the same poll.
    while (!queue_.empty()) {
        if (!running_) {
            startNext();
            continue;
        }
        const int code = starter_.exitCode(process_);
        if (code == platform::ProcessStarter::StillActive) {
            if (std::chrono::steady_clock::now() - started_ < limit_)
                return;
            stopRunning();
            finish({}, QStringLiteral("the conversion took longer than %1 seconds")
                           .arg(std::chrono::duration_cast<std::chrono::seconds>(limit_).count()));
            continue;
        }
        QFile pdf(folder_->path() + QStringLiteral("/out/") + kInput + QStringLiteral(".pdf"));
        if (code == 0 && pdf.open(QIODevice::ReadOnly)) {
            const QByteArray bytes = pdf.readAll();
            if (bytes.startsWith("%PDF-")) {
                finish(bytes, {});
                continue;
            }
        }
        const QString said = starter_.errorOutput(process_).trimmed().section(u'\n', -1);
        finish({}, said.isEmpty()
                       ? QStringLiteral("LibreOffice could not convert it")
                       : QStringLiteral("LibreOffice could not convert it (%1)").arg(said));
    }
}

} // namespace pendrel::batch
