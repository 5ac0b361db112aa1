/*
 * Turns message bodies in HTML or RTF into plain text with CRLF line ends. HTML is parsed and
 * walked by TreeTextWriter, which feeds text and line, block and cell breaks to HtmlTextWriter;
 * that writer collapses blanks outside preformatted content, and finishText tidies the result.
 * RtfReader scans RTF once with a stack of group states and decodes byte runs by the document's
 * code page through charsetForCodePage. When the document carries an HTML original, the reader
 * rebuilds that HTML from its tag groups, and the result goes through htmlToText instead.
 */
#include "outlook/store/BodyText.h"

#include "mail/HtmlParse.h"
#include "mail/TextDecoding.h"

#include <QRegularExpression>
#include <QSet>
#include <vector>

namespace pendrel::outlook {

namespace {

// Turns the "\n" line ends of derived text into "\r\n", drops blanks at the ends
// of lines, keeps at most one empty line in a row and trims the whole text.
QString finishText(QString text) {
    // Blanks are stripped before empty lines are counted, so a line of spaces counts as empty: "a
    // \n \n\n\nb " becomes "a\n\n\n\nb ", then "a\n\nb ", then "a\n\nb" after trimming, and
    // finally "a\r\n\r\nb".
    static const QRegularExpression trailingBlanks(QStringLiteral("[ \\t]+\\n"));
    static const QRegularExpression emptyLines(QStringLiteral("\\n{3,}"));
    text.replace(trailingBlanks, QStringLiteral("\n"));
    text.replace(emptyLines, QStringLiteral("\n\n"));
    text = text.trimmed();
    // Done last, so the patterns above only ever see \n.
    text.replace(u'\n', QStringLiteral("\r\n"));
    return text;
}

// ---------------------------------------------------------------- HTML

class HtmlTextWriter {
public:
    void text(QStringView run) {
        for (const QChar c : run) {
            // Inside pre, every character but CR is kept as written, so a CRLF pair becomes \n
            // here and CRLF again in finishText.
            if (preformatted_ > 0) {
                if (c != u'\r')
                    out_ += c;
                continue;
            }
            // Other whitespace only marks a pending blank; a no-break space (U+00A0) is written as
            // an ordinary space, which collapsing never removes.
            if (c.isSpace() && c.unicode() != 0xa0) {
                pendingSpace_ = true;
                continue;
            }
            literal(c == QChar(0xa0) ? QChar(u' ') : c);
        }
    }
    // A character that blanks around it do not swallow.
    void literal(QChar c) {
        // A pending blank is written once, and never at a line start or after a tab or space: text
        // "a \n  b" comes out as "a b".
        if (pendingSpace_ && !atLineStart() && !out_.endsWith(u'\t') && !out_.endsWith(u' '))
            out_ += u' ';
        pendingSpace_ = false;
        out_ += c;
    }
    void lineBreak() {
        // A forced break drops any pending blank, so blanks before a <br> vanish.
        out_ += u'\n';
        pendingSpace_ = false;
    }
    // Starts a new line unless one has just begun.
    void blockBreak() {
        if (!atLineStart())
            lineBreak();
        pendingSpace_ = false;
    }
    void cellBreak() {
        // Cells are split by one tab, with none before the first cell of a line: <tr><td>a<td>b
        // gives "a\tb".
        if (!atLineStart() && !out_.endsWith(u'\t'))
            out_ += u'\t';
        pendingSpace_ = false;
    }
    void enterPre() { ++preformatted_; }
    // Clamped so that an extra leave never makes the count negative; nested pre elements need as
    // many leaves as enters.
    void leavePre() { preformatted_ = std::max(0, preformatted_ - 1); }
    QString result() const { return finishText(out_); }

private:
    bool atLineStart() const { return out_.isEmpty() || out_.endsWith(u'\n'); }
    QString out_;
    bool pendingSpace_ = false;
    // Depth of the open preformatted elements; above zero, text is copied as written.
    int preformatted_ = 0;
};

// Elements that stand on lines of their own.
bool isBlock(GumboTag tag) {
    switch (tag) {
    case GUMBO_TAG_P:
    case GUMBO_TAG_DIV:
    case GUMBO_TAG_H1:
    case GUMBO_TAG_H2:
    case GUMBO_TAG_H3:
    case GUMBO_TAG_H4:
    case GUMBO_TAG_H5:
    case GUMBO_TAG_H6:
    case GUMBO_TAG_TABLE:
    case GUMBO_TAG_UL:
    case GUMBO_TAG_OL:
    case GUMBO_TAG_LI:
    case GUMBO_TAG_DL:
    case GUMBO_TAG_DT:
    case GUMBO_TAG_DD:
    case GUMBO_TAG_BLOCKQUOTE:
    case GUMBO_TAG_TR:
    case GUMBO_TAG_CENTER:
    case GUMBO_TAG_HR:
    case GUMBO_TAG_ADDRESS:
    case GUMBO_TAG_FORM:
    case GUMBO_TAG_SECTION:
    case GUMBO_TAG_ARTICLE:
    case GUMBO_TAG_HEADER:
    case GUMBO_TAG_FOOTER:
    case GUMBO_TAG_NAV:
    case GUMBO_TAG_ASIDE:
    case GUMBO_TAG_CAPTION:
    case GUMBO_TAG_FIELDSET:
    case GUMBO_TAG_TBODY:
    case GUMBO_TAG_THEAD:
    case GUMBO_TAG_TFOOT:
    case GUMBO_TAG_MAIN:
    case GUMBO_TAG_FIGURE:
    case GUMBO_TAG_FIGCAPTION:
    case GUMBO_TAG_DETAILS:
    case GUMBO_TAG_SUMMARY:
        return true;
    default:
        return false;
    }
}

// Writes the text of a parsed document: what mail::contentOf() lets a reader see,
// laid out by its elements.
class TreeTextWriter {
public:
    explicit TreeTextWriter(HtmlTextWriter& out) : out_(out) {}

