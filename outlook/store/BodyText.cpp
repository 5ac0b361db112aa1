#include "outlook/store/BodyText.h"

#include "mail/TextDecoding.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <optional>
#include <vector>

namespace pendrel::outlook {

namespace {

// Turns the "\n" line ends of derived text into "\r\n", drops blanks at the ends
// of lines, keeps at most one empty line in a row and trims the whole text.
QString finishText(QString text) {
    static const QRegularExpression trailingBlanks(QStringLiteral("[ \\t]+\\n"));
    static const QRegularExpression emptyLines(QStringLiteral("\\n{3,}"));
    text.replace(trailingBlanks, QStringLiteral("\n"));
    text.replace(emptyLines, QStringLiteral("\n\n"));
    text = text.trimmed();
    text.replace(u'\n', QStringLiteral("\r\n"));
    return text;
}

// ---------------------------------------------------------------- HTML

// The text of an entity ("amp", "#233", "#x20AC", "eacute"); nullopt for a name
// this reader does not know, which then stays as written.
std::optional<QString> entityText(QStringView name) {
    static const QHash<QString, QString> kNamed{
        {"amp", "&"},         {"lt", "<"},          {"gt", ">"},          {"quot", "\""},
        {"apos", "'"},        {"nbsp", " "},        {"copy", "\u00a9"},   {"reg", "\u00ae"},
        {"trade", "\u2122"},  {"hellip", "\u2026"}, {"mdash", "\u2014"},  {"ndash", "\u2013"},
        {"lsquo", "\u2018"},  {"rsquo", "\u2019"},  {"ldquo", "\u201c"},  {"rdquo", "\u201d"},
        {"sbquo", "\u201a"},  {"bdquo", "\u201e"},  {"laquo", "\u00ab"},  {"raquo", "\u00bb"},
        {"bull", "\u2022"},   {"middot", "\u00b7"}, {"euro", "\u20ac"},   {"pound", "\u00a3"},
        {"yen", "\u00a5"},    {"cent", "\u00a2"},   {"sect", "\u00a7"},   {"deg", "\u00b0"},
        {"plusmn", "\u00b1"}, {"times", "\u00d7"},  {"divide", "\u00f7"}, {"para", "\u00b6"},
        {"shy", ""},          {"iexcl", "\u00a1"},  {"iquest", "\u00bf"}, {"szlig", "\u00df"},
        {"aelig", "\u00e6"},  {"AElig", "\u00c6"},  {"oslash", "\u00f8"}, {"Oslash", "\u00d8"},
        {"eth", "\u00f0"},    {"ETH", "\u00d0"},    {"thorn", "\u00fe"},  {"THORN", "\u00de"},
        {"zwnj", ""},         {"zwj", ""},          {"ensp", " "},        {"emsp", " "},
        {"thinsp", " "}};
    if (name.startsWith(u'#')) {
        bool ok = false;
        const uint code = name.size() > 1 && (name[1] == u'x' || name[1] == u'X')
                              ? name.mid(2).toUInt(&ok, 16)
                              : name.mid(1).toUInt(&ok, 10);
        if (!ok || code == 0 || code > 0x10ffff)
            return std::nullopt;
        if (code == 0xa0)
            return QStringLiteral(" ");
        const char32_t c = code;
        return QString::fromUcs4(&c, 1);
    }
    const auto found = kNamed.constFind(name.toString());
    if (found != kNamed.constEnd())
        return *found;
    // Accented letters: "eacute", "Uuml", "ccedil" ...
    static const QHash<QString, QChar> kAccents{{"acute", QChar(0x301)}, {"grave", QChar(0x300)},
                                                {"circ", QChar(0x302)},  {"tilde", QChar(0x303)},
                                                {"uml", QChar(0x308)},   {"cedil", QChar(0x327)},
                                                {"ring", QChar(0x30a)}};
    if (name.size() > 1 && name[0].isLetter() && name[0].unicode() < 0x80) {
        const auto accent = kAccents.constFind(name.mid(1).toString());
        if (accent != kAccents.constEnd())
            return (QString(name[0]) + *accent).normalized(QString::NormalizationForm_C);
    }
    return std::nullopt;
}

class HtmlTextWriter {
public:
    void text(QStringView run) {
        for (const QChar c : run) {
            if (preformatted_ > 0) {
                if (c != u'\r')
                    out_ += c;
                continue;
            }
            if (c.isSpace() && c.unicode() != 0xa0) {
                pendingSpace_ = true;
                continue;
            }
            literal(c == QChar(0xa0) ? QChar(u' ') : c);
        }
    }
    // A character that blanks around it do not swallow.
    void literal(QChar c) {
        if (pendingSpace_ && !atLineStart() && !out_.endsWith(u'\t') && !out_.endsWith(u' '))
            out_ += u' ';
        pendingSpace_ = false;
        out_ += c;
    }
    void literal(const QString& s) {
        for (const QChar c : s)
            literal(c);
    }
    void lineBreak() {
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
        if (!atLineStart() && !out_.endsWith(u'\t'))
            out_ += u'\t';
        pendingSpace_ = false;
    }
    void enterPre() { ++preformatted_; }
    void leavePre() { preformatted_ = std::max(0, preformatted_ - 1); }
    QString result() const { return finishText(out_); }

private:
    bool atLineStart() const { return out_.isEmpty() || out_.endsWith(u'\n'); }
    QString out_;
    bool pendingSpace_ = false;
    int preformatted_ = 0;
};

bool isBlockElement(const QString& name) {
    static const QSet<QString> kBlocks{
        "p",      "div",    "h1",    "h2",      "h3",       "h4",      "h5",      "h6",
        "table",  "ul",     "ol",    "li",      "dl",       "dt",      "dd",      "blockquote",
        "tr",     "center", "hr",    "address", "form",     "section", "article", "header",
        "footer", "nav",    "aside", "caption", "fieldset", "tbody",   "thead",   "tfoot"};
    return kBlocks.contains(name);
}

bool isHiddenElement(const QString& name) {
    static const QSet<QString> kHidden{"script", "style",  "head",     "title",
                                       "xml",    "object", "noscript", "template"};
    return kHidden.contains(name);
}

// The end of the tag that starts at from ('<'), past quoted attribute values.
qsizetype tagEnd(const QString& html, qsizetype from) {
    QChar quote;
    for (qsizetype i = from + 1; i < html.size(); ++i) {
        const QChar c = html[i];
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == u'"' || c == u'\'') {
            quote = c;
        } else if (c == u'>') {
            return i;
        }
    }
    return html.size();
}

// ---------------------------------------------------------------- RTF

// Destinations whose text is never shown.
bool isHiddenDestination(const QByteArray& word) {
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
                flushBytes();
                closeGroup();
                break;
            case '\\':
                controlSymbolOrWord();
                break;
            case '\r':
            case '\n':
                break;
            default:
                byte(static_cast<unsigned char>(c));
                break;
            }
        }
        flushBytes();
        return finishText(out_);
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
        if (states_.size() <= 1)
            return;
        const State closing = states_.back();
        states_.pop_back();
        if (closing.tagStart) {
            if (!closing.hidden)
                htmlTag(tagText_);
            tagText_.clear();
        }
    }

    void byte(unsigned char b) {
        if (skipChars_ > 0) {
            --skipChars_;
            return;
        }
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

    // An HTML tag of an HTML original ends: line breaks where the HTML has them,
    // and the characters it escapes ("&amp;" inside a tag group).
    void htmlTag(const QString& tag) {
        static const QRegularExpression element(QStringLiteral("^<\\s*(/?)\\s*([A-Za-z0-9]+)"));
        const auto match = element.match(tag);
        if (!match.hasMatch()) {
            // Not a tag: an entity or text that the HTML escaped.
            if (tag.startsWith(u'&') && tag.endsWith(u';') && !state().htmlRtf && !state().hidden)
                out_ += entityText(QStringView(tag).mid(1, tag.size() - 2)).value_or(tag);
            return;
        }
        const QString name = match.captured(2).toLower();
        const bool closing = !match.captured(1).isEmpty();
        if (name == QLatin1String("br") || (closing && isBlockElement(name)) ||
            (!closing && (name == QLatin1String("p") || name == QLatin1String("div") ||
                          name == QLatin1String("tr") || name == QLatin1String("li")))) {
            if (!out_.isEmpty() && !out_.endsWith(u'\n'))
                out_ += u'\n';
            else if (name == QLatin1String("br"))
                out_ += u'\n';
        }
    }

    void controlSymbolOrWord() {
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
            if (param < 100000000)
                param = param * 10 + (rtf_[pos_] - '0');
            ++pos_;
        }
        if (negative)
            param = -param;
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

    void controlWord(const QByteArray& word, bool hasParam, long param) {
        const bool ignorable = ignorableNext_;
        ignorableNext_ = false;
        if (word == "htmltag") {
            flushBytes();
            state().htmlTag = true;
            state().tagStart = true;
            tagText_.clear();
            return;
        }
        if (ignorable || isHiddenDestination(word)) {
            flushBytes();
            state().hidden = true;
            return;
        }
        if (word == "htmlrtf") {
            flushBytes();
            state().htmlRtf = !hasParam || param != 0;
        } else if (word == "ansicpg") {
            flushBytes();
            codePage_ = static_cast<int>(param);
        } else if (word == "uc") {
            state().unicodeSkip = static_cast<int>(std::max(0L, param));
        } else if (word == "u") {
            // A UTF-16 unit, written signed; the characters after it stand in for
            // it in readers that do not know \u.
            const long code = param < 0 ? param + 65536 : param;
            if (code > 0 && code <= 0xffff)
                append(QString(QChar(static_cast<char16_t>(code))));
            skipChars_ = state().unicodeSkip;
        } else if (word == "bin") {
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
    QByteArray pending_;
    QByteArray pendingTag_;
    QString tagText_;
    int codePage_ = 1252;
    int skipChars_ = 0;
    bool ignorableNext_ = false;
};

} // namespace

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
    if (codePage >= 1250 && codePage <= 1258)
        return "windows-" + QByteArray::number(codePage);
    if (codePage >= 28591 && codePage <= 28606)
        return "iso-8859-" + QByteArray::number(codePage - 28590);
    return {};
}

