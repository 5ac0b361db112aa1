#pragma once
// Small procedures several windows share: the default output folder, the file
// probe, the responsive wait and the quiet deletion.
#include "platform/Clock.h"
#include "platform/Shell.h"

#include <QString>
#include <functional>

namespace pendrel::core {

// The user's desktop folder followed by "/". Raises a Failure when the platform
// names no desktop folder.
QString GetDesktopFolder(const platform::Shell& shell);

// True when the path names an existing file or folder; never fails. "" is false.
bool FileExists(const QString& path);

// Waits the given number of seconds while letting window events run as they come,
// so the windows stay responsive; between events it sleeps. Ends early once
// `stop` (when given) answers true after an event.
void WaitSeconds(double seconds, const platform::Clock& clock, platform::EventPump& events,
                 const std::function<bool()>& stop = {});

// Deletes every file that matches the pattern (wildcards in the last component),
// going on past a file that cannot be deleted; never fails.
void DeleteFilesQuietly(const QString& pattern);

} // namespace pendrel::core