    void write(const GumboNode* root) {
        mail::walkHtmlTree(
            root, [this](const GumboNode* node) { return enter(node); },
            [this](const GumboNode* node) { leave(node->v.element); });
    }

private:
    // Writes what comes before the node's content; true when its content follows.
    bool enter(const GumboNode* node) {
        // A node with text of its own is written and has nothing below it to enter.
        if (const char* text = mail::nodeText(node)) {
            out_.text(QString::fromUtf8(text));
            return false;
        }
        if (node->type != GUMBO_NODE_ELEMENT) // comments, templates
            return false;
        const GumboElement& element = node->v.element;
        switch (mail::contentOf(element)) {
        case mail::ElementContent::Hidden:
            return false;
        // Content made preformatted by its styling is treated like <pre>; this case returns before
        // the tag tests, so a <pre> of that kind enters pre mode only once.
        case mail::ElementContent::Preformatted:
            out_.blockBreak();
            out_.enterPre();
            return true;
        case mail::ElementContent::Shown:
            break;
        }
        if (element.tag == GUMBO_TAG_BR) {
            out_.lineBreak();
        } else if (element.tag == GUMBO_TAG_PRE) {
            out_.blockBreak();
            out_.enterPre();
        } else if (element.tag == GUMBO_TAG_TD || element.tag == GUMBO_TAG_TH) {
            // TD and TH are not blocks, so the cells of one row share a line.
            out_.cellBreak();
        } else if (isBlock(element.tag)) {
            out_.blockBreak();
        }
        return true;
    }

    void leave(const GumboElement& element) {
        // The same two tests as in enter, joined by OR, so a preformatted <pre> still leaves pre
        // mode only once.
        if (element.tag == GUMBO_TAG_PRE ||
            mail::contentOf(element) == mail::ElementContent::Preformatted) {
            out_.blockBreak();
            out_.leavePre();
        } else if (isBlock(element.tag)) {
            out_.blockBreak();
        }
    }

