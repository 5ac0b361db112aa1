#pragma once
// The PDF files of a run: whether one already standing is complete, putting a
// message's attachments inside its PDF, and writing a file so that its final
// name only ever holds the whole of it.
#include "mail/ItemContent.h"

#include <QByteArray>
#include <QList>
#include <QString>

namespace pendrel::batch {

// Whether the file is a whole PDF: it starts as one, its last line is "%%EOF",
// and the PDF library reads its cross-reference and pages without a complaint.
// A file cut short or overwritten in the middle is not.
bool isCompletePdf(const QString& path);

// The PDF with every attachment that has content embedded as a file of its own
// (under its file name; a name used twice gets " (2)", ...). Attached messages
// have no file content and stay listed in the header block only. Raises a
// Failure when the PDF cannot be read or written.
QByteArray embedAttachments(const QByteArray& pdf,
                            const QList<mail::AttachmentContent>& attachments);

// Writes bytes under a hidden temporary name beside path and renames it into
// place. Returns "" on success, otherwise the reason; on failure nothing is left
// under either name.
QString writeWholeFile(const QString& path, const QByteArray& bytes);

// Removes the temporary files that writeWholeFile left in folder when its
// process was killed (those of processes that no longer run).
void removeAbandonedTemporaries(const QString& folder);

} // namespace pendrel::batch
