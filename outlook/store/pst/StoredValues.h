#pragma once
// Values as data files store them, turned into what the members answer.
#include <QDateTime>
#include <QString>
#include <cstdint>

namespace pendrel::outlook::pst {

// A FILETIME (100-nanosecond steps since 1601-01-01 UTC) as local time, to the
// whole second; null for 0.
QDateTime fromFileTime(uint64_t fileTime);

// A subject as stored, without the marker some files put before it (0x01 and a
// character that tells the length of the "RE: " prefix).
QString storedSubject(const QString& raw);

} // namespace pendrel::outlook::pst
