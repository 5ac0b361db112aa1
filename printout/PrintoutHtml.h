#pragma once
// The HTML document that prints an Outlook item as a mail message is printed: a
// header block (From, Sent, To, Cc, Subject, Attachments) above a rule, then the
// body. The HTML body is shown when there is one, cleaned of everything that could
// run, navigate or fetch (printout/MailHtml.h), with the pictures it refers to by
// content id taken from the item's own attachments; otherwise the plain text body,
// wrapped, keeping its line breaks.
#include "mail/ItemContent.h"
#include "platform/PageDocument.h"
#include "printout/PagePictures.h"
#include "printout/PrintedText.h"
#include "printout/TimeZoneChoice.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QLocale>
#include <QString>

namespace pendrel::printout {

// The fonts of every printout, in order: Latin first, then the families that cover
// Cyrillic, Greek, CJK, Arabic and emoji.
inline const QString kFontStack =
    QStringLiteral("\"Liberation Sans\", Arial, \"DejaVu Sans\", \"Noto Sans\", "
                   "\"Noto Sans CJK SC\", \"Noto Sans Arabic\", \"Noto Color Emoji\", sans-serif");

// The whole printout of an item, with the pictures it shows. Dates are written in
// `locale`, the sent time on the clock `zone` chooses, naming its offset. Pictures beyond `limits`
// are named on a "Pictures not shown:" line. A body or a header line longer than `textLimits`
// prints in part, with a note on the page and in the document's notes, and comes whole in its
// partlyPrinted files.
platform::PageDocument printoutHtml(const mail::ItemContent& item,
                                    const QLocale& locale = QLocale(), PictureLimits limits = {},
                                    TextLimits textLimits = {}, const TimeZoneChoice& zone = {});

// A time's text: the long date and the short time of the locale, as `when` stands.
QString sentText(const QDateTime& when, const QLocale& locale = QLocale());

// The "Sent" line of an item: its time on the chosen clock with the offset named
// ("Friday, 26 September 2014 01:27 (UTC-03:00)"), else the Date header as written
// when no time could be read from it; empty when the item records neither.
QString sentLine(const mail::ItemContent& item, const QLocale& locale = QLocale(),
                 const TimeZoneChoice& zone = {});

} // namespace pendrel::printout
