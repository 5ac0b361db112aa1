#include "outlook/DateText.h"

#include <QRegularExpression>

namespace pendrel::outlook {

namespace {

// The locale's long time format without its time-zone field: a general date
// names the time as the clock showed it.
QString longTimeFormat(const QLocale& locale) {
    QString format = locale.timeFormat(QLocale::LongFormat);
    static const QRegularExpression zone(QStringLiteral("\\s*\\(?t+\\)?"));
    format.remove(zone);
    return format.trimmed();
}

} // namespace

QString generalDateText(const QDateTime& when, const QLocale& locale) {
    if (!when.isValid())
        return {};
    const QString date = locale.toString(when.date(), QLocale::ShortFormat);
    if (when.time() == QTime(0, 0))
        return date;
    return date + QLatin1Char(' ') + locale.toString(when.time(), longTimeFormat(locale));
}

} // namespace pendrel::outlook
