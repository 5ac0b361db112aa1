#pragma once
// Start-up settings of the web engine behind WebPage. They must be in place before
// the QApplication is created: main() and every test program call
// prepareWebEngine() first thing.
#include <QByteArray>

namespace pendrel::platform {

// The switches the engine always starts with: no GPU, and none of its own
// network traffic (updates, sync, crash reports, DNS prefetching).
inline constexpr const char* kQuietEngineSwitches[] = {
    "--disable-gpu",
    "--disable-background-networking",
    "--disable-component-update",
    "--disable-sync",
    "--no-first-run",
    "--disable-domain-reliability",
    "--disable-breakpad",
    "--dns-prefetch-disable",
};

// The engine's language, whatever the user's locale or switches say: it chooses
// fonts by it (the form of a Han character differs between Chinese and Japanese),
// so a page prints the same on every machine. English, as the printout's labels.
inline constexpr char kEngineLanguageSwitch[] = "--lang=en-US";

// The user's own switches followed by the quiet ones, and by "--no-sandbox" when the
// process runs as root (the engine refuses to start a sandbox as root). A switch
// the user already gave, with or without a value, is not repeated. The language
// is always kEngineLanguageSwitch: a user's own --lang is dropped.
QByteArray engineSwitches(const QByteArray& userSwitches, bool runningAsRoot);

// Points fontconfig at the program's own fonts (platform/FontSet.h), sets
// QTWEBENGINE_CHROMIUM_FLAGS from engineSwitches() (appending to what the
// user set), QTWEBENGINE_DISABLE_SANDBOX=1 when running as root, shares OpenGL
// contexts between windows as the engine needs, and registers the scheme that
// WebPage serves HTML text and its pictures from. Call once, before the QApplication exists.
void prepareWebEngine();

} // namespace pendrel::platform
