#pragma once
// Outlook message files (.msg): one message, its recipients, its attachments
// and the messages attached to it, kept as the storages and streams of a
// compound file. They are read by the compound-file reader of cfb/ and made
// into the shared message content by the same rules as the items of a data
// file, so a message prints the same from either.
#include "mail/ItemContent.h"

#include <QByteArray>
#include <QString>

namespace pendrel::readers {

// The message of the file at path. Throws Failure with the reason when the
// file is not a message file or is damaged.
mail::ItemContent readMsgFile(const QString& path);

// The message of a message file held in memory (a .msg attached to another
// message); origin names it in a failure's description.
mail::ItemContent readMsgData(const QByteArray& bytes, const QString& origin);

} // namespace pendrel::readers
