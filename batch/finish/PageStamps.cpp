#include "batch/finish/PageStamps.h"

#include <algorithm>
#include <array>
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
// The printout leaves 15 mm (42.5 pt) below its content; the stamps' baseline
// sits 20 pt above the page's edge, the text well inside that margin.
constexpr double kBaseline = 20;
// The Bates number ends this far from the page's right edge.
constexpr double kRightMargin = 36;

// Helvetica's standard widths of the printable ASCII characters (space to
// tilde), in thousandths of the font size: every reader draws the font with
// these, so text placed by them is placed where it shows.
constexpr std::array<short, 95> kHelveticaWidths = {
    278, 278, 355, 556, 556, 889, 667, 191, 333, 333, 389, 584, 278, 333,  278, 278, 556, 556, 556,
    556, 556, 556, 556, 556, 556, 556, 278, 278, 584, 584, 584, 556, 1015, 667, 667, 722, 722, 667,
    611, 778, 722, 278, 500, 667, 556, 833, 722, 778, 667, 778, 722, 667,  611, 722, 667, 944, 667,
    667, 611, 278, 278, 278, 469, 556, 333, 556, 556, 500, 556, 556, 278,  556, 556, 222, 222, 500,
    222, 833, 556, 556, 556, 556, 333, 500, 278, 556, 500, 722, 500, 500,  500, 334, 260, 334, 584};

double textWidth(const std::string& text) {
    double width = 0;
    for (const char c : text)
        width += (c >= 0x20 && c <= 0x7e) ? kHelveticaWidths[std::size_t(c - 0x20)] : 556;
    return width * kFontSize / 1000.0;
}

// The text as a PDF string: only its three special characters need escaping.
std::string pdfString(const std::string& text) {
    std::string out = "(";
    for (const char c : text) {
        if (c == '(' || c == ')' || c == '\\')
            out += '\\';
        out += c;
    }
    return out + ")";
}

std::string drawText(const std::string& text, double x, double y) {
    char position[64];
    std::snprintf(position, sizeof position, "%.2f %.2f", x, y);
    return "BT " + std::string(kFontName) + " " + std::to_string(int(kFontSize)) + " Tf " +
           position + " Td " + pdfString(text) + " Tj ET ";
}

// The part of the page a reader shows: the crop box (an appended document may
// crop its own) within the media box, as readers clip it; the stamps drawn
// below a crop box that reaches past the paper would not show. A crop box that
// misses the media box shows nothing, so the media box stands. The library
// gives each box with its corners in order.
QPDFObjectHandle::Rectangle visibleBox(QPDFPageObjectHelper& page) {
    using Rectangle = QPDFObjectHandle::Rectangle;
    const Rectangle media = page.getMediaBox().getArrayAsRectangle();
    const Rectangle crop = page.getCropBox().getArrayAsRectangle();
    const Rectangle both(std::max(media.llx, crop.llx), std::max(media.lly, crop.lly),
                         std::min(media.urx, crop.urx), std::min(media.ury, crop.ury));
    return both.llx < both.urx && both.lly < both.ury ? both : media;
}

// The stamps' font: Helvetica as every reader has it, or the embedded program
// with the same widths, so that text is placed alike either way.
QPDFObjectHandle stampFont(QPDF& pdf, const QByteArray& program) {
    if (program.isEmpty())
        return pdf.makeIndirectObject(QPDFObjectHandle::parse(
            "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>"));
    QPDFObjectHandle file = QPDFObjectHandle::newStream(&pdf, program.toStdString());
    file.getDict().replaceKey("/Length1", QPDFObjectHandle::newInteger(program.size()));
    // Liberation Sans's box and heights, in thousandths of the font size;
    // flags: not symbolic.
    QPDFObjectHandle descriptor = QPDFObjectHandle::parse(
        "<< /Type /FontDescriptor /FontName /LiberationSans /Flags 32"
        " /FontBBox [-544 -303 1302 980] /ItalicAngle 0 /Ascent 905 /Descent -212"
        " /CapHeight 688 /StemV 80 >>");
    descriptor.replaceKey("/FontFile2", file);
    std::vector<QPDFObjectHandle> widths;
    for (const short width : kHelveticaWidths)
        widths.push_back(QPDFObjectHandle::newInteger(width));
    QPDFObjectHandle font = QPDFObjectHandle::parse(
        "<< /Type /Font /Subtype /TrueType /BaseFont /LiberationSans /FirstChar 32"
        " /LastChar 126 /Encoding /WinAnsiEncoding >>");
    font.replaceKey("/Widths", QPDFObjectHandle::newArray(widths));
    font.replaceKey("/FontDescriptor", pdf.makeIndirectObject(descriptor));
    return pdf.makeIndirectObject(font);
}

} // namespace

void stampPages(QPDF& pdf, const PageStamps& stamps) {
    if (!stamps.any())
        return;
    QPDFPageDocumentHelper document(pdf);
    // Every page gets its own resources (none inherited from the page tree), so
    // that the font's name is added where the page looks for it.
    document.pushInheritedAttributesToPage();
    const std::vector<QPDFPageObjectHelper> pages = document.getAllPages();
    const QPDFObjectHandle font = stampFont(pdf, stamps.embeddedFont);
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

        const QPDFObjectHandle::Rectangle box = visibleBox(page);
        const double y = box.lly + kBaseline;
        std::string drawing = "Q\nq 0 g ";
        if (stamps.pageNumbers) {
            const std::string text = "Page " + std::to_string(i + 1) + " of " + total;
            drawing += drawText(text, box.llx + ((box.urx - box.llx) - textWidth(text)) / 2, y);
        }
        if (stamps.bates) {
            const std::string text =
                stamps.bates->label(stamps.batesOffset + qint64(i)).toStdString();
            drawing += drawText(text, box.urx - kRightMargin - textWidth(text), y);
        }
        // The page's own drawing is closed in a saved state first: whatever it
        // leaves set (a transformation, a colour) does not move the stamps.
        page.addPageContents(QPDFObjectHandle::newStream(&pdf, "q\n"), true);
        page.addPageContents(QPDFObjectHandle::newStream(&pdf, drawing + "Q\n"), false);
    }
}

} // namespace pendrel::batch
