// Starts the program as main() does and exits as soon as the main window has
// been shown and painted once. bench/startup.sh times whole runs of it.
#include "app/Program.h"
#include "app/ProgramApplication.h"

#include <QWindow>

int main(int argc, char** argv) {
    pendrel::app::ProgramApplication application(argc, argv);
    pendrel::app::Program program;
    program.start();
    auto& window = program.mainWindow();
    while (!(window.windowHandle() && window.windowHandle()->isExposed()))
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    window.repaint();
    return 0;
}
