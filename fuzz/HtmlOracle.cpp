/*
 * Parses cleaned HTML with gumbo inside a fixed page and walks the element tree, stopping at the
 * first element that unsafeElement reports. An element is judged by its namespace, its tag name,
 * each attribute in order and, for a style element, its text. CSS goes through unsafeCss, which
 * decodes it with readableCss, blanks string contents with withoutStrings, then matches fetching
 * functions and url() addresses. Addresses pass only when they start with the picture prefix, or
 * as http, https, mailto or fragment links in an a element's href.
 */
#include "HtmlOracle.h"

#include <QByteArray>
#include <QRegularExpression>
#include <QSet>
#include <gumbo.h>
#include <vector>

namespace pendrel::fuzz {

namespace {

const QString kPicturePrefix = QStringLiteral("pendrel-page://picture/");

// Letters, digits, '-', '_' and every code point from 0x80 up count as name characters.
bool isNameChar(char32_t c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '_' || c >= 0x80;
}

bool isHex(QChar c) {
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

// CSS as the browser reads names in it: escapes of name characters decoded,
// comments gone, lower case.
QString readableCss(const QString& css) {
    QString out;
    for (qsizetype i = 0; i < css.size(); ++i) {
        // A comment becomes one space; an unclosed comment runs to the end of the text.
        if (css[i] == u'/' && i + 1 < css.size() && css[i + 1] == u'*') {
            const qsizetype end = css.indexOf(QLatin1String("*/"), i + 2);
            i = end < 0 ? css.size() : end + 1;
            out += u' ';
            continue;
        }
        if (css[i] != u'\\' || i + 1 >= css.size()) {
            out += css[i];
            continue;
        }
        qsizetype j = i + 1;
        char32_t code = 0;
        // Up to six hex digits are read, and one whitespace after them belongs to the escape: "\75
        // rl(" becomes "url(".
        if (isHex(css[j])) {
            while (j < css.size() && j < i + 7 && isHex(css[j]))
                code = code * 16 + QStringView(css).mid(j++, 1).toUInt(nullptr, 16);
            if (j < css.size() && css[j].isSpace())
                ++j;
        } else {
            code = css[j++].unicode();
        }
        // Any other escape is a character of a name as well: it stands for one here,
        // so that its closing space does not seem to start a new name.
        if (isNameChar(code))
            out += QString::fromUcs4(&code, 1);
        else
            out += QChar(0xE000);
        // Resumes after the escape, as the loop's increment moves to j.
        i = j - 1;
    }
    return out.toLower();
}

// The text of quoted strings emptied, but for the address of a url(): a string
// elsewhere is never fetched (the functions and rules that would fetch one are
// judged by name).
QString withoutStrings(const QString& css) {
    QString out;
    for (qsizetype i = 0; i < css.size(); ++i) {
        const QChar quote = css[i];
        if (quote != u'"' && quote != u'\'') {
            out += quote;
            continue;
        }
        qsizetype end = i + 1;
        while (end < css.size() && css[end] != quote && css[end] != u'\n' && css[end] != u'\r' &&
               css[end] != u'\f')
            end += css[end] == u'\\' ? 2 : 1;
        // Whether a string is an address depends on the text already written: content:"url(x)"
        // becomes content:"" while url("x") keeps x.
        const bool address = QStringView(out).trimmed().endsWith(u"url(");
        out += address ? css.mid(i, end - i) : QString(quote);
        out += quote;
        // The closing quote is always written; when the string stopped at a line break, the loop
        // resumes on that break so it is copied too.
        i = end < css.size() && css[end] == quote ? end : end - 1;
    }
    return out;
}

QString unsafeCss(const QString& css) {
    // Escapes and comments are resolved before strings are blanked, so a function name spelt with
    // escapes is matched in plain lower case.
    const QString text = withoutStrings(readableCss(css));
    // A function is its name followed at once by "(", the name not part of a longer
    // one or of an at-rule's name.
    static const QRegularExpression fetching(QStringLiteral(
        R"((@import(?![-_a-z0-9\x{80}-\x{ffff}])|)"
        R"((?<![-_a-z0-9@\\\x{80}-\x{ffff}])(expression|image-set|-webkit-image-set|image|src)\())"));
    const auto bad = fetching.match(text);
    if (bad.hasMatch())
        return QStringLiteral("style with ") + bad.captured(1);
    static const QRegularExpression url(
        QStringLiteral(R"((?<![-_a-z0-9@\\\x{80}-\x{ffff}])url\(\s*["']?([^"')\s]*))"));
    for (auto it = url.globalMatch(text); it.hasNext();) {
        const QString address = it.next().captured(1);
        if (!address.startsWith(kPicturePrefix))
            return QStringLiteral("style fetching ") + address;
    }
    return {};
}

QString browserAddress(QString value) {
    // Tabs and line breaks are removed anywhere, and spaces and control characters are trimmed at
    // both ends, so " java\tscript:x" is judged as "javascript:x".
    value.remove(u'\t').remove(u'\n').remove(u'\r');
    while (!value.isEmpty() && value.front().unicode() <= 0x20)
        value.remove(0, 1);
    while (!value.isEmpty() && value.back().unicode() <= 0x20)
        value.chop(1);
    return value;
}

const QSet<QByteArray>& addressAttributes() {
    static const QSet<QByteArray> names{
        "src",        "background", "href",        "srcset",     "poster",   "action",
        "formaction", "data",       "lowsrc",      "dynsrc",     "cite",     "longdesc",
        "usemap",     "ping",       "codebase",    "archive",    "manifest", "icon",
        "profile",    "classid",    "imagesrcset", "xlink:href", "content"};
    return names;
}

const QSet<QByteArray>& forbiddenElements() {
    static const QSet<QByteArray> names{
        "script", "iframe",  "frame",    "frameset", "object",    "embed",  "applet",
        "base",   "link",    "meta",     "form",     "input",     "button", "textarea",
        "select", "svg",     "math",     "template", "noscript",  "video",  "audio",
        "source", "noembed", "noframes", "xmp",      "plaintext", "title",  "param",
        "image",  "area",    "map",      "portal",   "isindex",   "keygen"};
    return names;
}

QString unsafeElement(const GumboNode* node) {
    const GumboElement& element = node->v.element;
    const QByteArray name = element.tag == GUMBO_TAG_UNKNOWN
                                ? QByteArray(element.original_tag.data,
                                             static_cast<qsizetype>(element.original_tag.length))
                                : QByteArray(gumbo_normalized_tagname(element.tag));
    // Any element outside the HTML namespace, such as one inside svg or math, is reported before
    // its name is looked at.
    if (element.tag_namespace != GUMBO_NAMESPACE_HTML)
        return QStringLiteral("foreign element ") + QString::fromUtf8(name);
    if (forbiddenElements().contains(name.toLower()) || node->type == GUMBO_NODE_TEMPLATE)
        return QStringLiteral("element ") + QString::fromUtf8(name);
    for (unsigned i = 0; i < element.attributes.length; ++i) {
        const auto* attribute = static_cast<const GumboAttribute*>(element.attributes.data[i]);
        // Attribute names are compared in lower case, and the first attribute that fails ends the
        // check.
        const QByteArray attributeName = QByteArray(attribute->name).toLower();
        const QString value = QString::fromUtf8(attribute->value);
        if (attributeName.startsWith("on"))
            return QStringLiteral("handler ") + QString::fromUtf8(attributeName);
        if (attribute->attr_namespace != GUMBO_ATTR_NAMESPACE_NONE)
            return QStringLiteral("namespaced attribute ") + QString::fromUtf8(attributeName);
        if (attributeName == "style") {
            const QString css = unsafeCss(value);
            if (!css.isEmpty())
                return css;
        } else if (addressAttributes().contains(attributeName)) {
            const QString address = browserAddress(value);
            const QString lower = address.toLower();
            // An a element's href may be an http, https, mailto or fragment link; every other
            // address attribute, an empty one included, must start with the picture prefix.
            const bool link = attributeName == "href" && element.tag == GUMBO_TAG_A &&
                              (lower.startsWith(u"http:") || lower.startsWith(u"https:") ||
                               lower.startsWith(u"mailto:") || lower.startsWith(u'#'));
            if (!link && !address.startsWith(kPicturePrefix))
                return QStringLiteral("%1=\"%2\"").arg(QString::fromUtf8(attributeName), address);
        }
    }
    // A style element's text is its text and whitespace children joined, checked as one sheet.
    if (element.tag == GUMBO_TAG_STYLE) {
        QByteArray text;
        for (unsigned i = 0; i < element.children.length; ++i) {
            const auto* child = static_cast<const GumboNode*>(element.children.data[i]);
            if (child->type == GUMBO_NODE_TEXT || child->type == GUMBO_NODE_WHITESPACE)
                text += child->v.text.text;
        }
        return unsafeCss(QString::fromUtf8(text));
    }
    return {};
}

} // namespace

QString unsafeContent(const QString& cleanedHtml) {
    // Wrapping the text as the content of a div in a body makes the parser treat it as body
    // content, as on the browser's page.
    const QByteArray page = "<!DOCTYPE html><html><head></head><body><div>" + cleanedHtml.toUtf8() +
                            "</div></body></html>";
    GumboOutput* output =
        gumbo_parse_with_options(&kGumboDefaultOptions, page.constData(), page.size());
    QString found;
    std::vector<const GumboNode*> pending{output->root};
    // A depth-first walk with an explicit stack; it stops at the first finding, and text, comment
    // and other non-element nodes are skipped.
    while (!pending.empty() && found.isEmpty()) {
        const GumboNode* node = pending.back();
        pending.pop_back();
        if (node->type != GUMBO_NODE_ELEMENT && node->type != GUMBO_NODE_TEMPLATE)
            continue;
        found = unsafeElement(node);
        const GumboVector& children = node->v.element.children;
        for (unsigned i = 0; i < children.length; ++i)
            pending.push_back(static_cast<const GumboNode*>(children.data[i]));
    }
    gumbo_destroy_output(&kGumboDefaultOptions, output);
    return found;
}

} // namespace pendrel::fuzz
