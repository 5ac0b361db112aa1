#pragma once
// An Internet message file (.eml) read into what a printout of it is made of:
// the header fields, the text and HTML bodies and the attachments, decoded.
#include "mail/ItemContent.h"
#include "platform/RegularFile.h"

#include <QString>

namespace pendrel::readers {

// Raises a Failure when the file cannot be read or holds no message.
mail::ItemContent readEmlMessage(const QString& path);

// The same for a message held in memory (one message of an mbox file, say);
// `origin` names it in the failure.
mail::ItemContent readEmlMessageData(const QByteArray& bytes, const QString& origin);

// The message that lies in a file from `begin` to `end` (one message of an
// mbox; the whole file when `end` is negative), parsed from the file in pieces:
// the parser keeps its parts' places in the file, not their bytes, and a part
// is read when it is decoded, so a message of any size is never held whole. The
// file is opened only when it is a plain file (see RegularFile.h).
mail::ItemContent readEmlMessageInFile(const QString& path, qint64 begin, qint64 end,
                                       platform::LastLink link);

} // namespace pendrel::readers
