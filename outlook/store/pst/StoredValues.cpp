/*
 * Turns values as data files store them into what callers answer: FILETIME counts become local
 * date-times, and stored subjects lose their leading marker.
 */
#include "outlook/store/pst/StoredValues.h"

namespace pendrel::outlook::pst {

namespace {
// FILETIME of 1970-01-01 in 100-nanosecond steps.
constexpr uint64_t kUnixEpochFileTime = 116444736000000000ULL;
} // namespace

QDateTime fromFileTime(uint64_t fileTime) {
    if (fileTime == 0)
        return {};
    // Both branches round down to the whole second, including before 1970: a FILETIME one step
    // before the epoch gives (1 + 9999999) / 10000000 = 1, so -1 second.
    const qint64 seconds =
        fileTime >= kUnixEpochFileTime
            ? static_cast<qint64>((fileTime - kUnixEpochFileTime) / 10000000ULL)
            : -static_cast<qint64>((kUnixEpochFileTime - fileTime + 9999999ULL) / 10000000ULL);
    return QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC).toLocalTime();
}

QString storedSubject(const QString& raw) {
    if (raw.size() >= 2 && raw.at(0) == QChar(0x01))
        return raw.mid(2);
    return raw;
}

} // namespace pendrel::outlook::pst