    HtmlTextWriter& out_;
};

// ---------------------------------------------------------------- RTF

// Destinations whose text is never shown.
bool isHiddenDestination(const QByteArray& word) {
    // A group that opens with one of these words is hidden, and every group nested in it inherits
    // that through the state copy made at '{'.
    static const QSet<QByteArray> kHidden{
        "fonttbl",       "colortbl",     "stylesheet", "info",
        "pict",          "object",       "header",     "headerl",
        "headerr",       "headerf",      "footer",     "footerl",
        "footerr",       "footerf",      "listtable",  "listoverridetable",
        "rsidtbl",       "generator",    "themedata",  "colorschememapping",
        "datastore",     "latentstyles", "xmlnstbl",   "fldinst",
        "filetbl",       "revtbl",       "pgdsctbl",   "mmathPr",
        "nonshppict",    "shppict",      "footnote",   "annotation",
        "atnid",         "atnauthor",    "bkmkstart",  "bkmkend",
        "wgrffmtfilter", "pnseclvl",     "xe",         "tc"};
    return kHidden.contains(word);
}

class RtfReader {
public:
    explicit RtfReader(const QByteArray& rtf) : rtf_(rtf) {}

    QString read() {
        states_.push_back(State{});
        while (pos_ < rtf_.size()) {
            const char c = rtf_[pos_++];
            switch (c) {
            case '{':
                flushBytes();
                states_.push_back(states_.back());
                states_.back().tagStart = false;
                break;
            case '}':
                // Pending bytes are decoded and appended before the group closes, so text keeps
                // its order against the tag text added at the close.
                flushBytes();
                closeGroup();
                break;
            case '\\':
                controlSymbolOrWord();
                break;
            // Line ends in the source are not text; only \par and the like make breaks.
            case '\r':
            case '\n':
                break;
            default:
                byte(static_cast<unsigned char>(c));
                break;
            }
        }
        flushBytes();
        // An HTML original is read as HTML, as its own body would be.
        return fromHtml_ ? htmlToText(out_) : finishText(out_);
    }

private:
    struct State {
        bool hidden = false;   // text of this group is not shown
        bool htmlTag = false;  // inside an HTML tag of an HTML original
        bool tagStart = false; // the group that holds that tag
        bool htmlRtf = false;  // RTF-only text beside an HTML original
        int unicodeSkip = 1;   // characters that stand in for a \u character
    };

    State& state() { return states_.back(); }
    bool showing() const { return !states_.back().hidden && !states_.back().htmlRtf; }

    void closeGroup() {
        // The outermost state is never popped, so a stray '}' is ignored.
        if (states_.size() <= 1)
            return;
        const State closing = states_.back();
        states_.pop_back();
        if (closing.tagStart) {
            // The markup of an HTML original, whether or not RTF-only text is
            // being skipped around it.
            if (!closing.hidden)
                out_ += tagText_;
            // Cleared even when hidden, so no tag text carries over into the next tag group.
            tagText_.clear();
        }
    }

    void byte(unsigned char b) {
        if (skipChars_ > 0) {
            --skipChars_;
            return;
        }
        // Tag bytes are taken before the showing() test, so an HTML tag is kept inside text marked
        // \htmlrtf.
        if (state().htmlTag && !state().hidden) {
            pendingTag_.append(static_cast<char>(b));
            return;
        }
        if (showing())
            pending_.append(static_cast<char>(b));
    }

    void append(const QString& text) {
        flushBytes();
        if (state().htmlTag && !state().hidden) {
            tagText_ += text;
            return;
        }
        if (showing())
            out_ += text;
    }

    void flushBytes() {
        // An unmapped code page falls back to windows-1252. Every code-page change flushes first,
        // so bytes are decoded under the page in force when they were read.
        const QByteArray charset = charsetForCodePage(codePage_);
        if (!pending_.isEmpty()) {
            out_ += mail::decodeMailText(pending_,
                                         charset.isEmpty() ? QByteArray("windows-1252") : charset);
            pending_.clear();
        }
        if (!pendingTag_.isEmpty()) {
            tagText_ +=
                mail::decodeMailText(pendingTag_, charset.isEmpty() ? "windows-1252" : charset);
            pendingTag_.clear();
        }
    }

