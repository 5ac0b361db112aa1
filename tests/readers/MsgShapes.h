#pragma once
// Outlook message files of hostile shapes, at the sizes that once cost minutes
// or the whole run, and a plain message to stand beside them. Built in the test
// (nothing of this size is stored).
#include <QByteArray>
#include <QString>

namespace pendrel::test {

// A message with a subject, a body and one attachment of attachmentBytes
// (4096 or more go to ordinary sectors), in a file of 512- or 4096-byte sectors.
// cutAfterDirectory puts the directory last and ends the file after its last
// entry, as some writers of 4096-byte sectors do.
QByteArray plainMessage(const QString& subject, int sectorSize = 512, int attachmentBytes = 5000,
                        bool cutAfterDirectory = false);
// A message whose attachments' data streams all start on one chain of sectors
// (small streams share a chain of the mini stream when bytes < 4096).
QByteArray sharedChainMessage(int attachments, int bytes);
// A message whose top storage holds `streams` property streams beside its own.
QByteArray manyEntriesMessage(int streams);
// A message with `count` recipients, each a storage of two streams.
QByteArray manyRecipientsMessage(int count);
// A message holding a chain of storages `depth` deep (storages no message
// property names, so that only their nesting counts).
QByteArray nestedMessage(int depth);
// A message whose storage links back to itself: a loop in the directory.
QByteArray loopedDirectoryMessage();

} // namespace pendrel::test
