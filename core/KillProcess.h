#pragma once
#include "platform/Processes.h"

namespace pendrel::core {

// Ends every running process whose image name is the given name, compared without
// regard to case. The whole name must match, so closing the program never ends
// an unrelated program whose name merely ends the same way. The first failure
// ends the procedure silently; processes not yet reached keep running.
void KillProcessByName(platform::Processes& processes, const QString& imageName);

} // namespace pendrel::core
