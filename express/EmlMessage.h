#pragma once
// An Internet message file (.eml) read into what a printout of it is made of:
// the header fields, the text and HTML bodies and the attachments, decoded.
#include "outlook/ItemContent.h"

#include <QString>

namespace pendrel::express {

// Raises a Failure when the file cannot be read or holds no message.
outlook::ItemContent readEmlMessage(const QString& path);

} // namespace pendrel::express
