#pragma once
// The layout of a Thunderbird profile's mail folder: each mail folder is an
// mbox file without extension ("Inbox"), its subfolders sit in a folder beside
// it named after it with ".sbd" ("Inbox.sbd/Projects"), and an index of it is
// kept beside it with ".msf" ("Inbox.msf").
#include <QString>

class QFileInfo;

namespace pendrel::readers::thunderbird {

// The mail folder a folder on disk stands for: "Inbox" for "Inbox.sbd", the
// name itself for any other.
QString mailFolderName(const QString& folderName);

// Whether the file is the index of an mbox file beside it ("Inbox.msf" beside
// "Inbox"). Such an index holds no message, only what the mbox holds: it is
// part of that mail folder, not an item of its own.
bool isFolderIndex(const QFileInfo& file);

} // namespace pendrel::readers::thunderbird
