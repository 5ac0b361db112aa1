// The cost of one export step's hand-off to the PDF writer, for an already
// rendered job: naming the next file in the driver's key (registry write), and
// the driver reading the key and writing the PDF in place (write and rename).
// Goal: under 2 ms per job.
#include "core/AppContext.h"
#include "export/PdfWriterControl.h"
#include "platform/PdfWriterDriver.h"
#include "platform/testing/FakeClock.h"
#include "platform/testing/FakePrinters.h"
#include "platform/testing/FakeProcessStarter.h"
#include "platform/testing/FakeShell.h"
#include "platform/testing/FakeUserInterface.h"

#include <QApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace pendrel;

static void BM_SetPdfOutputFileAndHandOff(benchmark::State& state) {
    QTemporaryDir root;
    platform::testing::FakeUserInterface ui;
    platform::testing::FakeClock clock;
    platform::testing::FakeEventPump events{clock};
    platform::testing::FakeRandom random;
    platform::testing::FakeShell shell;
    platform::testing::FakeProcesses processes;
    platform::testing::FakeProcessStarter starter;
    platform::Registry registry(root.filePath("registry"));
    platform::PdfWriterDriver driver(registry, ui);
    platform::testing::FakePrinterSystem system;
    platform::Printers printers(registry, driver, system);
    core::SettingsStore settings(root.filePath("settings.ini"));
    core::ErrorReport errors(ui);
    core::AppContext ctx{ui,      clock,    events,   random,   shell,  processes,
                         starter, registry, printers, settings, errors, root.path()};
    pdfexport::PdfWriterControl control(ctx);
    control.SetDefaultPrinter(platform::kPdfWriterName);

    const platform::PrintJob job{"message", QByteArray(40 * 1024, 'x').prepend("%PDF-1.4\n")};
    long n = 0;
    for (auto _ : state) {
        control.SetPdfOutputFile(
            root.filePath(QStringLiteral("Subject of message_%1.pdf").arg(++n)));
        printers.printOnDefault(job);
    }
    if (driver.lastWrittenPath().isEmpty() || !ui.boxes().empty())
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