QString htmlToText(const QString& html) {
    HtmlTextWriter out;
    qsizetype i = 0;
    const qsizetype n = html.size();
    while (i < n) {
        const QChar c = html[i];
        if (c == u'<') {
            if (QStringView(html).mid(i, 4) == QLatin1String("<!--")) {
                const qsizetype end = html.indexOf(QLatin1String("-->"), i + 4);
                i = end < 0 ? n : end + 3;
                continue;
            }
            qsizetype j = i + 1;
            const bool closing = j < n && html[j] == u'/';
            if (closing)
                ++j;
            const qsizetype nameStart = j;
            while (j < n && (html[j].isLetterOrNumber() || html[j] == u'!' || html[j] == u'?' ||
                             html[j] == u':'))
                ++j;
            if (j == nameStart) {
                out.text(QStringView(html).mid(i, 1));
                ++i;
                continue;
            }
            const QString name = html.mid(nameStart, j - nameStart).toLower();
            const qsizetype end = tagEnd(html, i);
            i = end + 1;
            if (!closing && isHiddenElement(name) &&
                !html.mid(nameStart, end - nameStart).endsWith(u'/')) {
                const qsizetype close =
                    html.indexOf(QLatin1String("</") + name, i, Qt::CaseInsensitive);
                if (close >= 0)
                    i = tagEnd(html, close) + 1;
                continue;
            }
            if (name == QLatin1String("br")) {
                out.lineBreak();
            } else if (name == QLatin1String("pre")) {
                out.blockBreak();
                closing ? out.leavePre() : out.enterPre();
            } else if (name == QLatin1String("td") || name == QLatin1String("th")) {
                if (!closing)
                    out.cellBreak();
            } else if (isBlockElement(name)) {
                out.blockBreak();
            }
            continue;
        }
        if (c == u'&') {
            const qsizetype semi = html.indexOf(u';', i + 1);
            if (semi > i + 1 && semi - i <= 12) {
                const auto decoded = entityText(QStringView(html).mid(i + 1, semi - i - 1));
                if (decoded) {
                    out.literal(*decoded);
                    i = semi + 1;
                    continue;
                }
            }
            out.literal(c);
            ++i;
            continue;
        }
        qsizetype j = i;
        while (j < n && html[j] != u'<' && html[j] != u'&')
            ++j;
        out.text(QStringView(html).mid(i, j - i));
        i = j;
    }
    return out.result();
}

QString rtfToText(const QByteArray& rtf) {
    return RtfReader(rtf).read();
}

} // namespace pendrel::outlook
