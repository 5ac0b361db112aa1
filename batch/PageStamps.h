#pragma once
// "Page N of M" at the foot of every page of a PDF, as text a reader can search
// and select: drawn in a standard font that every reader has (nothing is
// embedded), centred in the bottom margin the printout leaves free, so it never
// covers the message.
class QPDF;

namespace pendrel::batch {

// Raises what the PDF library raises.
void stampPageNumbers(QPDF& pdf);

} // namespace pendrel::batch
