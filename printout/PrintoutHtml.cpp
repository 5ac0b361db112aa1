#include "printout/PrintoutHtml.h"

#include "mail/TextDecoding.h"
#include "platform/FontSet.h"
#include "printout/MailHtml.h"
#include "printout/UndrawableText.h"

#include <QLocale>

namespace pendrel::printout {

namespace {

using mail::AttachmentContent;

QString fromName(const QString& name, const QString& address) {
    const QString n = name.trimmed();
    const QString a = address.trimmed();
    if (a.isEmpty() || n.compare(a, Qt::CaseInsensitive) == 0)
        return n.isEmpty() ? a : n;
    if (n.isEmpty())
        return a;
    return QStringLiteral("%1 <%2>").arg(n, a);
}

// `text` cut to at most `length` characters, never between the two halves of one.
QString cutToLength(const QString& text, qsizetype length) {
    if (text.size() <= length)
        return text;
    if (length > 0 && text[length].isLowSurrogate())
        --length;
    return text.left(length);
}

// The page's title names the print job; no job title needs to be longer.
constexpr qsizetype kLongestTitle = 1000;

} // namespace

// A date in English whatever the machine's locale: the C locale's names are
// English and never change with LANG, LC_TIME or LC_ALL.
QString englishDate(const QDate& date) {
    return QLocale::c().toString(date, QStringLiteral("dddd, d MMMM yyyy"));
}

QString sentText(const QDateTime& when, TimeDetail detail) {
    return englishDate(when.date()) + u' ' +
           QLocale::c().toString(when.time(), detail == TimeDetail::Seconds
                                                  ? QStringLiteral("HH:mm:ss")
                                                  : QStringLiteral("HH:mm"));
}

// A time on the chosen clock, with the offset it is shown in.
QString zonedText(const QDateTime& when, std::optional<int> writtenOffset, TimeDetail detail,
                  const TimeZoneChoice& zone) {
    const QDateTime shown = onChosenClock(when, writtenOffset, zone);
    return sentText(shown, detail) + QStringLiteral(" (") + offsetName(shown.offsetFromUtc()) +
           u')';
}

QString sentLine(const mail::ItemContent& item, TimeDetail detail, const TimeZoneChoice& zone) {
    if (!item.sentOn.isValid())
        return item.sentAsWritten.trimmed();
    return zonedText(item.sentOn, item.sentOffset, detail, zone);
}

QList<HeaderLine> headerLines(const mail::ItemContent& item, TimeDetail detail,
                              const TimeZoneChoice& zone) {
    QList<HeaderLine> lines;
    if (item.kind.isEmpty()) {
        lines.append({QStringLiteral("From:"), fromName(item.senderName, item.senderEmailAddress)});
        if (const QString sent = sentLine(item, detail, zone); !sent.isEmpty())
            lines.append({QStringLiteral("Sent:"), sent});
        if (!item.to.trimmed().isEmpty())
            lines.append({QStringLiteral("To:"), item.to.trimmed()});
        if (!item.cc.trimmed().isEmpty())
            lines.append({QStringLiteral("Cc:"), item.cc.trimmed()});
        lines.append({QStringLiteral("Subject:"), item.subject});
        return lines;
    }
    // A contact, an appointment, a task ...: its own lines, times on the
    // chosen clock (a stored item keeps UTC, no offset of its own).
    for (const mail::ItemField& field : item.fields) {
        if (!field.time.isValid())
            lines.append({field.label, field.text});
        else if (field.dateOnly)
            lines.append({field.label, englishDate(field.time.toUTC().date())});
        else
            lines.append({field.label, zonedText(field.time, std::nullopt, detail, zone)});
    }
    return lines;
}

QString senderLine(const mail::ItemContent& item) {
    return fromName(item.senderName, item.senderEmailAddress);
}

platform::PageDocument printoutHtml(const mail::ItemContent& item, TimeDetail detail,
                                    PictureLimits limits, TextLimits textLimits,
                                    const TimeZoneChoice& zone) {
    PagePictures pictures(item.attachments, limits);
    QString body;
    QStringList notes;
    QList<platform::PageFile> partlyPrinted;
    const auto notePartlyPrinted = [&](qsizetype leftOut, qsizetype length,
                                       platform::PageFile whole) {
        if (leftOut == 0)
            return;
        notes << QStringLiteral("body printed in part: the first %1 of its %2 characters")
                     .arg(length - leftOut)
                     .arg(length);
        partlyPrinted << std::move(whole);
    };
    const QString html = mail::decodeHtml(item.htmlBody, item.htmlCharset);
    if (!html.trimmed().isEmpty()) {
        const CleanedMailHtml cleaned = cleanMail(html, pictures, textLimits);
        if (cleaned.road == MailHtmlRoad::TextTooCostly)
            notes << QStringLiteral("HTML body printed as text: its markup is built past what "
                                    "any mail holds");
        else if (cleaned.road == MailHtmlRoad::TextWouldBeLost)
            notes << QStringLiteral("HTML body printed as text: as markup, text of it would not "
                                    "show");
        else if (cleaned.road == MailHtmlRoad::TextTooLarge)
            notes << QStringLiteral("HTML body printed as text: it is longer than one printout "
                                    "lays out as markup");
        notePartlyPrinted(cleaned.textLeftOut, cleaned.textLength,
                          {QStringLiteral("message-body.html"), "text/html", item.htmlBody});
        body = QStringLiteral("<div class=\"pendrel-body\">") + cleaned.html +
               QStringLiteral("</div>");
    } else {
        QString text = item.plainBody;
        text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
        PrintedText printed = printedText(text, textLimits.textCharacters, TextKind::Plain);
        notePartlyPrinted(printed.leftOut, printed.total,
                          {QStringLiteral("message-body.txt"), "text/plain", text.toUtf8()});
        body = QStringLiteral("<div class=\"pendrel-plain\">") + printed.html +
               QStringLiteral("</div>");
    }

    QStringList attachmentNames;
    for (qsizetype i = 0; i < item.attachments.size(); ++i) {
        if (pictures.inlined().contains(i))
            continue;
        const AttachmentContent& attachment = item.attachments[i];
        QString name = attachment.fileName.trimmed();
        if (name.isEmpty() && attachment.embeddedItem)
            name = attachment.embeddedSubject.trimmed();
        if (!name.isEmpty())
            attachmentNames.append(name);
    }

    QString header;
    QString wholeHeader; // the lines printed in part, whole
    const auto line = [&](const QString& label, const QString& value) {
        const QString printed = cutToLength(value, textLimits.headerCharacters);
        QString shown = escapeHtml(printed);
        if (const qsizetype leftOut = value.size() - printed.size(); leftOut > 0) {
            shown += QStringLiteral(" <span class=\"pendrel-left-out\">[%1 more characters not "
                                    "printed]</span>")
                         .arg(leftOut);
            notes << QStringLiteral("%1 printed in part: the first %2 of its %3 characters")
                         .arg(label.chopped(1))
                         .arg(value.size() - leftOut)
                         .arg(value.size());
            wholeHeader += label + u' ' + value + u'\n';
        }
        header += QStringLiteral("<tr><th>%1</th><td>%2</td></tr>\n").arg(label, shown);
    };
    for (const HeaderLine& shown : headerLines(item, detail, zone))
        line(shown.label, shown.value);
    if (!attachmentNames.isEmpty()) {
        // Each name in an isolate of its own: a mark that turns the direction of
        // the text in one name ends with that name instead of turning the rest.
        QStringList isolated;
        for (const QString& name : std::as_const(attachmentNames))
            isolated << QStringLiteral("<bdi>") + escapeHtml(name) + QStringLiteral("</bdi>");
        header += QStringLiteral("<tr><th>Attachments:</th><td>%1</td></tr>\n")
                      .arg(isolated.join(QStringLiteral("; ")));
    }
    if (!pictures.omitted().isEmpty()) {
        line(QStringLiteral("Pictures not shown:"), pictures.omitted().join(QStringLiteral("; ")));
        notes << QStringLiteral("pictures not shown: ") +
                     pictures.omitted().join(QStringLiteral("; "));
    }

    const QString page =
        QStringLiteral(
            "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>%1</title>\n"
            "<style>\n"
            "body { margin: 0; font-family: %2; font-size: 10pt; color: #000; "
            "background: #fff; }\n"
            "table.pendrel-header { border-collapse: collapse; margin: 0 0 4pt 0; "
            "font-family: %2; font-size: 10pt; color: #000; }\n"
            "table.pendrel-header th { text-align: left; vertical-align: top; "
            "font-weight: bold; padding: 0 10pt 2pt 0; white-space: nowrap; }\n"
            "table.pendrel-header td { text-align: left; vertical-align: top; "
            "font-weight: normal; padding: 0 0 2pt 0; overflow-wrap: anywhere; }\n"
            "hr.pendrel-rule { border: 0; border-top: 1.5pt solid #000; margin: 0 0 10pt 0; "
            "}\n"
            ".pendrel-plain { font-family: %2; white-space: pre-wrap; word-wrap: break-word; "
            "overflow-wrap: anywhere; }\n"
            ".pendrel-body img { max-width: 100%; height: auto; }\n"
            // Word's "div.Section1 { page: Section1 }" would start the body on
            // a page of its own.
            ".pendrel-body, .pendrel-body * { page: auto !important; }\n"
            ".pendrel-left-out { font-style: italic; color: #444; }\n"
            ".pendrel-omitted-picture { display: inline-block; border: 1pt dashed #888; "
            "padding: 2pt 4pt; color: #444; }\n"
            "</style></head><body>\n"
            "<table class=\"pendrel-header\">\n%3</table>\n<hr class=\"pendrel-rule\">\n")
            .arg(escapeHtml(cutToLength(item.subject, kLongestTitle)), kFontStack, header) +
        body + QStringLiteral("\n</body></html>\n");
    if (!wholeHeader.isEmpty())
        partlyPrinted.prepend(
            {QStringLiteral("message-header.txt"), "text/plain", wholeHeader.toUtf8()});
    // Checked here, before the engine lays the page out: the engine would print
    // a character no font has as empty space and say nothing.
    const platform::FontCoverage& fonts = platform::FontCoverage::printed();
    MarkedText marked = markUndrawable(page, [&fonts](char32_t c) { return fonts.covers(c); });
    notes << marked.notes;
    return {std::move(marked.html), pictures.shown(), notes, partlyPrinted};
}

} // namespace pendrel::printout
