#pragma once
// Who left something behind: a record names this process ("<pid> <image name>";
// the image name tells a reused process number apart), so that a later start
// can tell a live owner from one that is gone.
#include "platform/Processes.h"

#include <QString>

namespace pendrel::core {

// The record of this process. Never fails.
QString thisProcessRecord(platform::Processes& processes);

// Whether the process a record names runs now; true when that cannot be told, so
// that nothing of a live owner is ever taken. A record that names no process
// (empty, unreadable) answers false.
bool recordedProcessRuns(platform::Processes& processes, const QString& record);

} // namespace pendrel::core
