#pragma once
// A message's HTML made safe to print. The text is parsed as a browser parses it
// and a new document is written from what an allow-list of elements and attributes
// keeps: nothing that runs, navigates, submits, frames or fetches survives, and
// nothing of SVG or MathML. Styles stay, cleaned by cleanCss(). Pictures the
// message carries ("cid:" references to its attachments, "data:image/" addresses)
// are served by reference through `pictures`; every other address that would be
// fetched is dropped. Links keep http, https, mailto and in-page addresses, which a
// printout never follows.
#include "printout/PagePictures.h"

#include <QString>

namespace pendrel::printout {

// The cleaned body: the message's style sheets followed by its body, as a fragment
// to stand inside the printout's <body>.
QString cleanMailHtml(const QString& html, PagePictures& pictures);

// Text safe to put between tags and inside double-quoted attribute values; a zero
// character, which no document may hold, is left out.
QString escapeHtml(const QString& text);

} // namespace pendrel::printout