    void controlSymbolOrWord() {
        // A backslash at the very end of the input is dropped.
        if (pos_ >= rtf_.size())
            return;
        const char c = rtf_[pos_];
        if (!isAsciiLetter(c)) {
            ++pos_;
            controlSymbol(c);
            return;
        }
        const qsizetype start = pos_;
        while (pos_ < rtf_.size() && isAsciiLetter(rtf_[pos_]))
            ++pos_;
        const QByteArray word = rtf_.mid(start, pos_ - start);
        bool hasParam = false;
        long param = 0;
        bool negative = false;
        if (pos_ < rtf_.size() && rtf_[pos_] == '-') {
            negative = true;
            ++pos_;
        }
        while (pos_ < rtf_.size() && rtf_[pos_] >= '0' && rtf_[pos_] <= '9') {
            hasParam = true;
            // Digits past the cap are still consumed but no longer added, so long cannot overflow:
            // \bin9999999999 yields 999999999.
            if (param < 100000000)
                param = param * 10 + (rtf_[pos_] - '0');
            ++pos_;
        }
        if (negative)
            param = -param;
        // One space after a control word only ends the word and is not text.
        if (pos_ < rtf_.size() && rtf_[pos_] == ' ')
            ++pos_;
        controlWord(word, hasParam, param);
    }

    static bool isAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

    void controlSymbol(char c) {
        switch (c) {
        case '\\':
        case '{':
        case '}':
            byte(static_cast<unsigned char>(c));
            break;
        case '\'': {
            // Two hexadecimal digits; a document cut short in them ends here.
            bool ok = false;
            // For \'e9 the value is 0xe9, passed on as one byte to be decoded with the other
            // pending bytes.
            const int value = rtf_.mid(pos_, 2).toInt(&ok, 16);
            const bool complete = pos_ + 2 <= rtf_.size();
            pos_ = std::min<qsizetype>(rtf_.size(), pos_ + 2);
            if (ok && complete)
                byte(static_cast<unsigned char>(value));
            break;
        }
        case '*':
            // An optional destination: shown only when it is an HTML tag that the
            // document carries (handled by \htmltag itself).
            ignorableNext_ = true;
            // Returning here skips the clear below, so the next control word sees the flag; every
            // other symbol clears it.
            return;
        case '~':
            append(QStringLiteral(" "));
            break;
        case '_':
            append(QStringLiteral("-"));
            break;
        case '\r':
        case '\n':
            append(QStringLiteral("\n"));
            break;
        default:
            break;
        }
        ignorableNext_ = false;
    }

    // Words not tested below have no effect beyond clearing the pending \* flag.
    void controlWord(const QByteArray& word, bool hasParam, long param) {
        const bool ignorable = ignorableNext_;
        ignorableNext_ = false;
        // Tested before the ignorable check, so \*\htmltag becomes tag text instead of hiding its
        // group.
        if (word == "htmltag") {
            flushBytes();
            fromHtml_ = true;
            state().htmlTag = true;
            state().tagStart = true;
            tagText_.clear();
            return;
        }
        if (ignorable || isHiddenDestination(word)) {
            flushBytes();
            // Hidden covers the rest of the current group, not just the destination word.
            state().hidden = true;
            return;
        }
        if (word == "fromhtml") {
            // \fromhtml and \fromhtml1 set it; \fromhtml0 clears it.
            fromHtml_ = !hasParam || param != 0;
        } else if (word == "htmlrtf") {
            flushBytes();
            state().htmlRtf = !hasParam || param != 0;
        } else if (word == "ansicpg") {
            flushBytes();
            codePage_ = static_cast<int>(param);
        } else if (word == "uc") {
            // A negative count is taken as zero.
            state().unicodeSkip = static_cast<int>(std::max(0L, param));
        } else if (word == "u") {
            // A UTF-16 unit, written signed; the characters after it stand in for
            // it in readers that do not know \u.
            const long code = param < 0 ? param + 65536 : param;
            if (code > 0 && code <= 0xffff)
                append(QString(QChar(static_cast<char16_t>(code))));
            skipChars_ = state().unicodeSkip;
        } else if (word == "bin") {
            // Skips param bytes of binary data, stopping at the end of the input; a negative or
            // missing parameter skips nothing.
            pos_ = std::min<qsizetype>(rtf_.size(), pos_ + std::max(0L, param));
        } else if (word == "par" || word == "line" || word == "sect" || word == "page" ||
                   word == "row") {
            append(QStringLiteral("\n"));
        } else if (word == "tab" || word == "cell") {
            append(QStringLiteral("\t"));
        } else if (word == "emdash") {
            append(QStringLiteral("\u2014"));
        } else if (word == "endash") {
            append(QStringLiteral("\u2013"));
        } else if (word == "bullet") {
            append(QStringLiteral("\u2022"));
        } else if (word == "lquote") {
            append(QStringLiteral("\u2018"));
        } else if (word == "rquote") {
            append(QStringLiteral("\u2019"));
        } else if (word == "ldblquote") {
            append(QStringLiteral("\u201c"));
        } else if (word == "rdblquote") {
            append(QStringLiteral("\u201d"));
        }
    }

