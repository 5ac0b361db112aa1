// Pendrel: stored e-mail to PDF files, one file per message.
#include "app/CommandLine.h"
#include "app/Program.h"
#include "app/ProgramApplication.h"

int main(int argc, char** argv) {
    if (const auto answered = pendrel::app::answerCommandLine(argc, argv))
        return *answered;
    pendrel::app::ProgramApplication application(argc, argv);
    pendrel::app::Program program;
    return program.run();
}
