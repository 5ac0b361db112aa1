#pragma once
// The object class (outlook/ItemClass.h) that a stored item's message class
// (PR_MESSAGE_CLASS, such as "IPM.Note") stands for.
#include <QString>

namespace pendrel::outlook {

// The object class of an item with this message class. Message classes are
// compared without regard to case, and a class stands for its subclasses too
// ("IPM.Note.SMIME" is mail). A message class that names no kind known here, or
// none at all, counts as a post: never as mail.
int itemClassOf(const QString& messageClass);

} // namespace pendrel::outlook
