#include "printout/TimeZoneChoice.h"

#include <cstdlib>

namespace pendrel::printout {

std::optional<TimeZoneChoice> timeZoneChoiceNamed(const QString& name) {
    if (name.compare(QStringLiteral("local"), Qt::CaseInsensitive) == 0)
        return TimeZoneChoice{TimeZoneChoice::Kind::Local, {}};
    if (name.compare(QStringLiteral("utc"), Qt::CaseInsensitive) == 0)
        return TimeZoneChoice{TimeZoneChoice::Kind::Utc, {}};
    // QTimeZone takes any byte string; only a zone it finds is one.
    QTimeZone zone(name.toUtf8());
    if (name.isEmpty() || !zone.isValid())
        return std::nullopt;
    return TimeZoneChoice{TimeZoneChoice::Kind::Zone, zone};
}

QDateTime onChosenClock(const QDateTime& when, std::optional<int> writtenOffset,
                        const TimeZoneChoice& choice) {
    switch (choice.kind) {
    case TimeZoneChoice::Kind::AsWritten:
        return writtenOffset ? when.toOffsetFromUtc(*writtenOffset) : when.toUTC();
    case TimeZoneChoice::Kind::Local:
        return when.toLocalTime();
    case TimeZoneChoice::Kind::Utc:
        return when.toUTC();
    case TimeZoneChoice::Kind::Zone:
        return when.toTimeZone(choice.zone);
    }
    return when;
}

QString offsetName(int offsetSeconds) {
    if (offsetSeconds == 0)
        return QStringLiteral("UTC");
    const int magnitude = std::abs(offsetSeconds);
    const auto twoDigits = [](int n) {
        return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
    };
    QString name = QStringLiteral("UTC") + (offsetSeconds < 0 ? u'-' : u'+') +
                   twoDigits(magnitude / 3600) + u':' + twoDigits(magnitude / 60 % 60);
    // Some historical zones kept seconds off the hour; they are shown, not rounded.
    if (magnitude % 60 != 0)
        name += u':' + twoDigits(magnitude % 60);
    return name;
}

} // namespace pendrel::printout
