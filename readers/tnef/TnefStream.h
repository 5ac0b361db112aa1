#pragma once
// A TNEF stream (application/ms-tnef, what arrives as winmail.dat): the files and
// the body that Outlook wrapped in it for mail programs that do not speak its
// format.
#include "mail/ItemContent.h"

#include <QByteArray>
#include <QList>
#include <QString>

namespace pendrel::readers {

struct TnefContent {
    // Empty when the stream names none.
    QString subject;
    // The bodies as stored; each empty when the stream holds none.
    QString plainBody;
    QByteArray htmlBody;
    QByteArray htmlCharset;
    // Decompressed.
    QByteArray rtfBody;
    // The wrapped files, by their long names, with their bytes.
    QList<mail::AttachmentContent> attachments;
};

// Raises a Failure with the reason when the stream is not TNEF or is damaged.
TnefContent readTnef(const QByteArray& stream);

// Gives a message that has no text or HTML body of its own the body the stream
// holds, read as the Outlook data file road reads a stored body: the HTML as it
// is, the plain text, else the text of the RTF (of the HTML it carries, if any).
void takeTnefBody(const TnefContent& tnef, mail::ItemContent& content);

} // namespace pendrel::readers
