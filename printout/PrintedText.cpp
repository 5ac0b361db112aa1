#include "printout/PrintedText.h"

#include "printout/MailHtml.h"

#include <algorithm>

namespace pendrel::printout {

namespace {

// True when `at` falls inside a character reference ("&amp;", "&#233;").
bool insideReference(const QString& text, qsizetype at) {
    const qsizetype from = std::max<qsizetype>(0, at - 40);
    const qsizetype amp = QStringView(text).mid(from, at - from).lastIndexOf(u'&');
    if (amp < 0)
        return false;
    for (qsizetype k = from + amp + 1; k < at; ++k)
        if (!text[k].isLetterOrNumber() && text[k] != u'#')
            return false;
    return true;
}

bool canBreakAt(const QString& text, qsizetype at, TextKind kind) {
    return !text[at].isLowSurrogate() && (kind == TextKind::Plain || !insideReference(text, at));
}

} // namespace

PrintedText printedText(const QString& text, qsizetype limit, TextKind kind) {
    constexpr qsizetype kLongestLine = 2000;
    constexpr int kLinesPerBlock = 100;
    PrintedText printed;
    printed.total = text.size();
    qsizetype end = std::min(text.size(), std::max<qsizetype>(0, limit));
    while (end > 0 && end < text.size() && !canBreakAt(text, end, kind))
        --end;
    printed.leftOut = text.size() - end;

    QString& out = printed.html;
    out.reserve(end + end / kLongestLine * 11 + 200);
    out += QStringLiteral("<div style=\"white-space: pre-wrap\"><div>");
    // Plain text is escaped a block at a time, as the block ends.
    QString block;
    const auto endBlock = [&](const QString& after) {
        out += kind == TextKind::Plain ? escapeHtml(block) : block;
        out += after;
        block.clear();
    };
    qsizetype line = 0;
    int lines = 0;
    for (qsizetype i = 0; i < end; ++i) {
        const QChar c = text[i];
        if (line >= kLongestLine && canBreakAt(text, i, kind)) {
            endBlock(QStringLiteral("</div><div>"));
            line = 0;
        }
        if (c == u'\n' && ++lines == kLinesPerBlock) {
            // The block's end breaks the line; a line feed before it would add an
            // empty one.
            endBlock(QStringLiteral("</div><div>"));
            lines = 0;
            line = 0;
            continue;
        }
        block += c;
        line = c == u'\n' ? 0 : line + 1;
    }
    endBlock(QStringLiteral("</div></div>"));
    if (printed.leftOut > 0)
        out += QStringLiteral("<p class=\"pendrel-left-out\">[The rest of this message is not "
                              "printed: %1 more characters, past the %2 that one printout "
                              "holds.]</p>")
                   .arg(printed.leftOut)
                   .arg(end);
    return printed;
}

} // namespace pendrel::printout
