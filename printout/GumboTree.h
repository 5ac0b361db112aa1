#pragma once
// A document parsed by gumbo, the HTML5 parser that builds the tree a browser
// builds from the same text. Owns the parse and the text it points into.
#include <QByteArray>
#include <gumbo.h>

namespace pendrel::printout {

class GumboTree {
public:
    explicit GumboTree(QByteArray utf8)
        : text_(std::move(utf8)),
          output_(gumbo_parse_with_options(&kGumboDefaultOptions, text_.constData(),
                                           static_cast<size_t>(text_.size()))) {}
    ~GumboTree() { gumbo_destroy_output(&kGumboDefaultOptions, output_); }
    GumboTree(const GumboTree&) = delete;
    GumboTree& operator=(const GumboTree&) = delete;

    // The <html> element (always there: the parser supplies what the text leaves out).
    const GumboNode* root() const { return output_->root; }

private:
    QByteArray text_;
    GumboOutput* output_;
};

} // namespace pendrel::printout
