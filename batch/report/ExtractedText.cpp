#include "batch/report/ExtractedText.h"

#include "mail/TextDecoding.h"
#include "outlook/store/BodyText.h"
#include "printout/PrintoutHtml.h"

#include <QRegularExpression>

namespace pendrel::batch {

QString extractedText(const mail::ItemContent& item, const printout::TimeZoneChoice& zone) {
    QString text;
    for (const printout::HeaderLine& line :
         printout::headerLines(item, printout::TimeDetail::Seconds, zone))
        text += line.label + u' ' + line.value + u'\n';
    QStringList names;
    for (const mail::AttachmentContent& attachment : item.attachments) {
        const QString name = attachment.fileName.trimmed().isEmpty()
                                 ? attachment.embeddedSubject.trimmed()
                                 : attachment.fileName.trimmed();
        if (!name.isEmpty())
            names << name;
    }
    if (!names.isEmpty())
        text += QStringLiteral("Attachments: ") + names.join(QStringLiteral("; ")) + u'\n';
    text += u'\n';
    const QString html = mail::decodeHtml(item.htmlBody, item.htmlCharset);
    text += html.trimmed().isEmpty() ? item.plainBody : outlook::htmlToText(html);
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\r|\n"));
    text.replace(lineBreak, QStringLiteral("\r\n"));
    if (!text.endsWith(QStringLiteral("\r\n")))
        text += QStringLiteral("\r\n");
    return text;
}

QByteArray extractedTextFile(const QString& text) {
    return QByteArray("\xEF\xBB\xBF") + text.toUtf8();
}

} // namespace pendrel::batch
