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
#include <QString>

namespace pendrel::printout {

// The fonts of every printout, in order: Latin first, then the families that cover
// Cyrillic, Greek, CJK, Arabic and emoji.
inline const QString kFontStack =
    QStringLiteral("\"Liberation Sans\", Arial, \"DejaVu Sans\", \"Noto Sans\", "
                   "\"Noto Sans CJK SC\", \"Noto Sans Arabic\", \"Noto Color Emoji\", sans-serif");

// How precisely a printout writes a time. The windows print the minute, as a mail
// program's print does; pendrel-export prints the second the Date header names,
// so that a page can be held against the header it was printed from.
enum class TimeDetail { Minutes, Seconds };

// The whole printout of an item, with the pictures it shows. Dates are written in
// English, the language of the labels, whatever the machine's locale; the sent time
// on the clock `zone` chooses, naming its offset. Pictures beyond `limits` are named
// on a "Pictures not shown:" line. A body or a header line longer than `textLimits`
// prints in part, with a note on the page and in the document's notes, and comes
// whole in its partlyPrinted files. A character no font of the printed set can draw
// prints as kNoFontMark, counted in a note (printout/UndrawableText.h).
platform::PageDocument printoutHtml(const mail::ItemContent& item,
                                    TimeDetail detail = TimeDetail::Minutes,
                                    PictureLimits limits = {}, TextLimits textLimits = {},
                                    const TimeZoneChoice& zone = {});

// A time's text, as `when` stands: "Friday, 26 September 2014 01:27" (":34" more
// with the seconds).
QString sentText(const QDateTime& when, TimeDetail detail = TimeDetail::Minutes);

// The "Sent" line of an item: its time on the chosen clock with the offset named
// ("Friday, 26 September 2014 01:27 (UTC-03:00)"), else the Date header as written
// when no time could be read from it; empty when the item records neither.
QString sentLine(const mail::ItemContent& item, TimeDetail detail = TimeDetail::Minutes,
                 const TimeZoneChoice& zone = {});

// One line of the header block, as printed: its label ("From:") and its whole
// value (the page may print a very long one in part).
struct HeaderLine {
    QString label;
    QString value;
};

// The header block's lines above its "Attachments:" line: a message's From,
// Sent, To, Cc and Subject, or the lines of another kind of item. Anything
// that writes down what the page shows takes them from here, so the two agree.
QList<HeaderLine> headerLines(const mail::ItemContent& item,
                              TimeDetail detail = TimeDetail::Minutes,
                              const TimeZoneChoice& zone = {});

// The sender as the From line names it: "Ann Sender <ann@example.org>".
QString senderLine(const mail::ItemContent& item);

} // namespace pendrel::printout
