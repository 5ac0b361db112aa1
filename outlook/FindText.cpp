/*
 * Applies Find's case-insensitive substring test to an item's four fields, stopping at the first
 * that matches.
 */
#include "outlook/FindText.h"

#include "outlook/DateText.h"

namespace pendrel::outlook {

bool holdsFindText(const QString& wanted, const FindFields& item, const QLocale& locale) {
    // Upper-casing the wanted text once lets each field be compared with plain contains().
    const QString upper = locale.toUpper(wanted);
    return locale.toUpper(item.body).contains(upper) ||
           locale.toUpper(item.senderName).contains(upper) ||
           locale.toUpper(item.senderAddress).contains(upper) ||
           locale.toUpper(generalDateText(item.received, locale)).contains(upper);
}

} // namespace pendrel::outlook
