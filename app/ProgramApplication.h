#pragma once
// The program's application object: the web engine's start-up switches set before
// Qt starts, and the program's names.
#include <QApplication>

namespace pendrel::app {

class ProgramApplication final : public QApplication {
public:
    ProgramApplication(int& argc, char** argv);
};

} // namespace pendrel::app
