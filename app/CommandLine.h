#pragma once
// What the window program answers on its command line without opening a
// window: --help and --version print and end the program, so that a user who
// asks a program what it is gets an answer in the terminal. Any other start
// opens the windows as always.
#include <optional>

namespace pendrel::app {

// The exit status when the arguments were answered here; nullopt when the
// program is to start. Prints to standard output.
std::optional<int> answerCommandLine(int argc, char** argv);

} // namespace pendrel::app
