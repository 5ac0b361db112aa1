#pragma once
// What the report says of a message beyond where it went: who wrote it to whom
// and when, what it carried, and the PDF as written (its pages and its hash), so
// that a list made at export can be checked against the files later. Nothing of
// the moment of the run is in it: the same input gives the same fields.
#include "batch/finish/PdfMetadata.h"
#include "batch/output/PdfFiles.h"
#include "mail/ItemContent.h"

#include <QByteArray>
#include <QList>
#include <QString>

namespace pendrel::batch {

struct AttachmentFacts {
    QString name;
    qint64 size = 0;
    QString sha256; // "" for an attached message, which has no bytes of its own
};

struct ReportFacts {
    // Whether the line stands for a message that could be read; the fields
    // below are empty otherwise.
    bool message = false;
    QString messageId;
    QString date; // ISO 8601, in the sender's offset when the message gives it, else UTC
    QString from;
    QString to;
    QList<AttachmentFacts> attachments;
    // Of the PDF as it is on disk; 0 and "" when there is none.
    int pages = 0;
    QString pdfSha256;
    // Filled by the steps that give them; empty until then.
    QString originalSha256;
    QString batesFirst;
    QString batesLast;
};

// The facts of a message, its metadata as the PDF carries it.
ReportFacts messageFacts(const mail::ItemContent& content, const PdfMetadata& metadata);

// Adds the pages and the hash of the PDF as written; the pages stay 0 when the
// bytes are not a readable PDF.
void addPdfFacts(ReportFacts& facts, const QByteArray& pdf);

// The Bates numbers stamped on the PDF's first and last page (see
// PageStamps.h), "" for a page without one.
void addStampedBates(ReportFacts& facts, const QByteArray& pdf);

// The same for a PDF already in the folder (a skipped one), read without
// following a link standing under its name; nothing is added when it cannot
// be read. bates: its Bates numbers as well, as its pages show them.
void addPdfFactsOfFile(ReportFacts& facts, const OpenFolder& folder, const QString& name,
                       bool bates = false);

} // namespace pendrel::batch
