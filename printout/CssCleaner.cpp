#include "printout/CssCleaner.h"

#include <QSet>

namespace pendrel::printout {

namespace {

bool isHex(QChar c) {
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

bool isCssSpace(QChar c) {
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f';
}

bool isNameChar(char32_t c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '_' || c >= 0x80;
}

void appendCode(QString& out, char32_t code) {
    out += QString::fromUcs4(&code, 1);
}

QString hexEscape(char32_t code) {
    return QStringLiteral("\\%1 ").arg(static_cast<uint>(code), 0, 16).toUpper();
}

// Rewrites every escape as the browser reads it: a name character becomes itself
// (so "u\72l" reads "url" here too), anything else a hexadecimal escape followed by
// one space. Afterwards a backslash only ever starts such an escape, or a line
// continuation inside a string.
QString normalizeEscapes(const QString& css) {
    QString out;
    out.reserve(css.size());
    for (qsizetype i = 0; i < css.size(); ++i) {
        if (css[i] != u'\\') {
            out += css[i];
            continue;
        }
        if (i + 1 >= css.size())
            break; // a lone backslash at the end reads as nothing
        const QChar next = css[i + 1];
        if (next == u'\n' || next == u'\r' || next == u'\f') {
            out += css[i];
            out += next;
            ++i;
            continue;
        }
        char32_t code = 0;
        if (isHex(next)) {
            qsizetype j = i + 1;
            while (j < css.size() && j < i + 7 && isHex(css[j]))
                code = code * 16 + QStringView(css).mid(j++, 1).toUInt(nullptr, 16);
            if (j < css.size() && css[j] == u'\r' && j + 1 < css.size() && css[j + 1] == u'\n')
                j += 2;
            else if (j < css.size() && isCssSpace(css[j]))
                ++j;
            i = j - 1;
            if (code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
                code = 0xFFFD;
        } else if (next.isHighSurrogate() && i + 2 < css.size() && css[i + 2].isLowSurrogate()) {
            code = QChar::surrogateToUcs4(next, css[i + 2]);
            i += 2;
        } else {
            code = next.unicode();
            ++i;
        }
        if (isNameChar(code) && code != 0xFFFD)
            appendCode(out, code);
        else
            out += hexEscape(code);
    }
    return out;
}

// Functions that compute a value or select an element and reach nothing.
const QSet<QString>& harmlessFunctions() {
    static const QSet<QString> names{"rgb",
                                     "rgba",
                                     "hsl",
                                     "hsla",
                                     "hwb",
                                     "lab",
                                     "lch",
                                     "oklab",
                                     "oklch",
                                     "color",
                                     "calc",
                                     "min",
                                     "max",
                                     "clamp",
                                     "var",
                                     "env",
                                     "attr",
                                     "counter",
                                     "counters",
                                     "linear-gradient",
                                     "radial-gradient",
                                     "conic-gradient",
                                     "repeating-linear-gradient",
                                     "repeating-radial-gradient",
                                     "repeating-conic-gradient",
                                     "-webkit-linear-gradient",
                                     "-webkit-radial-gradient",
                                     "-webkit-repeating-linear-gradient",
                                     "-webkit-repeating-radial-gradient",
                                     "local",
                                     "format",
                                     "translate",
                                     "translatex",
                                     "translatey",
                                     "translatez",
                                     "translate3d",
                                     "rotate",
                                     "rotatex",
                                     "rotatey",
                                     "rotatez",
                                     "rotate3d",
                                     "scale",
                                     "scalex",
                                     "scaley",
                                     "scalez",
                                     "scale3d",
                                     "skew",
                                     "skewx",
                                     "skewy",
                                     "matrix",
                                     "matrix3d",
                                     "perspective",
                                     "rect",
                                     "inset",
                                     "circle",
                                     "ellipse",
                                     "polygon",
                                     "steps",
                                     "cubic-bezier",
                                     "not",
                                     "is",
                                     "where",
                                     "has",
                                     "nth-child",
                                     "nth-last-child",
                                     "nth-of-type",
                                     "nth-last-of-type",
                                     "lang",
                                     "dir",
                                     "minmax",
                                     "repeat",
                                     "fit-content",
                                     "blur",
                                     "brightness",
                                     "contrast",
                                     "drop-shadow",
                                     "grayscale",
                                     "hue-rotate",
                                     "invert",
                                     "opacity",
                                     "saturate",
                                     "sepia"};
    return names;
}

class Scanner {
public:
    Scanner(const QString& css, const PictureAddress& picture) : css_(css), picture_(picture) {}

    QString run() {
        out_.reserve(css_.size());
        while (i_ < css_.size())
            step();
        return out_;
    }

private:
    QChar at(qsizetype k) const { return k < css_.size() ? css_[k] : QChar(); }

    void step() {
        const QChar c = css_[i_];
        if (c == u'/' && at(i_ + 1) == u'*') {
            const qsizetype end = css_.indexOf(QLatin1String("*/"), i_ + 2);
            i_ = end < 0 ? css_.size() : end + 2;
            out_ += u' ';
        } else if (c == u'"' || c == u'\'') {
            out_ += copyString();
        } else if (c == u'@') {
            ++i_;
            const QString name = readName();
            if (name.compare(u"import", Qt::CaseInsensitive) == 0)
                skipRule();
            else
                out_ += u'@' + name;
        } else if (startsName(i_)) {
            const QString name = readName();
            if (at(i_) == u'(') {
                ++i_;
                function(name);
            } else {
                out_ += name;
            }
        } else if (QStringView(css_).mid(i_).startsWith(u"<!--")) {
            // The "<!--" that hides a style sheet from old browsers is ignored
            // where it stands; escaped, it would become a selector and cost the
            // first rule.
            out_ += u' ';
            i_ += 4;
        } else if (c == u'<') {
            out_ += hexEscape('<');
            ++i_;
        } else {
            out_ += c;
            ++i_;
        }
    }

    bool startsName(qsizetype k) const {
        const QChar c = at(k);
        return c == u'\\' || isNameChar(c.unicode());
    }

    // A name with its escapes as written (they are hexadecimal ones by now).
    QString readName() {
        const qsizetype start = i_;
        while (i_ < css_.size()) {
            if (css_[i_] == u'\\') {
                i_ += 2;
                while (i_ < css_.size() && isHex(css_[i_]))
                    ++i_;
                if (i_ < css_.size() && css_[i_] == u' ')
                    ++i_;
            } else if (isNameChar(css_[i_].unicode())) {
                ++i_;
            } else {
                break;
            }
        }
        return css_.mid(start, std::min(i_, css_.size()) - start);
    }

    // A quoted string, copied with "<" escaped; `value` receives its text.
    QString copyString(QString* value = nullptr) {
        const QChar quote = css_[i_++];
        QString copy(quote);
        while (i_ < css_.size()) {
            const QChar c = css_[i_];
            if (c == quote) {
                ++i_;
                return copy + quote;
            }
            if (c == u'\n' || c == u'\r' || c == u'\f')
                return copy + quote; // an unclosed string ends at the line
            if (c == u'\\' && i_ + 1 < css_.size()) {
                const qsizetype start = i_;
                i_ += 2;
                while (i_ < css_.size() && isHex(css_[i_]))
                    ++i_;
                if (i_ < css_.size() && css_[i_] == u' ')
                    ++i_;
                const QString escape = css_.mid(start, i_ - start);
                copy += escape;
                if (value)
                    *value += normalizeValue(escape);
                continue;
            }
            copy += c == u'<' ? hexEscape('<') : QString(c);
            if (value)
                *value += c;
            ++i_;
        }
        return copy + quote;
    }

    static QString normalizeValue(const QString& escape) {
        bool ok = false;
        const char32_t code = escape.mid(1).trimmed().toUInt(&ok, 16);
        return ok ? QString::fromUcs4(&code, 1) : QString();
    }

    // Skips to the end of the group that an open parenthesis started.
    void skipGroup() {
        int depth = 1;
        while (i_ < css_.size() && depth > 0) {
            const QChar c = css_[i_];
            if (c == u'"' || c == u'\'') {
                copyString();
                continue;
            }
            if (c == u'(')
                ++depth;
            else if (c == u')')
                --depth;
            ++i_;
        }
    }

    // Skips an at-rule up to its ";", or up to the end of the block it stands in.
    void skipRule() {
        int depth = 0;
        while (i_ < css_.size()) {
            const QChar c = css_[i_];
            if (c == u'"' || c == u'\'') {
                copyString();
                continue;
            }
            if (c == u'(' || c == u'{')
                ++depth;
            else if (c == u')' || c == u'}') {
                if (depth == 0)
                    return; // the block's own end stays
                if (--depth == 0 && c == u'}') {
                    ++i_;
                    return;
                }
            } else if (c == u';' && depth == 0) {
                ++i_;
                return;
            }
            ++i_;
        }
    }

    void function(const QString& name) {
        const QString lower = name.toLower();
        if (lower == u"url") {
            url();
        } else if (harmlessFunctions().contains(lower)) {
            out_ += name + u'(';
        } else {
            skipGroup();
            out_ += QStringLiteral("none");
        }
    }

    void url() {
        while (i_ < css_.size() && isCssSpace(css_[i_]))
            ++i_;
        QString value;
        if (at(i_) == u'"' || at(i_) == u'\'') {
            copyString(&value);
            skipGroup();
        } else {
            const qsizetype start = i_;
            skipGroup();
            QString raw = css_.mid(start, i_ - start);
            if (raw.endsWith(u')'))
                raw.chop(1);
            value = QString();
            for (qsizetype k = 0; k < raw.size(); ++k) {
                if (raw[k] == u'\\') {
                    qsizetype e = k + 1;
                    while (e < raw.size() && isHex(raw[e]))
                        ++e;
                    if (e < raw.size() && raw[e] == u' ')
                        ++e;
                    value += normalizeValue(raw.mid(k, e - k));
                    k = e - 1;
                } else {
                    value += raw[k];
                }
            }
        }
        value = value.trimmed();
        const bool carried = value.startsWith(QLatin1String("cid:"), Qt::CaseInsensitive) ||
                             value.startsWith(QLatin1String("data:image/"), Qt::CaseInsensitive);
        const std::optional<QString> address = carried ? picture_(value) : std::nullopt;
        if (address)
            out_ += QStringLiteral("url(\"%1\")").arg(*address);
        else
            out_ += QStringLiteral("none");
    }

    const QString& css_;
    const PictureAddress& picture_;
    QString out_;
    qsizetype i_ = 0;
};

} // namespace

QString cleanCss(const QString& css, const PictureAddress& picture) {
    const QString normalized = normalizeEscapes(css);
    return Scanner(normalized, picture).run();
}

} // namespace pendrel::printout
