#include "app/Program.h"

#include "app/Form2.h"
#include "app/StartupWarnings.h"
#include "export/PrinterRecord.h"
#include "express/MessageCopies.h"
#include "outlook/store/PstOutlook.h"
#include "platform/ProgramFolder.h"
#include "printout/MailPrinting.h"

#include <QApplication>
#include <QTimer>

namespace pendrel::app {

namespace {
QString folderOrOwn(const QString& programFolder) {
    return programFolder.isEmpty() ? QCoreApplication::applicationDirPath() : programFolder;
}
} // namespace

Program::Program(const QString& programFolder)
    : clock_(terminationSignals_), pdfWriter_(registry_, ui_),
      printers_(registry_, pdfWriter_, printerSystem_),
      errors_(ui_), ctx_{ui_,
                         clock_,
                         events_,
                         random_,
                         shell_,
                         processes_,
                         starter_,
                         registry_,
                         printers_,
                         settings_,
                         errors_,
                         folderOrOwn(programFolder),
                         platform::writableProgramFolder(folderOrOwn(programFolder),
                                                         platform::defaultUserProgramFolder())},
      window_(ctx_,
              outlook::pstApplicationFactory({}, std::make_shared<printout::MailPrinting>(ctx_))) {
    QObject::connect(&window_, &Form1::programEnded, qApp, [this] {
        ended_ = true;
        QApplication::closeAllWindows();
        QCoreApplication::exit(exitCode_);
    });
    QObject::connect(&terminationSignals_, &TerminationSignals::received, qApp,
                     [this](int signal) { endForSignal(signal); });
}

void Program::endForSignal(int signal) {
    if (ending_)
        return;
    ending_ = true;
    exitCode_ = 128 + signal;
    // The main window's export ends after the message being printed and gives the
    // printer back (the signal may have cut its pause short: see SignalAwareClock).
    window_.stopExport();
    // The windows close from the top, as a user would close them: the Outlook
    // Express window runs its clean-up and ends its commands (an export gives the
    // printer back, a conversion deletes what it wrote). A box that a command shows
    // while it ends is closed the same way. The main window closes once those
    // commands have ended and the Outlook Express window is gone: ending the event
    // loops before would cut their last steps short.
    auto* wait = new QTimer(&window_);
    QObject::connect(wait, &QTimer::timeout, &window_, [this, wait] {
        for (int open = 0; open < 64; ++open) {
            QWidget* modal = QApplication::activeModalWidget();
            if (!modal || modal == &window_)
                break;
            modal->close();
        }
        if (!window_.findChildren<Form2*>(Qt::FindDirectChildrenOnly).isEmpty() ||
            window_.isExporting())
            return;
        wait->stop();
        window_.close();
    });
    wait->start(20);
}

int Program::run() {
    start();
    // Closed while it started (during the splash, say): no event loop ran to end,
    // and one started now would wait for windows that are gone.
    if (ended_)
        return exitCode_;
    return QApplication::exec();
}

void Program::start() {
    // An export run that never ended (the program killed while the PDF writer was
    // the default printer) left the user's printer recorded: give it back first.
    pdfexport::restorePrinterOfUnfinishedRun(ctx_);
    // Likewise the copies of the user's mail that its Outlook Express window made.
    express::deleteCopiesOfEndedRun(ctx_);
    window_.Form_Load();
    window_.show();
    showRegistryWarnings(registry_, ui_, &window_);
}

} // namespace pendrel::app
