#include "app/ProgramApplication.h"

#include "platform/ChromiumFlags.h"

namespace pendrel::app {

namespace {
// Runs before the QApplication base is built: the engine reads its switches then.
int& preparedArgc(int& argc) {
    platform::prepareWebEngine();
    return argc;
}
} // namespace

ProgramApplication::ProgramApplication(int& argc, char** argv)
    : QApplication(preparedArgc(argc), argv) {
    setApplicationName(QStringLiteral("Pendrel"));
    setOrganizationName(QStringLiteral("Tarnwick"));
    // The desktop entry the package installs: a Wayland desktop matches the
    // window to its entry (name and icon) by it.
    setDesktopFileName(QStringLiteral("io.github.pendrel.Pendrel"));
}

} // namespace pendrel::app
