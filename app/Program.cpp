#include "app/Program.h"

#include "app/StartupWarnings.h"
#include "export/PrinterRecord.h"
#include "outlook/store/PstOutlook.h"
#include "platform/ProgramFolder.h"
#include "printout/MailPrinting.h"

#include <QApplication>

namespace pendrel::app {

Program::Program()
    : pdfWriter_(registry_, ui_), printers_(registry_, pdfWriter_, printerSystem_),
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
                         QCoreApplication::applicationDirPath(),
                         platform::writableProgramFolder(QCoreApplication::applicationDirPath(),
                                                         platform::defaultUserProgramFolder())},
      window_(ctx_,
              outlook::pstApplicationFactory({}, std::make_shared<printout::MailPrinting>(ctx_))) {
    QObject::connect(&window_, &Form1::programEnded, qApp, [] {
        QApplication::closeAllWindows();
        QCoreApplication::exit(0);
    });
}

void Program::start() {
    // An export run that never ended (the program killed while the PDF writer was
    // the default printer) left the user's printer recorded: give it back first.
    pdfexport::restorePrinterOfUnfinishedRun(ctx_);
    window_.Form_Load();
    window_.show();
    showRegistryWarnings(registry_, ui_, &window_);
}

} // namespace pendrel::app
