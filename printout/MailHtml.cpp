/*
 * Turns a message's HTML into a printable fragment by writing a new document from the parsed tree
 * rather than editing the old one. treatmentOf() decides for each element whether it is kept,
 * unwrapped, dropped or shown as a <pre>, and Writer walks the tree once, writing allowed tags and
 * attributes, cleaning styles with cleanCss() and resolving pictures through PagePictures.
 * cleanMail() runs the checks in order: parse cost, then whether the kept text equals the text a
 * reader sees, then text length, then the written length. Any failed check sends the message to
 * the plain-text printout instead.
 */
#include "printout/MailHtml.h"

#include "mail/HtmlParse.h"
#include "printout/CssCleaner.h"
#include "printout/PrintedText.h"

#include <QSet>
#include <algorithm>
#include <vector>

namespace pendrel::printout {

namespace {

enum class Treatment {
    Keep,   // the element, its allowed attributes and its content
    Unwrap, // its content only
    Drop,   // neither
    AsPre,  // a <pre> holding its text (elements whose text a browser shows as written)
};

// The style test comes before mail::contentOf() so that a <style> in the HTML namespace is kept,
// whatever contentOf() says of it; a style element in another namespace gets no such exception.
Treatment treatmentOf(const GumboElement& element) {
    // The message's style sheets stay, cleaned, though a reader sees no text of them.
    if (element.tag_namespace == GUMBO_NAMESPACE_HTML && element.tag == GUMBO_TAG_STYLE)
        return Treatment::Keep;
    // Only elements contentOf() calls Shown reach the tag allow-list below; Hidden ones lose their
    // content too, and Preformatted ones keep only their text.
    switch (mail::contentOf(element)) {
    case mail::ElementContent::Hidden:
        return Treatment::Drop;
    case mail::ElementContent::Preformatted:
        return Treatment::AsPre;
    case mail::ElementContent::Shown:
        break;
    }
    switch (element.tag) {
    case GUMBO_TAG_A:
    case GUMBO_TAG_ABBR:
    case GUMBO_TAG_ACRONYM:
    case GUMBO_TAG_ADDRESS:
    case GUMBO_TAG_ARTICLE:
    case GUMBO_TAG_ASIDE:
    case GUMBO_TAG_B:
    case GUMBO_TAG_BDI:
    case GUMBO_TAG_BDO:
    case GUMBO_TAG_BIG:
    case GUMBO_TAG_BLOCKQUOTE:
    case GUMBO_TAG_BR:
    case GUMBO_TAG_CAPTION:
    case GUMBO_TAG_CENTER:
    case GUMBO_TAG_CITE:
    case GUMBO_TAG_CODE:
    case GUMBO_TAG_COL:
    case GUMBO_TAG_COLGROUP:
    case GUMBO_TAG_DATA:
    case GUMBO_TAG_DD:
    case GUMBO_TAG_DEL:
    case GUMBO_TAG_DETAILS:
    case GUMBO_TAG_DFN:
    case GUMBO_TAG_DIR:
    case GUMBO_TAG_DIV:
    case GUMBO_TAG_DL:
    case GUMBO_TAG_DT:
    case GUMBO_TAG_EM:
    case GUMBO_TAG_FIELDSET:
    case GUMBO_TAG_FIGCAPTION:
    case GUMBO_TAG_FIGURE:
    case GUMBO_TAG_FONT:
    case GUMBO_TAG_FOOTER:
    case GUMBO_TAG_H1:
    case GUMBO_TAG_H2:
    case GUMBO_TAG_H3:
    case GUMBO_TAG_H4:
    case GUMBO_TAG_H5:
    case GUMBO_TAG_H6:
    case GUMBO_TAG_HEADER:
    case GUMBO_TAG_HGROUP:
    case GUMBO_TAG_HR:
    case GUMBO_TAG_I:
    case GUMBO_TAG_IMG:
    case GUMBO_TAG_INS:
    case GUMBO_TAG_KBD:
    case GUMBO_TAG_LABEL:
    case GUMBO_TAG_LEGEND:
    case GUMBO_TAG_LI:
    case GUMBO_TAG_MAIN:
    case GUMBO_TAG_MARK:
    case GUMBO_TAG_NAV:
    case GUMBO_TAG_NOBR:
    case GUMBO_TAG_OL:
    case GUMBO_TAG_P:
    case GUMBO_TAG_PRE:
    case GUMBO_TAG_Q:
    case GUMBO_TAG_RB:
    case GUMBO_TAG_RP:
    case GUMBO_TAG_RT:
    case GUMBO_TAG_RTC:
    case GUMBO_TAG_RUBY:
    case GUMBO_TAG_S:
    case GUMBO_TAG_SAMP:
    case GUMBO_TAG_SECTION:
    case GUMBO_TAG_SMALL:
    case GUMBO_TAG_SPAN:
    case GUMBO_TAG_STRIKE:
    case GUMBO_TAG_STRONG:
    case GUMBO_TAG_SUB:
    case GUMBO_TAG_SUMMARY:
    case GUMBO_TAG_SUP:
    case GUMBO_TAG_TABLE:
    case GUMBO_TAG_TBODY:
    case GUMBO_TAG_TD:
    case GUMBO_TAG_TFOOT:
    case GUMBO_TAG_TH:
    case GUMBO_TAG_THEAD:
    case GUMBO_TAG_TIME:
    case GUMBO_TAG_TR:
    case GUMBO_TAG_TT:
    case GUMBO_TAG_U:
    case GUMBO_TAG_UL:
    case GUMBO_TAG_VAR:
    case GUMBO_TAG_WBR:
    case GUMBO_TAG_BODY:
        return Treatment::Keep;
    // For example, <form><p>hi</p></form> is written as <p>hi</p>.
    default:
        // html, head, noscript, object and applet, form, button, and elements this
        // parser does not know: their content shows, they do not.
        return Treatment::Unwrap;
    }
}

// Attributes that only describe how the content looks or what it means.
const QSet<QByteArray>& plainAttributes() {
    // Built once, on the first call. Lookups use the lowercased names writeAttributes() makes, so
    // the list holds lowercase only.
    static const QSet<QByteArray> names{
        "abbr",        "align",    "alt",      "axis",    "bgcolor", "border",  "cellpadding",
        "cellspacing", "char",     "charoff",  "class",   "clear",   "color",   "cols",
        "colspan",     "compact",  "datetime", "dir",     "face",    "frame",   "headers",
        "height",      "hspace",   "id",       "lang",    "name",    "noshade", "nowrap",
        "open",        "reversed", "rows",     "rowspan", "rules",   "scope",   "size",
        "span",        "start",    "summary",  "title",   "type",    "valign",  "value",
        "vspace",      "width"};
    return names;
}

// Where a browser would fetch an attribute's address as a picture.
bool isPictureAttribute(GumboTag tag, const QByteArray& name) {
    // A src on any tag but <img>, or a background on other tags, is not in plainAttributes(), so
    // writeAttributes() drops it.
    if (name == "src")
        return tag == GUMBO_TAG_IMG;
    if (name == "background")
        return tag == GUMBO_TAG_BODY || tag == GUMBO_TAG_TABLE || tag == GUMBO_TAG_TD ||
               tag == GUMBO_TAG_TH || tag == GUMBO_TAG_TR || tag == GUMBO_TAG_THEAD ||
               tag == GUMBO_TAG_TBODY || tag == GUMBO_TAG_TFOOT;
    return false;
}

// An address as a browser reads it: tabs and line breaks anywhere are ignored, and
// so are spaces and control characters at either end.
QString browserAddress(QString value) {
    value.remove(u'\t').remove(u'\n').remove(u'\r');
    qsizetype start = 0;
    qsizetype end = value.size();
    while (start < end && value[start].unicode() <= 0x20)
        ++start;
    while (end > start && value[end - 1].unicode() <= 0x20)
        --end;
    return value.mid(start, end - start);
}

bool isLinkAddress(const QString& address) {
    if (address.startsWith(u'#'))
        return true;
    // A colon at position 0, or no colon at all, means there is no scheme. "javascript:..." has a
    // scheme outside the three, and "//host:80/" yields the scheme "//host"; both are refused.
    const qsizetype colon = address.indexOf(u':');
    if (colon <= 0)
        return false; // a relative address has nothing to point at in a printout
    const QString scheme = address.left(colon).toLower();
    return scheme == u"http" || scheme == u"https" || scheme == u"mailto";
}

// Escapes '"' only in attribute mode and always drops U+0000. For example, a"<b gives a"&lt;b as
// text and a&quot;&lt;b in an attribute.
void appendEscaped(QString& out, const QString& text, bool attribute) {
    for (QChar c : text) {
        switch (c.unicode()) {
        case u'&':
            out += QStringLiteral("&amp;");
            break;
        case u'<':
            out += QStringLiteral("&lt;");
            break;
        case u'>':
            out += QStringLiteral("&gt;");
            break;
        case u'"':
            out += attribute ? QStringLiteral("&quot;") : QStringLiteral("\"");
            break;
        case 0:
            break;
        default:
            out += c;
        }
    }
}

// These kept elements are written with no end tag, and open() returns false for them, so nothing
// is pushed onto the close stack.
bool isVoid(GumboTag tag) {
    return tag == GUMBO_TAG_BR || tag == GUMBO_TAG_HR || tag == GUMBO_TAG_IMG ||
           tag == GUMBO_TAG_WBR || tag == GUMBO_TAG_COL;
}

// Joins the shown text of direct children only. For a <style> this is its text content, handed
// whole to cleanCss().
QString textOf(const GumboElement& element) {
    QByteArray text;
    for (unsigned i = 0; i < element.children.length; ++i) {
        const auto* child = static_cast<const GumboNode*>(element.children.data[i]);
        if (const char* shown = mail::nodeText(child))
            text += shown;
    }
    return QString::fromUtf8(text);
}

// out_ only grows, so each Writer serves a single write().
class Writer {
public:
    explicit Writer(PagePictures& pictures) : pictures_(pictures) {}

