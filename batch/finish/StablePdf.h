#pragma once
// The PDF as the run writes it: the rendered page with its metadata and its
// embedded files, written so that the same message, options and version give
// the same bytes on every run, with any number of pages rendering at once and
// after a resume. Nothing of the moment or of the process is left: the
// renderer's dates and document identifier are replaced and the file
// identifier is derived from the content. The renderer's own output of one page
// (its font subset tags among it) is the same from any of its processes, so it
// is kept as it is.
#include "batch/finish/ArchivalPdf.h"
#include "batch/finish/OriginalMessage.h"
#include "batch/finish/PageStamps.h"
#include "batch/finish/PdfMetadata.h"
#include "mail/ItemContent.h"

#include <QByteArray>
#include <QList>

namespace pendrel::batch {

// original: the message itself, embedded first so that it keeps its name; none
// when null. stamps: what is stamped at the foot of every page. archival: made
// a PDF/A-3b with this profile; a plain PDF when null.
// Raises a Failure when the rendered PDF cannot be read or written.
QByteArray stablePdf(const QByteArray& rendered, const PdfMetadata& metadata,
                     const QList<mail::AttachmentContent>& embedded,
                     const OriginalMessage* original = nullptr, const PageStamps& stamps = {},
                     const ArchivalProfile* archival = nullptr);

} // namespace pendrel::batch
