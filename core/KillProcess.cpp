#include "core/KillProcess.h"

namespace pendrel::core {

void KillProcessByName(platform::Processes& processes, const QString& imageName) {
    try {
        for (const platform::ProcessEntry& entry : processes.snapshot()) {
            if (entry.imageName.compare(imageName, Qt::CaseInsensitive) == 0)
                processes.terminate(entry.pid);
        }
    } catch (...) {
        // Silent by design: this runs while the program closes.
    }
}

} // namespace pendrel::core
