#pragma once
// An application context made of test doubles, a settings file and a program
// folder of its own, for tests that drive the real windows, and for benchmarks
// that measure them.
#include "core/AppContext.h"
#include "platform/PdfWriterDriver.h"
#include "platform/testing/FakeClock.h"
#include "platform/testing/FakePrinters.h"
#include "platform/testing/FakeProcessStarter.h"
#include "platform/testing/FakeShell.h"
#include "platform/testing/FakeUserInterface.h"
#include "support/TempFolder.h"

#include <memory>

namespace pendrel::test {

// Whose time the context runs on: the fake clock and event pump that a test
// moves by hand, or the system clock and the Qt event loop, for a benchmark that
// measures real time on real windows.
enum class HarnessTime { Fake, Real };

// The user's printer setting ("Device") and the record of a printer to give back
// under the PDF writer's key, as "name=value" or "name absent": what a run must
// leave as it found it.
QStringList printerSettings(platform::Registry& registry);

class AppHarness {
public:
    explicit AppHarness(HarnessTime time = HarnessTime::Fake);

    TempFolder root;
    platform::testing::FakeUserInterface ui;
    platform::testing::FakeClock clock;
    platform::testing::FakeEventPump events{clock};
    platform::SystemClock systemClock;
    platform::QtEventPump systemEvents;
    platform::testing::FakeRandom random;
    platform::testing::FakeShell shell;
    platform::testing::FakeProcesses processes;
    platform::testing::FakeProcessStarter starter;
    platform::Registry registry{root.file(QStringLiteral("registry"))};
    platform::PdfWriterDriver pdfWriter{registry, ui};
    platform::testing::FakePrinterSystem printerSystem;
    platform::Printers printers{registry, pdfWriter, printerSystem};
    std::unique_ptr<core::SettingsStore> settings;
    core::ErrorReport errors{ui};
    core::AppContext ctx;

    // The program folder of this harness (empty at first).
    QString programFolder() const { return ctx.programFolder; }
    // Copies one of the program's own files (HAND-M.CUR, x/o.cjs, Splash/...)
    // from the build's program folder into this harness's program folder.
    void installProgramFile(const QString& relativePath);
    // Writes bytes into the program folder.
    QString writeProgramFile(const QString& relativePath, const QByteArray& bytes);
    // A settings store that reads the same file as the windows (a fresh object,
    // so nothing cached hides what was written).
    core::SettingsStore reopenSettings() const;
    // This harness's context with a real program start in place of the double.
    core::AppContext contextWith(platform::ProcessStarter& starter);
    // The error-report boxes shown so far.
    std::vector<platform::MessageBoxRequest> errorBoxes() const;
    // The text of every box shown so far.
    QStringList boxTexts() const;
    // The lines at which the error report named this procedure ("Form1.PushButton1_Click").
    std::vector<int> reportedLines(const QString& procedure) const;
    // printerSettings() below, of this harness's registry.
    QStringList printerSettings() { return test::printerSettings(registry); }
};

} // namespace pendrel::test
