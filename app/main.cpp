// Pendrel: stored e-mail to PDF files, one file per message.
#include "app/Program.h"

#include <QApplication>

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Pendrel"));
    QApplication::setOrganizationName(QStringLiteral("Tarnwick"));

    pendrel::app::Program program;
    program.start();
    return QApplication::exec();
}
