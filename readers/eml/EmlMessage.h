#pragma once
// An Internet message file (.eml) read into what a printout of it is made of:
// the header fields, the text and HTML bodies and the attachments, decoded.
#include "mail/ItemContent.h"

#include <QString>

namespace pendrel::readers {

// Raises a Failure when the file cannot be read or holds no message.
mail::ItemContent readEmlMessage(const QString& path);

// The same for a message held in memory (one message of an mbox file, say);
// `origin` names it in the failure.
mail::ItemContent readEmlMessageData(const QByteArray& bytes, const QString& origin);

} // namespace pendrel::readers
