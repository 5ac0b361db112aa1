/*
 * Writes and checks "<pid> <image>" records against a snapshot of the running processes.
 */
#include "core/ProcessRecord.h"

#include "platform/Failure.h"

#include <QCoreApplication>

namespace pendrel::core {

using platform::ProcessEntry;

QString thisProcessRecord(platform::Processes& processes) {
    const long long pid = QCoreApplication::applicationPid();
    QString image;
    try {
        for (const ProcessEntry& entry : processes.snapshot())
            if (entry.pid == pid)
                image = entry.imageName;
    } catch (const Failure&) {
    }
    // When the snapshot fails or does not list this pid, the image part stays empty, as in "1234
    // ", and recordedProcessRuns then matches such a record by pid alone.
    return QString::number(pid) + QLatin1Char(' ') + image;
}

bool recordedProcessRuns(platform::Processes& processes, const QString& record) {
    bool ok = false;
    const long long pid = record.section(QLatin1Char(' '), 0, 0).toLongLong(&ok);
    if (!ok)
        return false;
    // Taking every field from 1 to the end keeps an image name that itself contains spaces.
    const QString image = record.section(QLatin1Char(' '), 1);
    try {
        for (const ProcessEntry& entry : processes.snapshot())
            if (entry.pid == pid && (image.isEmpty() || entry.imageName == image))
                return true;
    } catch (const Failure&) {
        return true;
    }
    return false;
}

} // namespace pendrel::core
