#pragma once
// Whether an OLE compound file is an Outlook message file: its directory holds
// the streams an Outlook message is kept in ("__properties_version1.0" and the
// "__substg1.0_" property streams), where a word-processor document, say, holds
// others.
#include <QString>

class QFile;

namespace pendrel::batch {

// Reads the file's header and its directory only (a bounded number of sectors):
// a message of any size answers at once. False for anything that is not such a
// file, or cannot be read.
bool isOutlookMessageFile(const QString& path);
// The same for a file already open (read from its start).
bool isOutlookMessageFile(QFile& file);

} // namespace pendrel::batch
