#include "mail/HtmlParse.h"

#include <QSet>
#include <algorithm>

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

bool isLetter(QChar c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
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

// An upper estimate of how deep the parser will nest the text's elements, read
// from its start and end tags without parsing it.
int estimatedNesting(const QString& html) {
    int depth = 0;
    int deepest = 0;
    const qsizetype size = html.size();
    for (qsizetype i = 0; i + 1 < size; ++i) {
        if (html[i] != u'<')
            continue;
        if (html[i + 1] == u'/') {
            if (i + 2 < size && isLetter(html[i + 2]))
                depth = std::max(0, depth - 1);
            continue;
        }
        if (!isLetter(html[i + 1]))
            continue;
        qsizetype end = i + 1;
        while (end < size && (isLetter(html[end]) || html[end].isDigit()))
            ++end;
        if (leavesDepthAlone(html.mid(i + 1, end - i - 1).toLower()))
            continue;
        deepest = std::max(deepest, ++depth);
    }
    return deepest;
}

} // namespace

HtmlTree::HtmlTree(const QString& html)
    : text_(html.toUtf8()), output_(gumbo_parse_with_options(&parseOptions(), text_.constData(),
                                                             static_cast<size_t>(text_.size()))) {}

HtmlTree::~HtmlTree() {
    gumbo_destroy_output(&parseOptions(), output_);
}

bool tooDeepToParse(const QString& html) {
    return estimatedNesting(html) > kMaxNesting;
}

QString textWithoutTags(const QString& html) {
    QString text;
    text.reserve(html.size());
    bool inTag = false;
    for (qsizetype i = 0; i < html.size(); ++i) {
        const QChar c = html[i];
        if (inTag) {
            inTag = c != u'>';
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
