#pragma once
// What a message's PDF says about itself: its title, author, folder and dates
// in the document information dictionary and, the same, in an XMP metadata
// stream. Everything comes from the message, never from the moment of the
// export, so the same message gives the same metadata on every run.
#include "mail/ItemContent.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

class QPDF;

namespace pendrel::batch {

// The header fields of a message as its reader gives them, for an archive's
// reader to find without reading the pages: written into an archival PDF's
// XMP only, so that a plain PDF says no more of its message than it did.
struct MessageHeader {
    QString from;   // as the author
    QStringList to; // one address each, as written: "Ann Sender <ann@example.org>"
    QStringList cc;
    QStringList bcc; // only where the store kept its recipient table
    QString subject;
    QDateTime sent;        // in the sender's offset when known; invalid when there is none
    QStringList inReplyTo; // message ids without angle brackets
    QStringList references;
};

struct PdfMetadata {
    QString title;     // the subject
    QString author;    // "Ann Sender <ann@example.org>"; the address alone without a name
    QString subject;   // the folder the message sits in, as --tree mirrors it
    QDateTime date;    // sent, else received; invalid when the message has none
    QString messageId; // without angle brackets
    QString creator;   // "pendrel-export <version>"
    QString producer;  // "Pendrel <version>"
    // Empty for a PDF that is not the message itself (an attachment made a
    // document of its own).
    MessageHeader header;
};

// The metadata of a message found in `folder` ("archive/Inbox").
PdfMetadata metadataOf(const mail::ItemContent& content, const QString& folder);

// A date as PDF text ("D:20140926012734-03'00'") and as XMP
// ("2014-09-26T01:27:34-03:00"). A time that carries its offset keeps it; a
// local time is written in UTC, so the machine's zone never changes the bytes.
QByteArray pdfDate(const QDateTime& time);
QString xmpDate(const QDateTime& time);

// The XMP packet of the metadata, as UTF-8. archival: with the message's
// header fields, the PDF/A-3b identification and the description of our own
// properties.
QByteArray xmpPacket(const PdfMetadata& metadata, bool archival = false);

// Replaces the PDF's document information dictionary and its XMP metadata stream
// with these (whatever the renderer put there, its creation time among them,
// is gone). A character XML cannot hold is U+FFFD in both, so that they say
// the same. Raises what the PDF library raises.
void applyMetadata(QPDF& pdf, const PdfMetadata& metadata, bool archival = false);

} // namespace pendrel::batch
