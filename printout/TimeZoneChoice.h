#pragma once
// Which clock a printout writes a message's times by. Whichever it is, the
// printed time names its offset from UTC, so a reader never has to guess the
// zone a page was printed in.
#include <QDateTime>
#include <QString>
#include <QTimeZone>
#include <optional>

namespace pendrel::printout {

struct TimeZoneChoice {
    enum class Kind {
        // The offset the message was written with, else UTC.
        AsWritten,
        // This machine's zone (the windows print what their user's clock shows).
        Local,
        Utc,
        // `zone`, an IANA zone such as Europe/Berlin.
        Zone,
    };
    Kind kind = Kind::Local;
    QTimeZone zone;
};

// "local", "utc" or an IANA zone name as a choice; nullopt for a name this
// machine does not know.
std::optional<TimeZoneChoice> timeZoneChoiceNamed(const QString& name);

// `when` on the chosen clock. `writtenOffset` is the offset, in seconds, the
// message was written with, when it says.
QDateTime onChosenClock(const QDateTime& when, std::optional<int> writtenOffset,
                        const TimeZoneChoice& choice);

// An offset from UTC as the printout names it: "UTC", "UTC+01:00", "UTC-03:00".
QString offsetName(int offsetSeconds);

} // namespace pendrel::printout
