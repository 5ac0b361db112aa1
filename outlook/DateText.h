#pragma once
// The one rendering of a received time that the "Date" column and the filter
// share: the locale's short date, a space and its long time (without a time
// zone), the time left out when it is exactly midnight.
#include <QDateTime>
#include <QLocale>

namespace pendrel::outlook {

QString generalDateText(const QDateTime& when, const QLocale& locale = QLocale());

} // namespace pendrel::outlook
