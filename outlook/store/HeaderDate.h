#pragma once
// The Date line of a message's Internet headers, as a stored item keeps them
// beside its properties: the one place such an item still says which clock its
// sender's computer kept.
#include <QDateTime>
#include <QString>

namespace pendrel::outlook {

// The time the "Date:" header of `headers` names, with the offset it was written
// with; null when the headers hold no Date line or one that cannot be read.
QDateTime headerDate(const QString& headers);

} // namespace pendrel::outlook
