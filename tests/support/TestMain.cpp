// Entry point of every test program.
//
// Before anything reads the environment it points HOME, the XDG folders and the
// Qt platform at a private temporary folder, so that no test can read or write the
// real user's settings, registry files, desktop or printers. GUI tests then drive
// the real windows on Qt's offscreen platform.
#include "platform/ChromiumFlags.h"

#include <QApplication>
#include <QDir>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string makePrivateRoot() {
    std::string pattern = (std::filesystem::temp_directory_path() / "pendrel-test-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
        std::perror("mkdtemp");
        std::exit(2);
    }
    return pattern;
}

void pointEnvironmentAt(const std::string& root) {
    const auto dir = [&](const char* name) {
        std::string path = root + "/" + name;
        QDir().mkpath(QString::fromStdString(path));
        return path;
    };
    setenv("HOME", dir("home").c_str(), 1);
    setenv("XDG_CONFIG_HOME", dir("home/.config").c_str(), 1);
    setenv("XDG_DATA_HOME", dir("home/.local/share").c_str(), 1);
    setenv("XDG_CACHE_HOME", dir("home/.cache").c_str(), 1);
    setenv("XDG_STATE_HOME", dir("home/.local/state").c_str(), 1);
    const std::string runtime = dir("runtime");
    chmod(runtime.c_str(), 0700);
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // No real printer may be reached from a test.
    setenv("CUPS_SERVER", (root + "/no-cups.sock").c_str(), 1);
    unsetenv("PRINTER");
    unsetenv("LPDEST");
}

} // namespace

int main(int argc, char** argv) {
    const std::string root = makePrivateRoot();
    pointEnvironmentAt(root);
    ::testing::InitGoogleTest(&argc, argv);
    // The web engine reads its switches when the application object is made.
    pendrel::platform::prepareWebEngine();
    int result = 0;
    {
        QApplication app(argc, argv);
        result = RUN_ALL_TESTS();
    }
    std::filesystem::remove_all(root);
    return result;
}
