// Pendrel: stored e-mail to PDF files, one file per message.
#include "app/Program.h"
#include "app/ProgramApplication.h"

int main(int argc, char** argv) {
    pendrel::app::ProgramApplication application(argc, argv);
    pendrel::app::Program program;
    return program.run();
}