    QString write(const GumboNode* root) {
        // What ends each element whose content is being written, innermost last.
        std::vector<QString> closes;
        // The closes stack stays balanced only if the leave callback runs once for each node whose
        // enter callback returned true, innermost first.
        mail::walkHtmlTree(
            root,
            [&](const GumboNode* node) {
                // Empty by default, so an unwrapped element's leave appends nothing.
                QString close;
                if (!open(node, close))
                    return false;
                closes.push_back(std::move(close));
                return true;
            },
            [&](const GumboNode*) {
                out_ += closes.back();
                closes.pop_back();
            });
        return out_;
    }

private:
    // Writes what comes before the node's content; true when its content follows,
    // to be ended by `close`.
    bool open(const GumboNode* node, QString& close) {
        if (const char* text = mail::nodeText(node)) {
            appendEscaped(out_, QString::fromUtf8(text), false);
            return false;
        }
        // A node that is neither text nor element is skipped along with its content.
        if (node->type != GUMBO_NODE_ELEMENT) // comments, templates
            return false;
        const GumboElement& element = node->v.element;
        switch (treatmentOf(element)) {
        case Treatment::Drop:
            return false;
        case Treatment::Unwrap:
            return true;
        case Treatment::AsPre:
            out_ += QStringLiteral("<pre>");
            close = QStringLiteral("</pre>");
            return true;
        case Treatment::Keep:
            break;
        }
        // Returns false after writing the cleaned sheet, so its raw text child is never visited
        // and written a second time.
        if (element.tag == GUMBO_TAG_STYLE) {
            out_ += QStringLiteral("<style>") + cleanCss(textOf(element), pictureAddress()) +
                    QStringLiteral("</style>");
            return false;
        }
        // An omitted picture is replaced by the placeholder span, and its attributes are not
        // written.
        if (element.tag == GUMBO_TAG_IMG && omittedPicture(element))
            return false;
        // The message's <body> becomes a block inside the printout's own.
        const QString name = element.tag == GUMBO_TAG_BODY
                                 ? QStringLiteral("div")
                                 : QString::fromLatin1(gumbo_normalized_tagname(element.tag));
        out_ += u'<' + name;
        writeAttributes(element);
        out_ += u'>';
        // A void element's close stays empty, and its children, if any, are not visited.
        if (isVoid(element.tag))
            return false;
        close = QStringLiteral("</") + name + u'>';
        return true;
    }

