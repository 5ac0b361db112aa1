#include "app/CommandLine.h"

#include "batch/commandline/VersionText.h"

#include <cstdio>
#include <cstring>

namespace pendrel::app {

std::optional<int> answerCommandLine(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::fputs(
                "Usage: pendrel [--help | --version]\n"
                "\n"
                "Opens Pendrel's window: collect the mail items of an Outlook data file\n"
                "(.pst) or of the Outlook profile into a list, tick them, pick a folder and\n"
                "export each to its own PDF; a second window does the same for Outlook\n"
                "Express folders (.dbx). For whole stores from the command line, see\n"
                "pendrel-export --help.\n",
                stdout);
            return 0;
        }
        if (std::strcmp(argv[i], "--version") == 0) {
            std::fputs(qPrintable(batch::versionText(QStringLiteral("pendrel"))), stdout);
            return 0;
        }
    }
    return std::nullopt;
}

} // namespace pendrel::app
