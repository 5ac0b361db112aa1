// The cost of one export step's hand-off to the PDF writer, for an already
// rendered job: naming the next file in the driver's key (registry write), and
// the driver reading the key and writing the PDF in place (write and rename).
// Goal: under 2 ms per job.
#include "export/PdfWriterControl.h"
#include "support/AppHarness.h"

#include <QApplication>
#include <benchmark/benchmark.h>

using namespace pendrel;

static void BM_SetPdfOutputFileAndHandOff(benchmark::State& state) {
    test::AppHarness h;
    pdfexport::PdfWriterControl control(h.ctx);
    control.SetDefaultPrinter(platform::kPdfWriterName);

    const platform::PrintJob job{"message", QByteArray(40 * 1024, 'x').prepend("%PDF-1.4\n")};
    long n = 0;
    for (auto _ : state) {
        control.SetPdfOutputFile(h.root.file(QStringLiteral("Subject of message_%1.pdf").arg(++n)));
        h.printers.printOnDefault(job);
    }
    if (h.pdfWriter.lastWrittenPath().isEmpty() || !h.ui.boxes().empty())
        state.SkipWithError("the driver wrote nothing");
}
BENCHMARK(BM_SetPdfOutputFileAndHandOff)->Unit(benchmark::kMillisecond)->MinTime(2.0);

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
