#pragma once
// The text of a message as its printout shows it, for a review platform to
// search: the header block's lines (the printout's own, see headerLines()), an
// "Attachments:" line naming every attachment, a blank line, then the body: the
// HTML body's text when there is one, else the plain text. Lines end with
// CR LF.
#include "mail/ItemContent.h"
#include "printout/TimeZoneChoice.h"

#include <QByteArray>
#include <QString>

namespace pendrel::batch {

QString extractedText(const mail::ItemContent& item, const printout::TimeZoneChoice& zone);

// The file's bytes: UTF-8 with a byte-order mark, which platforms take as
// the sign of UTF-8 rather than guessing a code page.
QByteArray extractedTextFile(const QString& text);

} // namespace pendrel::batch