    void writeAttributes(const GumboElement& element) {
        // Records only names that were written. A later attribute with the same lowercased name is
        // skipped once one is out, but not after an earlier one was refused.
        QSet<QByteArray> written;
        for (unsigned i = 0; i < element.attributes.length; ++i) {
            const auto* attribute = static_cast<const GumboAttribute*>(element.attributes.data[i]);
            // Attributes in the xlink, xml or xmlns namespaces are never written.
            if (attribute->attr_namespace != GUMBO_ATTR_NAMESPACE_NONE)
                continue;
            const QByteArray name = QByteArray(attribute->name).toLower();
            if (written.contains(name))
                continue;
            const QString value = QString::fromUtf8(attribute->value);
            std::optional<QString> kept;
            // A style goes through cleanCss(). A picture attribute keeps only a served page
            // address, so any other address makes kept empty and drops it. An href is kept only on
            // <a> and only for a link address. A plain attribute is kept as written, and anything
            // else, such as an event handler, is dropped.
            if (name == "style")
                kept = cleanCss(value, pictureAddress());
            else if (isPictureAttribute(element.tag, name))
                kept = pictureAddress()(browserAddress(value));
            else if (name == "href" && element.tag == GUMBO_TAG_A) {
                // The browser-read form is written, not the raw value, so what is checked is what
                // is printed.
                if (isLinkAddress(browserAddress(value)))
                    kept = browserAddress(value);
            } else if (plainAttributes().contains(name))
                kept = value;
            if (!kept)
                continue;
            written.insert(name);
            out_ += u' ' + QString::fromLatin1(name) + QStringLiteral("=\"");
            appendEscaped(out_, *kept, true);
            out_ += u'"';
        }
    }

