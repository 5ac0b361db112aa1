// A real export run in a process of its own, for the test that kills one: it
// exports one mail row with the registry in the folder it is given, says
// "printed" once the first row has gone to the printer, and then blocks in the
// pause after the print until it is killed.
//
//   test_exportrun_probe <registry folder> <work folder>
#include "core/AppContext.h"
#include "core/CheckList.h"
#include "core/ErrorReport.h"
#include "core/SettingsStore.h"
#include "export/OutlookItemExport.h"
#include "outlook/testing/FakeOutlook.h"
#include "platform/PdfWriterDriver.h"
#include "platform/Printers.h"
#include "platform/Processes.h"
#include "platform/testing/FakeClock.h"
#include "platform/testing/FakePrinters.h"
#include "platform/testing/FakeProcessStarter.h"
#include "platform/testing/FakeShell.h"
#include "platform/testing/FakeUserInterface.h"

#include <QApplication>
#include <QWidget>
#include <cstdio>
#include <unistd.h>

using namespace pendrel;

namespace {

// The pause after a print that never ends.
class EndlessPause final : public platform::Clock {
public:
    double secondsSinceMidnight() const override { return 0; }
    double steadySeconds() const override { return 0; }
    void sleep(std::chrono::milliseconds) override {
        std::puts("printed");
        std::fflush(stdout);
        for (;;)
            ::pause();
    }
};

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc != 3)
        return 2;
    const QString registryFolder = QString::fromLocal8Bit(argv[1]);
    const QString work = QString::fromLocal8Bit(argv[2]);

    platform::testing::FakeUserInterface ui;
    EndlessPause clock;
    platform::NoEventPump events;
    platform::testing::FakeRandom random;
    platform::testing::FakeShell shell;
    platform::ProcFsProcesses processes;
    platform::testing::FakeProcessStarter starter;
    platform::Registry registry(registryFolder);
    platform::PdfWriterDriver pdfWriter(registry, ui);
    platform::testing::FakePrinterSystem printerSystem;
    printerSystem.printers = {QStringLiteral("Office")};
    platform::Printers printers(registry, pdfWriter, printerSystem);
    core::SettingsStore settings(work + QStringLiteral("/settings.conf"));
    core::ErrorReport errors(ui);
    core::AppContext ctx{ui,       clock,    events,   random, shell, processes, starter,
                         registry, printers, settings, errors, work,  work};

    outlook::testing::FakeOutlook outlook;
    auto& mail = outlook.store(QStringLiteral("Personal Folders"))
                     .folder(QStringLiteral("Inbox"))
                     .mail(QStringLiteral("Killed"));
    core::CheckList list;
    list.add({QStringLiteral("Personal Folders"), QStringLiteral("Inbox"), QString(), QString(),
              QString(), QString(), mail.subject(), mail.EntryID()});
    list.setChecked(1, true);
    QWidget window;
    platform::MousePointer pointer(window);
    pdfexport::OutlookItemExport run(
        ctx, list, [&] { return work + QLatin1Char('/'); }, pointer, outlook.factory(), nullptr);
    run.PushButton3_Click();
    return 1; // never reached: the pause does not end
}
