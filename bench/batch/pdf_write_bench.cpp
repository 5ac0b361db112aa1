// What writing one PDF of a run costs on the build's disk: the write as
// pendrel-export does it (the folder opened below the output folder without
// following links, a temporary flushed to the disk, the rename, the folder
// flushed) beside a plain write and rename with neither the checks nor the
// flushes. The difference is the price of a PDF that survives a power loss.
// Set PENDREL_BENCH_FOLDER to measure another disk.
#include "batch/output/PdfFiles.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

using namespace pendrel;

namespace {

const QByteArray kPdf = QByteArray(100 * 1024, 'x').prepend("%PDF-1.4\n"); // a typical printout

QString benchFolder() {
    const QString chosen = qEnvironmentVariable("PENDREL_BENCH_FOLDER");
    return chosen.isEmpty() ? QStringLiteral(PENDREL_BENCH_FOLDER) : chosen;
}

void BM_RunWrite(benchmark::State& state) {
    QTemporaryDir top(benchFolder() + QStringLiteral("/pdf-write-XXXXXX"));
    long n = 0;
    for (auto _ : state) {
        QString reason;
        const batch::OpenFolder folder =
            batch::openFolderBelow(top.path(), "Inbox/Projects", &reason);
        const QString failed =
            batch::writeWholeFile(folder, QStringLiteral("Subject_%1.pdf").arg(++n), kPdf);
        if (!failed.isEmpty())
            state.SkipWithError(qPrintable(failed));
    }
}

void BM_PlainWriteAndRename(benchmark::State& state) {
    QTemporaryDir top(benchFolder() + QStringLiteral("/pdf-write-XXXXXX"));
    QDir().mkpath(top.path() + "/Inbox/Projects");
    long n = 0;
    for (auto _ : state) {
        const QByteArray folder = QFile::encodeName(top.path() + "/Inbox/Projects/");
        const QByteArray temporary = folder + ".part";
        const int fd =
            ::open(temporary.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        if (fd < 0 || ::write(fd, kPdf.constData(), kPdf.size()) != kPdf.size() ||
            ::close(fd) != 0 ||
            ::rename(temporary.constData(),
                     (folder + "Subject_" + QByteArray::number(++n) + ".pdf").constData()) != 0)
            state.SkipWithError("the plain write failed");
    }
}

// The checks alone: opening a message's folder below the output folder.
void BM_OpenFolderBelow(benchmark::State& state) {
    QTemporaryDir top(benchFolder() + QStringLiteral("/pdf-write-XXXXXX"));
    for (auto _ : state) {
        QString reason;
        if (!batch::openFolderBelow(top.path(), "Inbox/Projects", &reason).isOpen())
            state.SkipWithError(qPrintable(reason));
    }
}

} // namespace

BENCHMARK(BM_OpenFolderBelow)->Unit(benchmark::kMicrosecond)->MinTime(1.0);
BENCHMARK(BM_RunWrite)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_PlainWriteAndRename)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK_MAIN();
