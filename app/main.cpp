// Pendrel: stored e-mail to PDF files, one file per message.
#include "app/Form1.h"
#include "core/AppContext.h"
#include "platform/Clock.h"
#include "platform/Processes.h"
#include "platform/Shell.h"
#include "platform/UserInterface.h"

#include <QApplication>

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Pendrel"));
    QApplication::setOrganizationName(QStringLiteral("Tarnwick"));

    using namespace pendrel;
    platform::QtUserInterface ui;
    platform::SystemClock clock;
    platform::QtEventPump events;
    platform::StandardRandom random;
    platform::DesktopShell shell;
    platform::ProcFsProcesses processes;
    core::SettingsStore settings;
    core::ErrorReport errors(ui);
    core::AppContext ctx{ui,       clock,  events,
                         random,   shell,  processes,
                         settings, errors, QCoreApplication::applicationDirPath()};

    app::Form1 window(ctx);
    QObject::connect(&window, &app::Form1::programEnded, &application, [] {
        QApplication::closeAllWindows();
        QCoreApplication::exit(0);
    });
    window.Form_Load();
    window.show();
    return QApplication::exec();
}
