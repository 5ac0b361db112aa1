#pragma once
// Where each message of an mbox file lies, found by GMime's mbox parser, so that
// a message is read from the file only when it is printed: a mailbox of any size
// is exported in flat memory.
#include <QByteArray>
#include <QString>
#include <vector>

namespace pendrel::batch {

struct MboxRange {
    qint64 begin = 0; // the first header byte, after the "From " line
    qint64 end = 0;   // one past the message's last byte
};

// The messages in file order. Raises a Failure when the file cannot be read.
std::vector<MboxRange> indexMbox(const QString& path);

// The bytes of one message. Raises a Failure when the file cannot be read.
QByteArray readMboxMessage(const QString& path, const MboxRange& range);

} // namespace pendrel::batch