    const QByteArray& rtf_;
    qsizetype pos_ = 0;
    std::vector<State> states_;
    QString out_;
    // Raw bytes of shown text waiting to be decoded; pendingTag_ does the same for tag text.
    QByteArray pending_;
    QByteArray pendingTag_;
    // Decoded text of the tag group now open, added to out_ when that group closes.
    QString tagText_;
    int codePage_ = 1252;
    int skipChars_ = 0;
    bool ignorableNext_ = false;
    bool fromHtml_ = false; // the document carries an HTML original: out_ is its HTML
};

} // namespace

// Maps a Windows code page number to the charset name used for decoding.
QByteArray charsetForCodePage(int codePage) {
    switch (codePage) {
    case 65001:
        return "utf-8";
    case 1200:
        return "utf-16le";
    case 1201:
        return "utf-16be";
    case 20127:
        return "us-ascii";
    case 932:
        return "shift_jis";
    case 936:
        return "gbk";
    case 949:
        return "euc-kr";
    case 950:
        return "big5";
    case 874:
        return "windows-874";
    case 20866:
        return "koi8-r";
    case 21866:
        return "koi8-u";
    case 50220:
    case 50221:
    case 50222:
        return "iso-2022-jp";
    case 51932:
        return "euc-jp";
    case 51949:
        return "euc-kr";
    case 54936:
        return "gb18030";
    case 52936:
        return "hz-gb-2312";
    default:
        break;
    }
    // 1250 to 1258 give windows-1250 to windows-1258, and 28591 to 28606 give iso-8859-1 to
    // iso-8859-16; 28605, for example, gives iso-8859-15.
    if (codePage >= 1250 && codePage <= 1258)
        return "windows-" + QByteArray::number(codePage);
    if (codePage >= 28591 && codePage <= 28606)
        return "iso-8859-" + QByteArray::number(codePage - 28590);
    // Empty for any other page; flushBytes then uses windows-1252.
    return {};
}

QString htmlToText(const QString& html) {
    HtmlTextWriter out;
    const auto asText = [&] {
        // Read as the printout shows such a message: its text without the tags,
        // character references resolved, blanks as written.
        const mail::HtmlTree tree(mail::textWithoutTags(html));
        // The whole document is read as preformatted, so blanks and line ends stay as written.
        out.enterPre();
        TreeTextWriter(out).write(tree.root());
        return out.result();
    };
    // A document too costly to parse skips the tree comparison and goes straight to the tagless
    // reading.
    if (mail::tooCostlyToParse(html))
        return asText();
    const mail::HtmlTree tree(html);
    // The printout shows as text a message whose HTML it would lose inside SVG or
    // MathML; so does Find.
    if (mail::shownText(tree.root(), mail::TextReader::ThisProgram) !=
        mail::shownText(tree.root(), mail::TextReader::Message))
        return asText();
    // The writer is still empty here, since asText runs only on the paths that return early.
    TreeTextWriter(out).write(tree.root());
    return out.result();
}

QString rtfToText(const QByteArray& rtf) {
    // One reader per call; it holds only a reference to rtf, which outlives read().
    return RtfReader(rtf).read();
}

} // namespace pendrel::outlook
