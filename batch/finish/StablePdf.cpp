#include "batch/finish/StablePdf.h"

#include "batch/finish/ArchivalPdf.h"
#include "batch/finish/PageStamps.h"
#include "batch/output/PdfFiles.h"
#include "platform/Failure.h"

#include <qpdf/QPDF.hh>

namespace pendrel::batch {

QByteArray stablePdf(const QByteArray& rendered, const PdfMetadata& metadata,
                     const QList<mail::AttachmentContent>& embedded,
                     const OriginalMessage* original, const PageStamps& stamps,
                     const ArchivalProfile* archival) {
    try {
        QPDF pdf;
        pdf.setSuppressWarnings(true);
        pdf.processMemoryFile("printout", rendered.constData(),
                              static_cast<size_t>(rendered.size()));
        if (original)
            embedOriginal(pdf, *original);
        stampPages(pdf, stamps);
        embedFiles(pdf, embedded);
        applyMetadata(pdf, metadata, archival != nullptr);
        if (archival)
            makeArchival(pdf, *archival, metadata.date);
        // The writer keeps an identifier it finds as the first of the pair: the
        // renderer's is made from the time, so none is kept.
        pdf.getTrailer().removeKey("/ID");
        return writtenPdf(pdf, true);
    } catch (const std::exception& e) {
        throw Failure(
            QStringLiteral("the PDF could not be written: %1").arg(QString::fromUtf8(e.what())));
    }
}

} // namespace pendrel::batch
