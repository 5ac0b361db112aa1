#pragma once
// The peak resident size of this test process so far, for tests that bound what
// one piece of work may cost.
#include <QByteArray>
#include <QFile>

namespace pendrel::test {

// VmHWM of /proc/self/status, in MB; 0 where it cannot be read.
inline double peakMegabytes() {
    QFile status("/proc/self/status");
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024;
    return 0;
}

} // namespace pendrel::test
