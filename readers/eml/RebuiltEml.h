#pragma once
// An Internet message made from an item's content, for an item that was stored
// as properties rather than as a message's bytes: its header fields, a body of
// its text and HTML, and its attachments as parts under their names.
#include "mail/ItemContent.h"

#include <QByteArray>

namespace pendrel::readers {

// The same content gives the same bytes every time: no field of the moment,
// and part boundaries derived from the content.
QByteArray rebuiltEml(const mail::ItemContent& content);

} // namespace pendrel::readers
