#pragma once
// The program as it starts: the real platform services, the settings, the
// application context and the main window, wired together once.
#include "app/Form1.h"
#include "app/SignalAwareClock.h"
#include "app/TerminationSignals.h"
#include "core/AppContext.h"
#include "platform/Clock.h"
#include "platform/PdfWriterDriver.h"
#include "platform/Printers.h"
#include "platform/ProcessStart.h"
#include "platform/Processes.h"
#include "platform/Registry.h"
#include "platform/Shell.h"
#include "platform/UserInterface.h"

namespace pendrel::app {

class Program {
public:
    // Needs a QApplication. The program folder is the executable's folder unless
    // one is given.
    explicit Program(const QString& programFolder = QString());

    // Tidies what a run that never ended left (the printer it switched, the
    // message copies), then loads and shows the main window; closing it ends the
    // application. SIGTERM, SIGHUP and SIGINT from then on close the windows as
    // the user would and end the program with 128 plus the signal's number.
    void start();
    // start(), then the event loop until the program ends; the exit code.
    int run();

    Form1& mainWindow() { return window_; }

private:
    // First: the clock's pauses listen to it, and a signal during the start is
    // kept for the event loop.
    TerminationSignals terminationSignals_;
    platform::QtUserInterface ui_;
    SignalAwareClock clock_;
    platform::QtEventPump events_;
    platform::StandardRandom random_;
    platform::DesktopShell shell_;
    platform::ProcFsProcesses processes_;
    platform::QtProcessStarter starter_;
    platform::Registry registry_;
    platform::PdfWriterDriver pdfWriter_;
    platform::CupsPrinterSystem printerSystem_;
    platform::Printers printers_;
    core::SettingsStore settings_;
    core::ErrorReport errors_;
    core::AppContext ctx_;
    Form1 window_;
    int exitCode_ = 0;
    bool ending_ = false; // a signal is closing the windows
    bool ended_ = false;  // the main window has closed

    void endForSignal(int signal);
};

} // namespace pendrel::app
