#include "batch/PageStamps.h"

#include <cstdio>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <string>

namespace pendrel::batch {

namespace {

// A name of the page's resources no renderer uses.
const char* const kFontName = "/PendrelF1";
constexpr double kFontSize = 9;
// The printout leaves 15 mm (42.5 pt) below its content; the stamp's baseline
// sits 20 pt above the page's edge, the text well inside that margin.
constexpr double kBaseline = 20;

// The width of ASCII text in Helvetica, in thousandths of the font size (the
// font's standard metrics, which every reader uses for it).
int helveticaWidth(const std::string& text) {
    int width = 0;
    for (const char c : text) {
        if (c >= '0' && c <= '9')
            width += 556;
        else if (c == ' ' || c == 'f')
            width += 278;
        else if (c == 'P')
            width += 667;
        else // a, g, e, o
            width += 556;
    }
    return width;
}

} // namespace

void stampPageNumbers(QPDF& pdf) {
    QPDFPageDocumentHelper document(pdf);
    // Every page gets its own resources (none inherited from the page tree), so
    // that the font's name is added where the page looks for it.
    document.pushInheritedAttributesToPage();
    const std::vector<QPDFPageObjectHelper> pages = document.getAllPages();
    const QPDFObjectHandle font = pdf.makeIndirectObject(QPDFObjectHandle::parse(
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>"));
    const std::string total = std::to_string(pages.size());
    for (std::size_t i = 0; i < pages.size(); ++i) {
        QPDFPageObjectHelper page = pages[i];
        QPDFObjectHandle object = page.getObjectHandle();
        QPDFObjectHandle resources = object.getKey("/Resources");
        if (!resources.isDictionary()) {
            resources = QPDFObjectHandle::newDictionary();
            object.replaceKey("/Resources", resources);
        }
        QPDFObjectHandle fonts = resources.getKey("/Font");
        if (!fonts.isDictionary()) {
            fonts = QPDFObjectHandle::newDictionary();
            resources.replaceKey("/Font", fonts);
        }
        fonts.replaceKey(kFontName, font);

        const QPDFObjectHandle::Rectangle box = page.getMediaBox().getArrayAsRectangle();
        const std::string text = "Page " + std::to_string(i + 1) + " of " + total;
        const double x =
            box.llx + ((box.urx - box.llx) - helveticaWidth(text) * kFontSize / 1000.0) / 2;
        char position[64];
        std::snprintf(position, sizeof position, "%.2f %.2f", x, box.lly + kBaseline);
        // The page's own drawing is closed in a saved state first: whatever it
        // leaves set (a transformation, a colour) does not move the stamp.
        page.addPageContents(QPDFObjectHandle::newStream(&pdf, "q\n"), true);
        page.addPageContents(
            QPDFObjectHandle::newStream(&pdf, "Q\nq 0 g BT " + std::string(kFontName) + " " +
                                                  std::to_string(int(kFontSize)) + " Tf " +
                                                  position + " Td (" + text + ") Tj ET Q\n"),
            false);
    }
}

} // namespace pendrel::batch
