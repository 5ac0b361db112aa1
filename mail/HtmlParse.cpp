#include "mail/HtmlParse.h"

#include <QHash>
#include <QSet>
#include <algorithm>
#include <vector>

namespace pendrel::mail {

namespace {

// No parse error is recorded: nothing reads them, and gumbo keeps a copy of the
// open elements with each one, so a deep document full of stray end tags would
// cost gigabytes.
const GumboOptions& parseOptions() {
    static const GumboOptions options = [] {
        GumboOptions chosen = kGumboDefaultOptions;
        chosen.max_errors = 0;
        return chosen;
    }();
    return options;
}

// 20,000 nested elements take the parser seconds, 50,000 minutes. No mail a person
// wrote comes near this depth; a message that does is hostile.
constexpr int kMaxNesting = 4096;

// The parser looks through the open elements for many a tag, so its work is at worst
// the number of tags times the depth at each. 4,096 deep elements with a million
// end tags under them take the parser about half a minute; an ordinary message of
// 20 MB, some 2 million tags a few dozen deep, comes to less than a tenth of this.
constexpr qint64 kMaxParseWork = 200'000'000;

// The parser's tree costs some 450 bytes an element, and the web engine's layout
// more again: 500,000 elements are a quarter of a gigabyte here. The largest
// messages people send, long threads and newsletters, hold tens of thousands.
constexpr qint64 kMaxElements = 500'000;

bool isLetter(QChar c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

bool isBlank(QChar c) {
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f';
}

// Elements that never hold others, or that the next sibling closes by itself, do
// not deepen the tree however many there are.
bool leavesDepthAlone(const QString& name) {
    static const QSet<QString> names = {
        "area", "base", "br",    "col",    "embed", "hr",       "img",      "input",
        "link", "meta", "param", "source", "track", "wbr",      "p",        "li",
        "dt",   "dd",   "tr",    "td",     "th",    "option",   "optgroup", "rb",
        "rt",   "rp",   "tbody", "thead",  "tfoot", "colgroup", "caption"};
    return names.contains(name);
}

// An end tag does not look past these for the element it closes.
bool bordersScope(const QString& name) {
    static const QSet<QString> names = {
        "applet", "caption",        "html",          "table", "td",   "th", "marquee",
        "object", "template",       "select",        "mi",    "mo",   "mn", "ms",
        "mtext",  "annotation-xml", "foreignobject", "desc",  "title"};
    return names.contains(name);
}

// Elements whose content the tokenizer reads as text up to their own end tag.
bool holdsRawText(const QString& name) {
    static const QSet<QString> names = {"script",  "style",    "xmp",      "iframe",
                                        "noembed", "noframes", "textarea", "title"};
    return names.contains(name);
}

// Reads the text's tags as the parser's tokenizer does (comments, quoted attribute
// values and raw text are not tags) and keeps its own stack of the elements it
// believes open. The estimate must never fall below the depth the parser builds,
// so wherever the parser could keep an element open that a reading without the
// parser's rules would close, the element is counted as open:
// - an end tag closes one element, the nearest open one of its name, and none when
//   no element of its name is open (stray end tags close nothing);
// - the elements above the one closed stay counted (the parser brings formatting
//   elements back after an end tag closed them implicitly);
// - end tags inside raw text, and where the tokenizer might read text (after
//   "<![CDATA[", or in a script that escapes its own end), close nothing, while
//   start tags there are counted (in SVG or MathML they are tags).
// A table counts four levels, for the body, row and cell the parser adds to it.
class NestingEstimate {
public:
    explicit NestingEstimate(const QString& html) : html_(html) {}

    bool exceeds(int maxNesting, qint64 maxWork, qint64 maxElements) {
        const qsizetype size = html_.size();
        qsizetype i = 0;
        while (i < size) {
            i = html_.indexOf(u'<', i);
            if (i < 0 || i + 1 >= size)
                break;
            const QChar next = html_[i + 1];
            // In raw text there are no comments and no attributes: what would be
            // one must not hide the tags after the raw text's end.
            const qsizetype start = i;
            const qsizetype rawEnd = endTagsIgnoredBefore_;
            if (start < rawEnd && (next == u'!' || next == u'?')) {
                i += 2;
                continue;
            }
            if (next == u'!') {
                i = skipMarkupDeclaration(i);
            } else if (next == u'?') {
                i = skipTo(u'>', i);
            } else if (next == u'/') {
                if (i + 2 < size && isLetter(html_[i + 2]))
                    i = endTag(i + 2);
                else
                    i = skipTo(u'>', i + 2);
            } else if (isLetter(next)) {
                i = startTag(i + 1);
            } else {
                ++i;
                continue;
            }
            if (start < rawEnd)
                i = std::min(i, rawEnd);
            if (depth_ > maxNesting || work_ > maxWork || elements_ > maxElements)
                return true;
        }
        return false;
    }

private:
    struct Open {
        qsizetype position; // in the order opened
        int weight;
    };

    // The first `needle` at or after `from` (-1 for none). Remembers each needle's
    // last answer, so text with many an opening and no close is read once, not once
    // per opening.
    qsizetype find(const QString& needle, qsizetype from) {
        Found& found = found_[needle];
        if (found.from < 0 || from < found.from || (found.at >= 0 && from > found.at))
            found = {from, html_.indexOf(needle, from, Qt::CaseInsensitive)};
        return found.at;
    }

    // Past the next `c` at or after `from`, or the end.
    qsizetype skipTo(QChar c, qsizetype from) const {
        const qsizetype at = html_.indexOf(c, from);
        return at < 0 ? html_.size() : at + 1;
    }

    qsizetype skipMarkupDeclaration(qsizetype i) {
        if (QStringView(html_).mid(i, 4) == u"<!--") {
            // "<!-->" and "<!--->" end where they start; else "-->" or "--!>" ends it.
            if (QStringView(html_).mid(i + 4, 1) == u">")
                return i + 5;
            if (QStringView(html_).mid(i + 4, 2) == u"->")
                return i + 6;
            const qsizetype close = find(QStringLiteral("-->"), i + 4);
            const qsizetype bang = find(QStringLiteral("--!>"), i + 4);
            if (close < 0 && bang < 0)
                return html_.size();
            if (bang >= 0 && (close < 0 || bang < close))
                return bang + 4;
            return close + 3;
        }
        if (QStringView(html_).mid(i, 9) == u"<![CDATA[") {
            // HTML reads it as a comment to the next ">", SVG and MathML as text to "]]>".
            const qsizetype close = find(QStringLiteral("]]>"), i + 9);
            ignoreEndTagsBefore(close < 0 ? html_.size() : close);
        }
        return skipTo(u'>', i + 2);
    }

    qsizetype readName(qsizetype i, QString& name) const {
        const qsizetype start = i;
        while (i < html_.size() && !isBlank(html_[i]) && html_[i] != u'/' && html_[i] != u'>')
            ++i;
        name = html_.mid(start, i - start).toLower();
        return i;
    }

    // Past the tag's attributes and its ">"; a ">" in a quoted value ends nothing.
    qsizetype skipAttributes(qsizetype i) const {
        const qsizetype size = html_.size();
        while (i < size) {
            const QChar c = html_[i];
            if (c == u'>')
                return i + 1;
            if (isBlank(c) || c == u'/') {
                ++i;
                continue;
            }
            ++i; // an attribute's name, whose first character may be "="
            while (i < size && !isBlank(html_[i]) && html_[i] != u'/' && html_[i] != u'>' &&
                   html_[i] != u'=')
                ++i;
            while (i < size && isBlank(html_[i]))
                ++i;
            if (i >= size || html_[i] != u'=')
                continue;
            ++i;
            while (i < size && isBlank(html_[i]))
                ++i;
            if (i < size && (html_[i] == u'"' || html_[i] == u'\'')) {
                const qsizetype close = html_.indexOf(html_[i], i + 1);
                i = close < 0 ? size : close + 1;
            } else {
                while (i < size && !isBlank(html_[i]) && html_[i] != u'>')
                    ++i;
            }
        }
        return size;
    }

    qsizetype startTag(qsizetype i) {
        QString name;
        i = skipAttributes(readName(i, name));
        work_ += weight_;
        ++elements_;
        if (name == u"plaintext")
            return html_.size(); // the rest is text
        if (!leavesDepthAlone(name)) {
            const int weight = name == u"table" ? 4 : 1;
            const qsizetype position = opened_++;
            openByName_[name].push_back({position, weight});
            if (bordersScope(name))
                borders_.push_back(position);
            weight_ += weight;
            depth_ = std::max(depth_, weight_);
        }
        if (holdsRawText(name))
            i = rawText(i, name);
        return i;
    }

    // The first end tag of `name` at or after `from` that the tokenizer takes as
    // one ("</name" and then a blank, "/" or ">"), or -1. Remembered per name:
    // a message that repeats an element whose near-miss end tags ("</title\x05")
    // follow in thousands would otherwise be read again for every one of them.
    qsizetype ownEndTag(const QString& name, qsizetype from) {
        Found& known = ownEnds_[name];
        if (known.from >= 0 && from >= known.from && (known.at < 0 || from <= known.at))
            return known.at;
        const QString close = QStringLiteral("</") + name;
        qsizetype end = from;
        while ((end = find(close, end)) >= 0) {
            const qsizetype after = end + close.size();
            if (after >= html_.size() || isBlank(html_[after]) || html_[after] == u'/' ||
                html_[after] == u'>')
                break;
            end = after;
        }
        known = {from, end};
        return end;
    }

    // The raw text of `name` from `i`: its end tags close nothing, up to its own.
    qsizetype rawText(qsizetype i, const QString& name) {
        qsizetype end = ownEndTag(name, i);
        if (end < 0)
            end = html_.size();
        // A script that opens "<!--" and then "<script" is not ended by its first
        // end tag, and where it ends is the parser's to say.
        if (name == u"script") {
            const qsizetype escape = find(QStringLiteral("<!--"), i);
            if (escape >= 0 && escape < end) {
                const qsizetype inner =
                    html_.indexOf(QLatin1String("<script"), escape, Qt::CaseInsensitive);
                if (inner >= 0 && inner < end)
                    end = std::max(end, lastScriptEnd());
            }
        }
        ignoreEndTagsBefore(end);
        return i;
    }

    qsizetype lastScriptEnd() {
        if (lastScriptEnd_ == -2)
            lastScriptEnd_ = html_.lastIndexOf(QLatin1String("</script"), -1, Qt::CaseInsensitive);
        return lastScriptEnd_;
    }

    void ignoreEndTagsBefore(qsizetype end) {
        endTagsIgnoredBefore_ = std::max(endTagsIgnoredBefore_, end);
    }

    qsizetype endTag(qsizetype i) {
        const qsizetype at = i - 2;
        QString name;
        i = skipAttributes(readName(i, name));
        work_ += weight_;
        if (at < endTagsIgnoredBefore_)
            return i;
        // The nearest open element of the name, unless a scope border is nearer.
        const auto named = openByName_.find(name);
        if (named == openByName_.end() || named->empty())
            return i;
        const Open nearest = named->back();
        if (!borders_.empty() && borders_.back() > nearest.position)
            return i;
        if (!borders_.empty() && borders_.back() == nearest.position)
            borders_.pop_back();
        named->pop_back();
        weight_ -= nearest.weight;
        return i;
    }

    const QString& html_;
    // The open elements by name, each name's nearest last; the scope borders among
    // them, nearest last.
    QHash<QString, std::vector<Open>> openByName_;
    struct Found {
        qsizetype from = -1;
        qsizetype at = -1;
    };
    QHash<QString, Found> found_;
    QHash<QString, Found> ownEnds_;
    qsizetype lastScriptEnd_ = -2; // not yet looked for
    std::vector<qsizetype> borders_;
    qsizetype opened_ = 0;
    int weight_ = 0; // the depth now
    int depth_ = 0;  // the deepest so far
    qint64 work_ = 0;
    qint64 elements_ = 0;
    qsizetype endTagsIgnoredBefore_ = 0;
};

} // namespace

HtmlTree::HtmlTree(const QString& html)
    : text_(html.toUtf8()), output_(gumbo_parse_with_options(&parseOptions(), text_.constData(),
                                                             static_cast<size_t>(text_.size()))) {}

HtmlTree::~HtmlTree() {
    gumbo_destroy_output(&parseOptions(), output_);
}

bool tooCostlyToParse(const QString& html) {
    return NestingEstimate(html).exceeds(kMaxNesting, kMaxParseWork, kMaxElements);
}

QString textWithoutTags(const QString& html) {
    QString text;
    text.reserve(html.size());
    bool inTag = false;
    bool commentEndsLeft = true;
    for (qsizetype i = 0; i < html.size(); ++i) {
        const QChar c = html[i];
        if (inTag) {
            inTag = c != u'>';
        } else if (c == u'<' && QStringView(html).sliced(i).startsWith(u"<!--")) {
            // A comment ends at its own "-->", not at the first ">" in it; one that
            // never ends goes as far as a tag would.
            const qsizetype end = commentEndsLeft ? html.indexOf(QStringLiteral("-->"), i + 4) : -1;
            commentEndsLeft = end >= 0; // searched once to the end, not again
            if (end >= 0)
                i = end + 2;
            else
                inTag = true;
        } else if (c == u'<' && i + 1 < html.size() &&
                   (isLetter(html[i + 1]) || html[i + 1] == u'/' || html[i + 1] == u'!')) {
            inTag = true;
        } else if (c == u'<') {
            text += QStringLiteral("&lt;");
        } else if (c == u'>') {
            text += QStringLiteral("&gt;");
        } else {
            text += c;
        }
    }
    return text;
}

namespace {

// An element whose content the tokenizer read as text to the end of the document,
// for want of its end tag: a browser hides the rest of the message in it as well,
// which is no reason to print a message without it.
bool swallowsTheRest(const GumboElement& element) {
    if (element.tag_namespace != GUMBO_NAMESPACE_HTML || element.original_end_tag.length != 0)
        return false;
    switch (element.tag) {
    case GUMBO_TAG_SCRIPT:
    case GUMBO_TAG_STYLE:
    case GUMBO_TAG_TITLE:
    case GUMBO_TAG_TEXTAREA:
    case GUMBO_TAG_IFRAME:
    case GUMBO_TAG_NOEMBED:
    case GUMBO_TAG_NOFRAMES:
        return true;
    default:
        return false;
    }
}

bool holdsMarkup(const QString& text) {
    for (qsizetype i = text.indexOf(u'<'); i >= 0 && i + 1 < text.size();
         i = text.indexOf(u'<', i + 1))
        if (isLetter(text[i + 1]) || text[i + 1] == u'/')
            return true;
    return false;
}

} // namespace

QString shownText(const GumboNode* root, TextReader reader) {
    QString text;
    walkHtmlTree(
        root,
        [&](const GumboNode* node) {
            switch (node->type) {
            case GUMBO_NODE_TEXT:
            case GUMBO_NODE_WHITESPACE: {
                const GumboNode* parent = node->parent;
                const QString own = QString::fromUtf8(node->v.text.text);
                if (!parent || parent->type != GUMBO_NODE_ELEMENT)
                    text += own;
                else if (reader == TextReader::Message && swallowsTheRest(parent->v.element) &&
                         holdsMarkup(own))
                    text += textWithoutTags(own);
                else if (parent->v.element.tag_namespace == GUMBO_NAMESPACE_HTML &&
                         contentOf(parent->v.element) != ElementContent::Hidden)
                    text += own;
                return false;
            }
            case GUMBO_NODE_ELEMENT: {
                const GumboElement& element = node->v.element;
                if (reader == TextReader::Message &&
                    (element.tag_namespace != GUMBO_NAMESPACE_HTML || swallowsTheRest(element)))
                    return true; // looked through for the HTML inside
                return contentOf(element) != ElementContent::Hidden;
            }
            default: // CDATA (only in SVG and MathML), comments, templates
                return false;
            }
        },
        [](const GumboNode*) {});
    text.removeIf([](QChar c) { return c.isSpace() || c.isNull(); });
    return text;
}

ElementContent contentOf(const GumboElement& element) {
    if (element.tag_namespace != GUMBO_NAMESPACE_HTML)
        return ElementContent::Hidden;
    switch (element.tag) {
    case GUMBO_TAG_XMP:
    case GUMBO_TAG_PLAINTEXT:
    case GUMBO_TAG_LISTING:
        return ElementContent::Preformatted;
    case GUMBO_TAG_SCRIPT:
    case GUMBO_TAG_STYLE:
    case GUMBO_TAG_TEMPLATE:
    case GUMBO_TAG_TITLE:
    case GUMBO_TAG_BASE:
    case GUMBO_TAG_LINK:
    case GUMBO_TAG_META:
    case GUMBO_TAG_IFRAME:
    case GUMBO_TAG_FRAME:
    case GUMBO_TAG_FRAMESET:
    case GUMBO_TAG_NOFRAMES:
    case GUMBO_TAG_NOEMBED:
    case GUMBO_TAG_EMBED:
    case GUMBO_TAG_PARAM:
    case GUMBO_TAG_VIDEO:
    case GUMBO_TAG_AUDIO:
    case GUMBO_TAG_SOURCE:
    case GUMBO_TAG_TRACK:
    case GUMBO_TAG_CANVAS:
    case GUMBO_TAG_MAP:
    case GUMBO_TAG_AREA:
    case GUMBO_TAG_SVG:
    case GUMBO_TAG_MATH:
    case GUMBO_TAG_INPUT:
    case GUMBO_TAG_SELECT:
    case GUMBO_TAG_DATALIST:
    case GUMBO_TAG_OPTGROUP:
    case GUMBO_TAG_OPTION:
    case GUMBO_TAG_TEXTAREA:
    case GUMBO_TAG_KEYGEN:
    case GUMBO_TAG_ISINDEX:
    case GUMBO_TAG_BGSOUND:
    case GUMBO_TAG_MENUITEM:
        return ElementContent::Hidden;
    default:
        // Everything else shows its content, noscript among them (script is off)
        // and object and applet (their fallback: plug-ins are off).
        return ElementContent::Shown;
    }
}

} // namespace pendrel::mail
