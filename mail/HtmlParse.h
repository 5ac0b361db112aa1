#pragma once
// Message HTML as every reader of it in this program parses it: the printout and
// the body text that Find searches. One parse, one guard against documents built
// to hang the parser, and one rule for which elements' content a reader sees, so
// that both show and hide the same text of a message.
#include <QByteArray>
#include <QString>
#include <gumbo.h>
#include <vector>

namespace pendrel::mail {

// A document parsed by gumbo, the HTML5 parser that builds the tree a browser
// builds from the same text. Owns the parse and the text it points into.
class HtmlTree {
public:
    explicit HtmlTree(const QString& html);
    ~HtmlTree();
    HtmlTree(const HtmlTree&) = delete;
    HtmlTree& operator=(const HtmlTree&) = delete;

    // The <html> element (always there: the parser supplies what the text leaves out).
    const GumboNode* root() const { return output_->root; }

private:
    QByteArray text_;
    GumboOutput* output_;
};

// The text a node shows as it stands (text, blanks, CDATA); nullptr for an
// element, a comment or a template.
inline const char* nodeText(const GumboNode* node) {
    switch (node->type) {
    case GUMBO_NODE_TEXT:
    case GUMBO_NODE_WHITESPACE:
    case GUMBO_NODE_CDATA:
        return node->v.text.text;
    default:
        return nullptr;
    }
}

// Visits a parsed tree depth first, in document order, without recursion: a
// message nested a hundred thousand deep must not exhaust the call stack.
// enter(node) is called for every node reached and answers whether the node's
// children are to be visited (only an element's can be); leave(node) is called
// after the children of each node that enter() let in.
template <class Enter, class Leave>
void walkHtmlTree(const GumboNode* root, Enter&& enter, Leave&& leave) {
    struct Frame {
        const GumboNode* node;
        unsigned next;
    };
    std::vector<Frame> stack;
    if (enter(root))
        stack.push_back({root, 0});
    while (!stack.empty()) {
        Frame& top = stack.back();
        const GumboVector& children = top.node->v.element.children;
        if (top.next < children.length) {
            const auto* child = static_cast<const GumboNode*>(children.data[top.next++]);
            if (enter(child))
                stack.push_back({child, 0});
        } else {
            const GumboNode* done = top.node;
            stack.pop_back();
            leave(done);
        }
    }
}

// True when parsing the text would cost more than any mail a person wrote: it nests
// its elements deeper, holds more elements, or so many tags that deep that the
// parser's work (the tags times the depth each is read at) would take more than a
// few seconds. An upper estimate read from its tags, without parsing. The parser's
// time grows with the square of the depth, so such a message is not parsed: it is
// read as textWithoutTags() instead.
bool tooCostlyToParse(const QString& html);

// The text of a document with its tags and comments left out, as HTML text: no markup can be
// formed from what remains ("<" and ">" outside tags are escaped), and character
// references stay, to be resolved by whoever reads it. Blanks and line breaks are
// as written.
QString textWithoutTags(const QString& html);

// Whose reading of a parsed document's text.
enum class TextReader {
    // The text the message has: what a browser shows, HTML inside SVG and MathML
    // too, and the markup that an element read as text (a script, a style, ...) left
    // open to the end has swallowed, tags left out.
    Message,
    ThisProgram, // leaves SVG and MathML out whole, and what contentOf() hides
};

// The text of a parsed document, blanks and zero characters left out: the text of
// HTML elements whose content is shown (contentOf), and for the message's reading
// also the rest. SVG's and MathML's own text is not counted. Where this program's
// text of a tree differs from the message's, it would lose some of the message.
QString shownText(const GumboNode* root, TextReader reader);

// What a reader of a message sees of an element's content. Comments and
// templates are never seen; text is.
enum class ElementContent {
    Shown,
    Hidden,       // scripts, styles, the title, frames, embeds, media, forms' controls,
                  // SVG and MathML, ...
    Preformatted, // shown as text with its blanks and line breaks as written, as
                  // a browser shows xmp, plaintext and listing
};
ElementContent contentOf(const GumboElement& element);

} // namespace pendrel::mail
