#pragma once
// Whether an OLE compound file is an Outlook message file: its directory holds
// the streams an Outlook message is kept in ("__properties_version1.0" and the
// "__substg1.0_" property streams), where a word-processor document, say, holds
// others.
#include <QString>

class QFile;

namespace pendrel::batch {

// Reads the file's header, allocation table and directory with the message
// reader's own code (so both take the same files, of 512- or 4096-byte
// sectors), never the streams: a message of any size answers at once. False
// for anything that is not such a file; a damaged compound file counts as one
// when its name ends in ".msg", so that reading it reports the damage.
bool isOutlookMessageFile(const QString& path);
// The same for a file already open and checked; path is the name it was
// found by.
bool isOutlookMessageFile(QFile& file, const QString& path);

} // namespace pendrel::batch
