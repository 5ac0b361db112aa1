/*
 * Shared helpers over platform calls: the desktop path with a trailing slash, file existence
 * judged by whether a modification time can be read, an event-pumping wait, and deletion by
 * pattern.
 */
#include "core/MainHelpers.h"

#include "platform/Failure.h"
#include "platform/Files.h"

#include <chrono>
#include <cmath>

namespace pendrel::core {

QString GetDesktopFolder(const platform::Shell& shell) {
    const auto desktop = shell.desktopFolder();
    if (!desktop || desktop->isEmpty())
        throw Failure(QStringLiteral("The desktop folder cannot be found"));
    if (desktop->endsWith(QLatin1Char('/')))
        return *desktop;
    return *desktop + QLatin1Char('/');
}

bool FileExists(const QString& path) {
    return platform::lastModified(path).has_value();
}

void WaitSeconds(double seconds, const platform::Clock& clock, platform::EventPump& events,
                 const std::function<bool()>& stop) {
    const double start = clock.steadySeconds();
    for (;;) {
        const double left = seconds - (clock.steadySeconds() - start);
        if (left <= 0 || (stop && stop()))
            return;
        // Waits at most the time left, rounded up to whole milliseconds: with 0.0004 s left it
        // waits 1 ms rather than 0, and the loop checks the clock again after each wake.
        events.waitForEvents(
            std::chrono::milliseconds(static_cast<long long>(std::ceil(left * 1000))));
    }
}

void DeleteFilesQuietly(const QString& pattern) {
    const qsizetype slash = pattern.lastIndexOf(QLatin1Char('/'));
    const QString folder =
        slash <= 0 ? (slash == 0 ? QStringLiteral("") : QStringLiteral(".")) : pattern.left(slash);
    for (const QString& name : platform::findFiles(pattern))
        platform::deleteFile(folder + QLatin1Char('/') + name);
}

} // namespace pendrel::core
