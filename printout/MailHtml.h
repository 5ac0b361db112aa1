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
#include "printout/PrintedText.h"

#include <QString>

namespace pendrel::printout {

// How a message's HTML came to be printed.
enum class MailHtmlRoad {
    Cleaned,         // the cleaned document
    TextTooCostly,   // as text: parsing it would cost more than any mail a person wrote
    TextWouldBeLost, // as text: the cleaned document would lose text a browser shows of it
    TextTooLarge,    // as text: the cleaned document is longer than a printout lays out
};

struct CleanedMailHtml {
    // The message's style sheets followed by its body, as a fragment to stand inside
    // the printout's <body>.
    QString html;
    MailHtmlRoad road = MailHtmlRoad::Cleaned;
    // For a body printed as text: the characters of it left out past the limit,
    // and its length.
    qsizetype textLeftOut = 0;
    qsizetype textLength = 0;
    bool printedAsText() const { return road != MailHtmlRoad::Cleaned; }
};

// The cleaned body. A message too costly to parse, whose cleaning would lose text a
// browser shows (HTML that the parser put inside SVG or MathML, which are left
// out), or whose cleaned document is longer than `limits` allow, is printed as its
// text with the tags left out (printedText(), in part past the limit), and says so.
CleanedMailHtml cleanMail(const QString& html, PagePictures& pictures,
                          const TextLimits& limits = {});

// cleanMail()'s fragment alone.
QString cleanMailHtml(const QString& html, PagePictures& pictures);

// Text safe to put between tags and inside double-quoted attribute values; a zero
// character, which no document may hold, is left out.
QString escapeHtml(const QString& text);

} // namespace pendrel::printout
