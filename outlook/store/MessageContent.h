#pragma once
// The one set of rules that turns a stored message's properties into what the
// program shows and prints of it: which property wins, and what stands in for
// a missing one. Both readers of stored messages (the data files' items and the
// message files) go through here.
#include "mail/ItemContent.h"
#include "outlook/store/MessageProperties.h"

#include <QDateTime>
#include <QString>
#include <optional>

namespace pendrel::outlook {

// The subject without the marker some files put before it.
QString subjectOf(const MessageProperties& message);
// The sender; an item that has no sender properties (a draft written for
// someone else, for instance) shows whom it was sent for.
QString senderNameOf(const MessageProperties& message);
QString senderAddressOf(const MessageProperties& message);
QString senderAddressTypeOf(const MessageProperties& message);
// When the item arrived, else when it was sent; null when it records neither.
QDateTime receivedTimeOf(const MessageProperties& message);
// The offset from UTC the message was written with: its Internet headers' Date,
// when that names the instant `sent` (stored times are kept in UTC); nullopt
// otherwise.
std::optional<int> writtenOffsetOf(const MessageProperties& message, const QDateTime& sent);
// The plain text body, else the HTML body as text, else the RTF body as text.
QString bodyTextOf(const MessageProperties& message);
// The character set the HTML body is written in: the one its stored form fixes,
// else the item's Internet code page, else what the document declares, else the
// item's code page.
QByteArray htmlCharsetOf(const MessageProperties& message, const QByteArray& html);
// An attachment as the printout lists it: the long file name, else the short
// one, else the display name; the content id without "<>". An attached message
// is read whole as its content, down to `kAttachedMessageDepth` messages within
// messages (`depth`: how deep this attachment's message already is); one that
// cannot be read is named only.
inline constexpr int kAttachedMessageDepth = 8;
mail::AttachmentContent attachmentContentOf(const AttachmentProperties& attachment, int depth = 0);
// Everything the printout is made of. "To" and "Cc" are the item's display
// lines, else the names (else the addresses) of the recipient table's rows of
// that kind.
mail::ItemContent itemContentOf(const MessageProperties& message, int depth = 0);

} // namespace pendrel::outlook
