#pragma once
// Where each message of an mbox file lies, so that a message is read from the
// file only when it is printed: a mailbox of any size is exported in flat memory.
#include "platform/RegularFile.h"

#include <QByteArray>
#include <QString>
#include <vector>

class QIODevice;

namespace pendrel::readers {

struct MboxRange {
    qint64 begin = 0; // the first header byte, after the "From " line
    qint64 end = 0;   // one past the message's last byte
};

// The messages in file order. A message starts after a line beginning "From "
// that is followed by a header field and stands at the top of the file, after a
// blank line, or carries the time of day its writer puts there. So a body line
// that starts with "From " (an mbox writer should have quoted it as ">From ")
// stays in its message and never hides the messages after it; Content-Length is
// not trusted either, since a wrong one would swallow the next message.
// Raises a Failure when the file cannot be read or is no plain file. The file
// is read line by line in pieces of at most 64 KiB.
std::vector<MboxRange> indexMbox(const QString& path,
                                 platform::LastLink link = platform::LastLink::Follow);
// The same over an open device, read from its start.
std::vector<MboxRange> indexMbox(QIODevice& device);

// The bytes of one message. Raises a Failure when the file cannot be read or
// is no plain file.
QByteArray readMboxMessage(const QString& path, const MboxRange& range,
                           platform::LastLink link = platform::LastLink::Follow);

} // namespace pendrel::readers
