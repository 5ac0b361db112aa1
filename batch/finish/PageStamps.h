#pragma once
// Stamps at the foot of every page of a PDF, as text a reader can search and
// select: "Page N of M" centred, and a Bates number at the right. They are
// drawn in a standard font that every reader has (nothing is embedded unless
// asked), in the
// bottom margin the printout leaves free, so they never cover the message.
#include "batch/choice/BatesNumbers.h"

#include <QByteArray>
#include <optional>

class QPDF;

namespace pendrel::batch {

struct PageStamps {
    bool pageNumbers = false;
    // The run's numbering and the offset of this PDF's first page in it.
    std::optional<BatesNumbering> bates;
    qint64 batesOffset = 0;
    // A TrueType program with Helvetica's widths (Liberation Sans), embedded
    // and drawn with when set, for PDFs that must carry every font they use.
    QByteArray embeddedFont;

    bool any() const { return pageNumbers || bates.has_value(); }
};

// Raises what the PDF library raises.
void stampPages(QPDF& pdf, const PageStamps& stamps);

} // namespace pendrel::batch
