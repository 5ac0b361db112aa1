#pragma once
// With --attachments documents each of a message's own attachments becomes a
// document of its own, numbered right after its message: its pages as
// "append" makes them, or, for a file no page shows, the page that names it
// with the file itself written beside as a native. The message and its
// attachment documents are one family.
#include "batch/finish/AppendedAttachments.h"
#include "batch/report/LoadFiles.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace pendrel::batch {

struct AttachmentDocument {
    // The attachment as it is written beside when native (an attached message
    // as its .eml), and the name it goes by.
    mail::AttachmentContent file;
    QString title;
    // Its pages, once made.
    QByteArray pdf;
    // Files inside it that no page shows (those of an attached message):
    // embedded in its PDF.
    QList<mail::AttachmentContent> embedded;
    // No page shows the attachment itself: it is written beside its PDF.
    bool native = false;
    // For its own line of the report: what it shows otherwise than it is.
    QStringList notes;
    // Without --name bates: the names taken for its PDF and its native, below
    // the message's folder.
    QString pdfName;
    QString nativeName;
};

// One document for each of `attachments`, with what the plan (made by
// planAppendedAttachments() over the same list) keeps whole, and its notes,
// assigned to it.
QList<AttachmentDocument> attachmentDocuments(const QList<mail::AttachmentContent>& attachments,
                                              const AppendPlan& plan);

// The page of an attachment none of whose pages can be read (`why`), which
// then goes beside it as a native; `number` is its place among its message's
// attachments. Notes on the page itself go to the document's.
platform::PageDocument slipSheet(AttachmentDocument& document, qsizetype number,
                                 const QString& why);

// "Report_3.pdf", 1 -> "Report_3_att1.pdf": the name an attachment document
// takes after its message's PDF when documents are not named by Bates number.
QString attachmentDocumentPath(const QString& messagePdfPath, qsizetype number);

// The attachment's line of the load files: the family's custodian, folder and
// source, its own name and digests, and its text (its name, and a plain text
// attachment's text). Pages and paths are the caller's to fill in.
LoadDocument attachmentLoadDocument(const LoadDocument& message,
                                    const AttachmentDocument& document);

} // namespace pendrel::batch
