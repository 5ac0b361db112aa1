#pragma once
// Runs a program and waits for it to end, letting window events run every 100
// milliseconds meanwhile, so the windows stay responsive however long it runs.
#include "platform/Clock.h"
#include "platform/ProcessStart.h"

#include <functional>
#include <optional>

namespace pendrel::core {

// The program's exit code, or the start failure's error number plus -2147221504
// when it could not be started. windowStyle: 0 to 6 as asked, otherwise 6.
// errorOutput, when given, receives what the program wrote on its error output.
// Once `stop` (when given) answers true, the program has kStopGrace to end by
// itself; then it is asked to end, and after kEndGrace more it is ended forcibly.
// The wait always lasts until the program has ended, so nothing it writes comes
// after the caller has gone on.
int RunAndWait(platform::ProcessStarter& starter, platform::Clock& clock,
               platform::EventPump& events, const QString& commandLine,
               std::optional<int> windowStyle = std::nullopt, QString* errorOutput = nullptr,
               const std::function<bool()>& stop = {});

inline constexpr double kStopGrace = 1.0; // seconds
inline constexpr double kEndGrace = 5.0;  // seconds

} // namespace pendrel::core
