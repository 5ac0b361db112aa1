#pragma once
// What a path given as a source holds, found from its content rather than its
// name: a renamed .pst is still read, and a picture called mail.eml is refused.
#include "platform/RegularFile.h"

#include <QString>

namespace pendrel::batch {

enum class SourceKind {
    Unknown,
    OutlookStore,   // .pst / .ost
    ExpressFolder,  // an Outlook Express folder file (.dbx)
    MessageFile,    // one Internet message (.eml)
    OutlookMessage, // one Outlook message file (.msg, an OLE compound file)
    MessageFolder,  // a folder of mail: stores, message files, mail folders
    Mbox,
};

struct SourceProbe {
    SourceKind kind = SourceKind::Unknown;
    // Why the path is not a source (kind Unknown).
    QString reason;
    // For a file that was read and holds no mail, what it holds instead ("JPEG
    // image", "text"); empty when the file could not be read at all.
    QString content;
};

// `link`: Refuse for a file a folder walk found, whose links it resolved
// already; a file that is not a plain file (a FIFO, a device) is never read.
SourceProbe probeSource(const QString& path, platform::LastLink link = platform::LastLink::Follow);

// The short name of a kind, for messages ("Outlook data file", "mbox file", ...).
QString kindName(SourceKind kind);

} // namespace pendrel::batch
