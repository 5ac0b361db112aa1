#pragma once
// An Internet message made from an item's content, for an item that was stored
// as properties rather than as a message's bytes: its header fields, a body of
// its text and HTML, its attachments as parts under their names, and the
// messages attached to it as messages within it (message/rfc822 parts).
#include "mail/ItemContent.h"

#include <QByteArray>

namespace pendrel::readers {

// The same content gives the same bytes every time: no field of the moment,
// and part boundaries derived from the content.
QByteArray rebuiltEml(const mail::ItemContent& content);

// Gives each attached message of a store or message file that was read whole
// (AttachmentContent::embeddedContent) the bytes of its rebuilt .eml, as an
// attached Internet message has its own: so that it is embedded, saved and
// printed like one. Attachments that have their bytes stay as they are.
void giveAttachedMessagesTheirBytes(mail::ItemContent& content);

} // namespace pendrel::readers
