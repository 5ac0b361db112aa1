#include "batch/choice/MessageChoice.h"

#include "outlook/FindText.h"

namespace pendrel::batch {

namespace {

QString globExpression(const QString& glob) {
    QString out;
    for (qsizetype i = 0; i < glob.size(); ++i) {
        const QChar c = glob[i];
        if (c == u'*' && glob.mid(i, 2) == QStringLiteral("**")) {
            const bool slashBefore = i > 0 && glob[i - 1] == u'/';
            const bool slashAfter = glob.mid(i + 2, 1) == QStringLiteral("/");
            if (slashBefore && out.endsWith(QStringLiteral("/"))) {
                // "a/**": a itself or anything below it.
                out.chop(1);
                out += QStringLiteral("(?:/.*)?");
            } else if (slashAfter) {
                // "**/b": b at any depth.
                out += QStringLiteral("(?:.*/)?");
                ++i;
            } else {
                out += QStringLiteral(".*");
            }
            ++i;
        } else if (c == u'*') {
            out += QStringLiteral("[^/]*");
        } else if (c == u'?') {
            out += QStringLiteral("[^/]");
        } else if (c == u'/') {
            out += c;
        } else {
            out += QRegularExpression::escape(QString(c));
        }
    }
    return out;
}

} // namespace

FolderPattern::FolderPattern(const QString& glob)
    : expression_(QRegularExpression::anchoredPattern(globExpression(glob)),
                  QRegularExpression::CaseInsensitiveOption) {}

bool FolderPattern::matches(const QString& folder) const {
    return expression_.match(folder).hasMatch();
}

std::optional<QString> leftOutByFolder(const MessageChoice& choice, const QString& folder,
                                       const QString& folderInStore) {
    if (choice.folders.isEmpty())
        return std::nullopt;
    for (const QString& glob : choice.folders) {
        const FolderPattern pattern(glob);
        if (pattern.matches(folder) || pattern.matches(folderInStore))
            return std::nullopt;
    }
    return QStringLiteral("filtered: in no folder --folder names");
}

std::optional<QString> leftOutByContent(const MessageChoice& choice,
                                        const mail::ItemContent& content,
                                        const printout::TimeZoneChoice& clock) {
    if (choice.since || choice.until) {
        const bool sent = content.sentOn.isValid();
        const QDateTime when = sent ? content.sentOn : content.receivedTime;
        if (!when.isValid())
            return QStringLiteral("filtered: no date to compare with --since or --until");
        const QDate day =
            printout::onChosenClock(when, sent ? content.sentOffset : std::nullopt, clock).date();
        if (choice.since && day < *choice.since)
            return QStringLiteral("filtered: before --since");
        if (choice.until && day > *choice.until)
            return QStringLiteral("filtered: after --until");
    }
    if (!choice.find.isEmpty() &&
        !outlook::holdsFindText(choice.find, {content.plainBody, content.senderName,
                                              content.senderEmailAddress, content.receivedTime}))
        return QStringLiteral("filtered: --find text not in it");
    return std::nullopt;
}

} // namespace pendrel::batch
