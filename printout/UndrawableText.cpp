#include "printout/UndrawableText.h"

#include <QMap>
#include <unicode/uscript.h>

namespace pendrel::printout {

namespace {

// Characters that show no glyph of their own: a font need not have them.
bool needsNoGlyph(char32_t c) {
    if (c >= 0xD800 && c <= 0xDFFF)
        return true; // half a character: the engine shows its own U+FFFD
    if ((c >= 0xFE00 && c <= 0xFE0F) || (c >= 0xE0100 && c <= 0xE01EF))
        return true; // variation selectors
    switch (QChar::category(c)) {
    case QChar::Other_Control:
    case QChar::Other_Format:
    case QChar::Separator_Space:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
        return true;
    default:
        return false;
    }
}

QString scriptName(char32_t c) {
    UErrorCode error = U_ZERO_ERROR;
    const UScriptCode script = uscript_getScript(static_cast<UChar32>(c), &error);
    const char* name = U_SUCCESS(error) ? uscript_getName(script) : nullptr;
    return name ? QString::fromLatin1(name) : QStringLiteral("Unknown");
}

// The elements whose text the page does not print.
bool isUnprintedElement(QStringView name) {
    return name.compare(u"style", Qt::CaseInsensitive) == 0 ||
           name.compare(u"script", Qt::CaseInsensitive) == 0 ||
           name.compare(u"title", Qt::CaseInsensitive) == 0;
}

class Marker {
public:
    Marker(const QString& html, const std::function<bool(char32_t)>& canDraw)
        : in_(html), canDraw_(canDraw) {
        out_.reserve(html.size());
    }

    MarkedText run() {
        while (at_ < in_.size()) {
            const QChar c = in_[at_];
            if (c == u'<')
                copyMarkup();
            else if (c == u'&' && at_ + 2 < in_.size() && in_[at_ + 1] == u'#')
                checkReference();
            else
                checkCharacter();
        }
        MarkedText marked{out_, {}};
        for (auto it = counts_.cbegin(); it != counts_.cend(); ++it)
            marked.notes << QString::number(it.value()) +
                                (it.value() == 1 ? QStringLiteral(" character in ")
                                                 : QStringLiteral(" characters in ")) +
                                it.key() + QStringLiteral(" script printed as ") +
                                QChar(kNoFontMark) + QLatin1String(kNoFontNoteEnd);
        return marked;
    }

private:
    // Copies [at_, end) unchanged.
    void copyTo(qsizetype end) {
        end = std::min(end, in_.size());
        out_ += QStringView(in_).mid(at_, end - at_);
        at_ = end;
    }

    void copyMarkup() {
        if (QStringView(in_).mid(at_, 4) == u"<!--") {
            const qsizetype end = in_.indexOf(QStringLiteral("-->"), at_ + 4);
            copyTo(end < 0 ? in_.size() : end + 3);
            return;
        }
        const qsizetype nameStart = at_ + 1;
        qsizetype nameEnd = nameStart;
        while (nameEnd < in_.size() && in_[nameEnd].isLetterOrNumber())
            ++nameEnd;
        const QStringView name = QStringView(in_).mid(nameStart, nameEnd - nameStart);
        // The tag, to its '>' outside quoted attribute values.
        qsizetype end = nameEnd;
        QChar quote;
        for (; end < in_.size(); ++end) {
            const QChar c = in_[end];
            if (!quote.isNull()) {
                if (c == quote)
                    quote = QChar();
            } else if (c == u'"' || c == u'\'') {
                quote = c;
            } else if (c == u'>') {
                break;
            }
        }
        const bool unprinted = isUnprintedElement(name);
        const QString closing = QStringLiteral("</") + name.toString();
        copyTo(end + 1);
        if (unprinted) {
            const qsizetype close = in_.indexOf(closing, at_, Qt::CaseInsensitive);
            copyTo(close < 0 ? in_.size() : close);
        }
    }

    void checkReference() {
        const qsizetype semicolon = in_.indexOf(u';', at_);
        const bool hex = in_[at_ + 2] == u'x' || in_[at_ + 2] == u'X';
        const qsizetype digits = at_ + (hex ? 3 : 2);
        bool ok = false;
        const uint value =
            semicolon < 0 || semicolon - digits > 8
                ? 0
                : QStringView(in_).mid(digits, semicolon - digits).toUInt(&ok, hex ? 16 : 10);
        if (!ok || value > 0x10FFFF) {
            copyTo(at_ + 1);
            return;
        }
        if (drawable(value)) {
            copyTo(semicolon + 1);
            return;
        }
        out_ += QChar(kNoFontMark);
        at_ = semicolon + 1;
    }

    void checkCharacter() {
        char32_t c = in_[at_].unicode();
        qsizetype length = 1;
        if (in_[at_].isHighSurrogate() && at_ + 1 < in_.size() && in_[at_ + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(in_[at_], in_[at_ + 1]);
            length = 2;
        }
        if (drawable(c)) {
            copyTo(at_ + length);
            return;
        }
        out_ += QChar(kNoFontMark);
        at_ += length;
    }

    // Counts a character that is not.
    bool drawable(char32_t c) {
        if (c < 0x80 || needsNoGlyph(c) || canDraw_(c))
            return true;
        ++counts_[scriptName(c)];
        return false;
    }

    const QString& in_;
    const std::function<bool(char32_t)>& canDraw_;
    QString out_;
    qsizetype at_ = 0;
    QMap<QString, qsizetype> counts_;
};

} // namespace

MarkedText markUndrawable(const QString& html, const std::function<bool(char32_t)>& canDraw) {
    return Marker(html, canDraw).run();
}

} // namespace pendrel::printout
