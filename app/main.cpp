// Pendrel: stored e-mail to PDF files, one file per message.
#include "app/Program.h"
#include "platform/ChromiumFlags.h"

#include <QApplication>

int main(int argc, char** argv) {
    pendrel::platform::prepareWebEngine();
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Pendrel"));
    QApplication::setOrganizationName(QStringLiteral("Tarnwick"));

    pendrel::app::Program program;
    program.start();
    return QApplication::exec();
}