    // A picture too large or one too many stands as a named placeholder.
    bool omittedPicture(const GumboElement& element) {
        const GumboAttribute* src = gumbo_get_attribute(&element.attributes, "src");
        if (!src)
            return false;
        // A picture that is not omitted falls through to be written, and writeAttributes()
        // resolves its src again. PagePictures answers that second call from the reference it
        // stored under the same key.
        const PictureReference reference = resolve(browserAddress(QString::fromUtf8(src->value)));
        if (reference.kind != PictureReference::Kind::Omitted)
            return false;
        out_ += QStringLiteral("<span class=\"pendrel-omitted-picture\">[Picture not shown: ");
        appendEscaped(out_, reference.name, false);
        out_ += QStringLiteral("]</span>");
        return true;
    }

    // Any other address gets a default PictureReference and is never looked up.
    PictureReference resolve(const QString& address) {
        if (address.startsWith(QLatin1String("cid:"), Qt::CaseInsensitive))
            return pictures_.byContentId(address);
        if (address.startsWith(QLatin1String("data:image/"), Qt::CaseInsensitive))
            return pictures_.byDataAddress(address);
        return {};
    }

    PictureAddress pictureAddress() {
        // The lambda captures this, so it must not be used after the Writer is gone. cleanCss()
        // uses it only during the call.
        return [this](const QString& address) -> std::optional<QString> {
            const PictureReference reference = resolve(address);
            if (reference.kind == PictureReference::Kind::Shown)
                return reference.address;
            return std::nullopt;
        };
    }

    PagePictures& pictures_;
    QString out_;
};

// The printout of a document not printed as cleaned: its text with the tags left out.
PrintedText asText(const QString& html, const TextLimits& limits) {
    return printedText(mail::textWithoutTags(html), limits.textCharacters, TextKind::Html);
}

// The text the writer keeps of the tree, counted as mail::shownText() counts it.
QString keptText(const GumboNode* root) {
    // Mirrors Writer::open(): it collects the text of text nodes and descends only into elements
    // that are not dropped and not <style>. The result is the text the cleaned document will hold.
    QString text;
    mail::walkHtmlTree(
        root,
        [&](const GumboNode* node) {
            if (const char* shown = mail::nodeText(node)) {
                text += QString::fromUtf8(shown);
                return false;
            }
            // A style sheet's text is no text a reader sees.
            return node->type == GUMBO_NODE_ELEMENT &&
                   treatmentOf(node->v.element) != Treatment::Drop &&
                   node->v.element.tag != GUMBO_TAG_STYLE;
        },
        [](const GumboNode*) {});
    // Spaces and U+0000 are ignored in the comparison, so "a b" and "a\nb" count as equal text.
    text.removeIf([](QChar c) { return c.isSpace() || c.isNull(); });
    return text;
}

} // namespace

CleanedMailHtml cleanMail(const QString& html, PagePictures& pictures, const TextLimits& limits) {
    // A fallback keeps the plain-text printout's html and its counts, and names the road taken.
    const auto printAsText = [&](MailHtmlRoad road) {
        PrintedText text = asText(html, limits);
        return CleanedMailHtml{std::move(text.html), road, text.leftOut, text.total};
    };
    // Checked before parsing, so a costly text is never parsed at all.
    if (mail::tooCostlyToParse(html))
        return printAsText(MailHtmlRoad::TextTooCostly);
    const mail::HtmlTree tree(html);
    // Judged before writing, so that the pictures of a message printed as text are
    // neither served nor counted as shown.
    const QString kept = keptText(tree.root());
    // A mismatch means the writer would leave out text a reader sees, and it is caught before any
    // picture is resolved.
    if (kept != mail::shownText(tree.root(), mail::TextReader::Message))
        return printAsText(MailHtmlRoad::TextWouldBeLost);
    // The limit is measured on the kept text with spaces removed, so it may be smaller than the
    // written text.
    if (kept.size() > limits.textCharacters)
        return printAsText(MailHtmlRoad::TextTooLarge);
    QString cleaned = Writer(pictures).write(tree.root());
    if (cleaned.size() > limits.htmlCharacters) {
        // The writer has already registered pictures, and the text printout shows none, so they
        // are dropped before falling back.
        pictures.forgetAll();
        return printAsText(MailHtmlRoad::TextTooLarge);
    }
    return {std::move(cleaned), MailHtmlRoad::Cleaned};
}

QString cleanMailHtml(const QString& html, PagePictures& pictures) {
    return cleanMail(html, pictures).html;
}

QString escapeHtml(const QString& text) {
    QString out;
    // Reserves an eighth more for entity growth. Attribute mode is used, so quotes are escaped
    // too.
    out.reserve(text.size() + text.size() / 8);
    appendEscaped(out, text, true);
    return out;
}

} // namespace pendrel::printout
