#include "outlook/store/HeaderDate.h"

#include <QRegularExpression>
#include <QStringList>

namespace pendrel::outlook {

QDateTime headerDate(const QString& headers) {
    QString text = headers;
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    // The headers end at the first empty line; a body after them is not read.
    if (const qsizetype end = text.indexOf(QStringLiteral("\n\n")); end >= 0)
        text.truncate(end);
    // A header folded over several lines is one line.
    static const QRegularExpression fold(QStringLiteral("\n[ \t]+"));
    text.replace(fold, QStringLiteral(" "));
    static const QRegularExpression dateLine(QStringLiteral("^date[ \t]*:(.*)$"),
                                             QRegularExpression::CaseInsensitiveOption |
                                                 QRegularExpression::MultilineOption);
    const QRegularExpressionMatch match = dateLine.match(text);
    if (!match.hasMatch())
        return {};
    QString value = match.captured(1);
    // Comments, such as the zone's name in "-0700 (PDT)", say nothing the offset
    // does not.
    static const QRegularExpression comment(QStringLiteral("\\([^()]*\\)"));
    value.remove(comment);
    value = value.simplified();
    // "GMT" and "UT" are the zero offset in the old form of the header.
    static const QRegularExpression namedZero(QStringLiteral(" (GMT|UTC?)$"),
                                              QRegularExpression::CaseInsensitiveOption);
    value.replace(namedZero, QStringLiteral(" +0000"));
    return QDateTime::fromString(value, Qt::RFC2822Date);
}

} // namespace pendrel::outlook
