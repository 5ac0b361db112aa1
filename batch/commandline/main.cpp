// pendrel-export: stored mail to PDF files from the command line, one PDF per
// message, with the readers and the printout of the windows but without their
// printer hand-off. See helpText() for the usage.
#include "batch/commandline/BatchRun.h"
#include "batch/commandline/Options.h"
#include "batch/commandline/StopSignals.h"
#include "batch/commandline/VersionText.h"
#include "batch/output/OutputPaths.h"
#include "batch/output/RunFolder.h"
#include "batch/render/QuietHelperProcesses.h"
#include "batch/report/MergeReports.h"
#include "batch/report/Progress.h"
#include "platform/ChromiumFlags.h"

#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QStandardPaths>
#include <QThread>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

namespace {

// The program's own reports: standard error as the program found it. While the
// web engine starts its helper processes, standard error itself is /dev/null
// (see batch/render/QuietHelperProcesses.h); what this program has to say must still
// reach the user then.
std::FILE* ownErrorStream() {
    static std::FILE* stream = [] {
        const int fd = ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 0);
        std::FILE* own = fd >= 0 ? ::fdopen(fd, "w") : nullptr;
        if (!own)
            return stderr;
        std::setvbuf(own, nullptr, _IONBF, 0);
        return own;
    }();
    return stream;
}

// The engine and Qt talk about their inner workings on standard error; a tool
// run from scripts keeps that stream for its own reports.
void quietMessages(QtMsgType type, const QMessageLogContext&, const QString& text) {
    if (type == QtCriticalMsg || type == QtFatalMsg)
        std::fprintf(ownErrorStream(), "pendrel-export: %s\n",
                     qPrintable(pendrel::batch::terminalText(text)));
}

QString converterPath() {
    const QString beside = QCoreApplication::applicationDirPath() + QStringLiteral("/DBXToEML");
    if (QFileInfo(beside).isExecutable())
        return beside;
    return QStandardPaths::findExecutable(QStringLiteral("DBXToEML"));
}

} // namespace

int main(int argc, char** argv) {
    using namespace pendrel;
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QFile::decodeName(argv[i]);
    const int cores = std::max(1, QThread::idealThreadCount());
    const batch::ParsedOptions parsed = batch::parseOptions(arguments, cores);
    if (parsed.options.help) {
        std::fputs(qPrintable(batch::helpText()), stdout);
        return 0;
    }
    if (parsed.options.version) {
        std::fputs(qPrintable(batch::versionText()), stdout);
        return 0;
    }
    if (!parsed.error.isEmpty()) {
        std::fprintf(stderr, "pendrel-export: %s\nTry \"pendrel-export --help\" for the usage.\n",
                     qPrintable(batch::terminalText(parsed.error)));
        return 2;
    }
    if (parsed.options.mergeReports) {
        const batch::MergedReport merged = batch::mergeReports(parsed.options.sources);
        if (!merged.error.isEmpty()) {
            std::fprintf(stderr, "pendrel-export: %s\n",
                         qPrintable(batch::terminalText(merged.error)));
            return 1;
        }
        std::fwrite(merged.text.constData(), 1, std::size_t(merged.text.size()), stdout);
        return std::fflush(stdout) == 0 ? 0 : 1;
    }
    // Before anything is read or written: a report over a source would replace
    // the mail before it is read.
    if (const QString conflict = batch::outputConflict(parsed.options); !conflict.isEmpty()) {
        std::fprintf(stderr, "pendrel-export: %s\n", qPrintable(batch::terminalText(conflict)));
        return 2;
    }

    // No window is ever shown: without a platform chosen by the user, none is
    // needed, so the program runs the same on a server and on a desktop.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("PENDREL_DEBUG"))
        qInstallMessageHandler(quietMessages);
    // Before any helper starts: each carries the run's name (see RunFolder.h).
    const batch::RunFolder runFolder;
    platform::prepareWebEngine();
    // The engine's own process writes its diagnostics to standard error as well
    // (a helper process that ends on a stop makes it complain): for the whole
    // run standard error is /dev/null, and the program speaks through its copy
    // of it, ownErrorStream().
    ownErrorStream();
    const batch::QuietHelperProcesses quiet(qEnvironmentVariableIsEmpty("PENDREL_DEBUG"));
    QGuiApplication application(argc, argv);

    // A run that has not stopped starting work 1.5 s after the signal is ended
    // then, so a stop never takes longer than 2 s to be obeyed.
    batch::stopsignals::install(std::chrono::milliseconds(1500), ::fileno(ownErrorStream()));
    batch::RunSettings settings;
    settings.options = parsed.options;
    settings.scan.converter = converterPath();
    settings.scan.allItems = parsed.options.allItems;
    settings.engineDiagnostics = !qEnvironmentVariableIsEmpty("PENDREL_DEBUG");
    settings.stopping = batch::stopsignals::answered;
    batch::BatchRun run(settings, ownErrorStream());
    const int status = run.run(batch::stopsignals::requested());
    // A stopped run ends as the signal's status, the way shells expect.
    return batch::stopsignals::exitStatus() != 0 ? batch::stopsignals::exitStatus() : status;
}
