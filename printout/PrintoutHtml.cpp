#include "printout/PrintoutHtml.h"

#include "platform/LegacyText.h"

#include <QHash>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QUrl>
#include <optional>

namespace pendrel::printout {

namespace {

using outlook::AttachmentContent;

bool isSpace(QChar c) {
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f';
}

bool isAsciiLetter(QChar c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

// One attribute as written: its value raw (entities not decoded) and its quote.
struct Attribute {
    QString name;
    QString raw;
    QChar quote;
    bool hasValue = false;
};

struct Tag {
    QString name; // lower case
    bool end = false;
    bool selfClosing = false;
    QList<Attribute> attributes;
    qsizetype next = 0; // just after the closing ">"
};

// Reads the tag that starts at html[at] == '<' the way a browser tokenizes it.
// Nothing when "<" starts no tag (it is text then); a tag with next == -1 when the
// text ends inside it (a browser drops such a tag).
std::optional<Tag> readTag(const QString& html, qsizetype at) {
    const qsizetype n = html.size();
    qsizetype i = at + 1;
    Tag tag;
    if (i < n && html[i] == u'/') {
        tag.end = true;
        ++i;
    }
    if (i >= n || !isAsciiLetter(html[i]))
        return std::nullopt;
    const qsizetype nameStart = i;
    while (i < n && !isSpace(html[i]) && html[i] != u'/' && html[i] != u'>')
        ++i;
    tag.name = html.mid(nameStart, i - nameStart).toLower();
    for (;;) {
        while (i < n && (isSpace(html[i]) || html[i] == u'/')) {
            tag.selfClosing = html[i] == u'/' && i + 1 < n && html[i + 1] == u'>';
            ++i;
        }
        if (i >= n) {
            tag.next = -1;
            return tag;
        }
        if (html[i] == u'>') {
            tag.next = i + 1;
            return tag;
        }
        Attribute attribute;
        const qsizetype start = i++; // a first "=" belongs to the name
        while (i < n && !isSpace(html[i]) && html[i] != u'/' && html[i] != u'>' && html[i] != u'=')
            ++i;
        attribute.name = html.mid(start, i - start);
        while (i < n && isSpace(html[i]))
            ++i;
        if (i < n && html[i] == u'=') {
            ++i;
            while (i < n && isSpace(html[i]))
                ++i;
            attribute.hasValue = true;
            if (i < n && (html[i] == u'"' || html[i] == u'\'')) {
                attribute.quote = html[i];
                const qsizetype close = html.indexOf(attribute.quote, i + 1);
                if (close < 0) {
                    tag.next = -1;
                    return tag;
                }
                attribute.raw = html.mid(i + 1, close - i - 1);
                i = close + 1;
            } else {
                const qsizetype valueStart = i;
                while (i < n && !isSpace(html[i]) && html[i] != u'>')
                    ++i;
                attribute.raw = html.mid(valueStart, i - valueStart);
            }
        }
        tag.attributes.append(attribute);
    }
}

// Where the element's content ends: just after its end tag, or the end of the text
// when it has none.
qsizetype afterEndTag(const QString& html, const QString& name, qsizetype from) {
    const QString opening = QStringLiteral("</") + name;
    for (qsizetype at = html.indexOf(opening, from, Qt::CaseInsensitive); at >= 0;
         at = html.indexOf(opening, at + 1, Qt::CaseInsensitive)) {
        const qsizetype after = at + opening.size();
        if (after < html.size() && !isSpace(html[after]) && html[after] != u'/' &&
            html[after] != u'>')
            continue; // "</scripts" is not "</script"
        const qsizetype close = html.indexOf(u'>', after);
        return close < 0 ? html.size() : close + 1;
    }
    return html.size();
}

// Where a comment that starts at html[at] ("<!--") ends, as a browser reads it.
qsizetype afterComment(const QString& html, qsizetype at) {
    const QStringView rest = QStringView(html).mid(at);
    if (rest.startsWith(u"<!-->"))
        return at + 5;
    if (rest.startsWith(u"<!--->"))
        return at + 6;
    qsizetype end = html.indexOf(QLatin1String("--"), at + 4);
    while (end >= 0) {
        if (QStringView(html).mid(end + 2).startsWith(u'>'))
            return end + 3;
        if (QStringView(html).mid(end + 2).startsWith(u"!>"))
            return end + 4;
        end = html.indexOf(QLatin1String("--"), end + 1);
    }
    return html.size();
}

// Elements removed with everything inside them.
bool dropsContent(const QString& name) {
    return name == u"script" || name == u"iframe" || name == u"object" || name == u"applet" ||
           name == u"frameset" || name == u"noembed";
}

// Elements removed on their own (they have no content).
bool dropsTag(const QString& name) {
    return name == u"embed" || name == u"frame" || name == u"link" || name == u"base";
}

// Elements whose content is text, copied as it stands.
bool keepsRawText(const QString& name) {
    return name == u"style" || name == u"title" || name == u"textarea" || name == u"xmp";
}

QString decodeEntities(const QString& raw) {
    if (!raw.contains(u'&'))
        return raw;
    static const QHash<QString, QString> named{{"amp", "&"},   {"lt", "<"},   {"gt", ">"},
                                               {"quot", "\""}, {"apos", "'"}, {"nbsp", " "}};
    QString out;
    for (qsizetype i = 0; i < raw.size(); ++i) {
        const qsizetype semicolon = raw[i] == u'&' ? raw.indexOf(u';', i) : -1;
        if (semicolon < 0 || semicolon - i > 10) {
            out += raw[i];
            continue;
        }
        const QString entity = raw.mid(i + 1, semicolon - i - 1);
        bool ok = false;
        char32_t code = 0;
        if (entity.startsWith(u"#x") || entity.startsWith(u"#X"))
            code = entity.mid(2).toUInt(&ok, 16);
        else if (entity.startsWith(u'#'))
            code = entity.mid(1).toUInt(&ok, 10);
        if (ok && code > 0 && code <= 0x10FFFF) {
            out += QString::fromUcs4(&code, 1);
        } else if (named.contains(entity)) {
            out += named.value(entity);
        } else {
            out += raw[i];
            continue;
        }
        i = semicolon;
    }
    return out;
}

QString withoutAngles(QString id) {
    id = id.trimmed();
    if (id.startsWith(u'<') && id.endsWith(u'>'))
        id = id.mid(1, id.size() - 2).trimmed();
    return id;
}

// Finds the attachments that cid: addresses name, and turns them into data:
// addresses (each one once).
class InlineImages {
public:
    InlineImages(const QList<AttachmentContent>& attachments, QSet<qsizetype>* inlined)
        : attachments_(attachments), inlined_(inlined) {}

    // The data: address for a "cid:..." value; nothing when no attachment matches.
    std::optional<QString> address(const QString& value) {
        const QString id =
            withoutAngles(QUrl::fromPercentEncoding(value.trimmed().mid(4).toUtf8()));
        const qsizetype index = find(id);
        if (index < 0)
            return std::nullopt;
        if (inlined_)
            inlined_->insert(index);
        auto cached = made_.constFind(index);
        if (cached != made_.constEnd())
            return *cached;
        const AttachmentContent& attachment = attachments_[index];
        QString type = attachment.mimeType.trimmed().toLower();
        if (!type.startsWith(u"image/")) {
            const QString sniffed = sniffImageType(attachment.data);
            if (!sniffed.isEmpty() || type.isEmpty() || type.contains(u' '))
                type = sniffed.isEmpty() ? QStringLiteral("application/octet-stream") : sniffed;
        }
        const QString made = QStringLiteral("data:%1;base64,%2")
                                 .arg(type, QString::fromLatin1(attachment.data.toBase64()));
        made_.insert(index, made);
        return made;
    }

private:
    qsizetype find(const QString& id) const {
        if (id.isEmpty())
            return -1;
        const QString beforeAt = id.section(u'@', 0, 0);
        // Exact content id first, then in any case, then by file name.
        const auto search = [&](auto matches) -> qsizetype {
            for (qsizetype i = 0; i < attachments_.size(); ++i)
                if (!attachments_[i].embeddedItem && !attachments_[i].data.isEmpty() &&
                    matches(attachments_[i]))
                    return i;
            return -1;
        };
        qsizetype found =
            search([&](const AttachmentContent& a) { return withoutAngles(a.contentId) == id; });
        if (found < 0)
            found = search([&](const AttachmentContent& a) {
                return withoutAngles(a.contentId).compare(id, Qt::CaseInsensitive) == 0;
            });
        if (found < 0)
            found = search([&](const AttachmentContent& a) {
                return !a.fileName.isEmpty() &&
                       (a.fileName.compare(id, Qt::CaseInsensitive) == 0 ||
                        a.fileName.compare(beforeAt, Qt::CaseInsensitive) == 0);
            });
        return found;
    }

    const QList<AttachmentContent>& attachments_;
    QSet<qsizetype>* inlined_;
    QHash<qsizetype, QString> made_;
};

bool isRefresh(const Tag& tag) {
    for (const Attribute& attribute : tag.attributes)
        if (attribute.name.compare(u"http-equiv", Qt::CaseInsensitive) == 0 &&
            decodeEntities(attribute.raw).trimmed().compare(u"refresh", Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

QString rebuild(const Tag& tag, InlineImages& images) {
    QString out = tag.end ? QStringLiteral("</") : QStringLiteral("<");
    out += tag.name;
    if (tag.end)
        return out + u'>';
    for (const Attribute& attribute : tag.attributes) {
        if (attribute.name.startsWith(u"on", Qt::CaseInsensitive))
            continue; // event handlers
        QString value = attribute.raw;
        QChar quote = attribute.quote;
        const bool refersToImage = attribute.name.compare(u"src", Qt::CaseInsensitive) == 0 ||
                                   attribute.name.compare(u"background", Qt::CaseInsensitive) == 0;
        if (refersToImage) {
            const QString decoded = decodeEntities(value).trimmed();
            if (decoded.startsWith(u"cid:", Qt::CaseInsensitive))
                if (const auto address = images.address(decoded)) {
                    value = *address;
                    quote = u'"';
                }
        }
        out += u' ';
        out += attribute.name;
        if (!attribute.hasValue)
            continue;
        if (quote.isNull()) {
            quote = u'"';
            value.replace(u'"', QStringLiteral("&quot;"));
        }
        out += u'=';
        out += quote;
        out += value;
        out += quote;
    }
    if (tag.selfClosing)
        out += QStringLiteral(" /");
    return out + u'>';
}

QString fromName(const QString& name, const QString& address) {
    const QString n = name.trimmed();
    const QString a = address.trimmed();
    if (a.isEmpty() || n.compare(a, Qt::CaseInsensitive) == 0)
        return n.isEmpty() ? a : n;
    if (n.isEmpty())
        return a;
    return QStringLiteral("%1 <%2>").arg(n, a);
}

} // namespace

QString escapeHtml(const QString& text) {
    QString out;
    out.reserve(text.size() + text.size() / 8);
    for (QChar c : text) {
        switch (c.unicode()) {
        case u'&':
            out += QStringLiteral("&amp;");
            break;
        case u'<':
            out += QStringLiteral("&lt;");
            break;
        case u'>':
            out += QStringLiteral("&gt;");
            break;
        case u'"':
            out += QStringLiteral("&quot;");
            break;
        case u'\'':
            out += QStringLiteral("&#39;");
            break;
        default:
            out += c;
        }
    }
    return out;
}

QString sentText(const QDateTime& when, const QLocale& locale) {
    // Some locales' short time still shows seconds; a printed message does not.
    static const QRegularExpression seconds(QStringLiteral("[:.]ss"));
    const QString timeFormat = locale.timeFormat(QLocale::ShortFormat).remove(seconds);
    return locale.toString(when.date(), QLocale::LongFormat) + u' ' +
           locale.toString(when.time(), timeFormat);
}

QString decodeHtmlBody(const QByteArray& bytes, const QByteArray& charset) {
    if (bytes.startsWith("\xEF\xBB\xBF") || bytes.startsWith("\xFF\xFE") ||
        bytes.startsWith("\xFE\xFF")) {
        QStringDecoder decoder = QStringDecoder::decoderForHtml(bytes);
        if (decoder.isValid())
            return decoder.decode(bytes);
    }
    const QByteArray name = charset.trimmed().toLower();
    if (name.isEmpty() || name == "us-ascii" || name == "ascii" || name == "utf-8" ||
        name == "utf8")
        return platform::decodeLegacyText(bytes);
    // Browsers read Latin-1 as Windows-1252, which holds it.
    if (name == "iso-8859-1" || name == "latin1" || name == "iso8859-1" || name == "l1" ||
        name == "windows-1252" || name == "cp1252" || name == "x-cp1252")
        return platform::decodeWindows1252(bytes);
    QStringDecoder decoder(name.constData());
    if (!decoder.isValid())
        return platform::decodeLegacyText(bytes);
    return decoder.decode(bytes);
}

QString sniffImageType(const QByteArray& data) {
    if (data.startsWith("\x89PNG\r\n\x1A\n"))
        return QStringLiteral("image/png");
    if (data.startsWith("\xFF\xD8\xFF"))
        return QStringLiteral("image/jpeg");
    if (data.startsWith("GIF87a") || data.startsWith("GIF89a"))
        return QStringLiteral("image/gif");
    if (data.startsWith("RIFF") && data.mid(8, 4) == "WEBP")
        return QStringLiteral("image/webp");
    if (data.startsWith("BM"))
        return QStringLiteral("image/bmp");
    if (data.startsWith(QByteArray("\0\0\1\0", 4)))
        return QStringLiteral("image/x-icon");
    if (data.startsWith("II*") || data.startsWith("MM\0*"))
        return QStringLiteral("image/tiff");
    const QByteArray head = data.left(1024).trimmed();
    if ((head.startsWith("<svg") || head.startsWith("<?xml")) && head.contains("<svg"))
        return QStringLiteral("image/svg+xml");
    return {};
}

QString cleanMailHtml(const QString& html, const QList<AttachmentContent>& attachments,
                      QSet<qsizetype>* inlined) {
    InlineImages images(attachments, inlined);
    QString out;
    out.reserve(html.size());
    const qsizetype n = html.size();
    qsizetype i = 0;
    while (i < n) {
        const qsizetype lt = html.indexOf(u'<', i);
        if (lt < 0) {
            out += QStringView(html).mid(i);
            break;
        }
        out += QStringView(html).mid(i, lt - i);
        const QStringView rest = QStringView(html).mid(lt);
        if (rest.startsWith(u"<!--")) {
            i = afterComment(html, lt);
            out += QStringView(html).mid(lt, i - lt);
            continue;
        }
        if (rest.startsWith(u"<!") || rest.startsWith(u"<?")) {
            // A doctype, or a bogus comment such as Word's "<![if !vml]>".
            const qsizetype close = html.indexOf(u'>', lt);
            i = close < 0 ? n : close + 1;
            out += QStringView(html).mid(lt, i - lt);
            continue;
        }
        const std::optional<Tag> tag = readTag(html, lt);
        if (!tag) {
            out += QStringLiteral("&lt;");
            i = lt + 1;
            continue;
        }
        if (tag->next < 0)
            break;
        i = tag->next;
        if (dropsContent(tag->name)) {
            if (!tag->end && !tag->selfClosing)
                i = afterEndTag(html, tag->name, i);
            continue;
        }
        if (dropsTag(tag->name) || (tag->name == u"meta" && isRefresh(*tag)))
            continue;
        out += rebuild(*tag, images);
        if (tag->name == u"plaintext" && !tag->end) {
            out += QStringView(html).mid(i);
            break;
        }
        if (keepsRawText(tag->name) && !tag->end && !tag->selfClosing) {
            const qsizetype end = afterEndTag(html, tag->name, i);
            out += QStringView(html).mid(i, end - i);
            i = end;
        }
    }
    return out;
}

QString printoutHtml(const outlook::ItemContent& item, const QLocale& locale) {
    QSet<qsizetype> inlined;
    QString body;
    const QString html = decodeHtmlBody(item.htmlBody, item.htmlCharset);
    if (!html.trimmed().isEmpty()) {
        body = QStringLiteral("<div class=\"pendrel-body\">") +
               cleanMailHtml(html, item.attachments, &inlined) + QStringLiteral("</div>");
    } else {
        QString text = item.plainBody;
        text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
        body = QStringLiteral("<div class=\"pendrel-plain\">") + escapeHtml(text) +
               QStringLiteral("</div>");
    }

    QStringList attachmentNames;
    for (qsizetype i = 0; i < item.attachments.size(); ++i) {
        if (inlined.contains(i))
            continue;
        const AttachmentContent& attachment = item.attachments[i];
        QString name = attachment.fileName.trimmed();
        if (name.isEmpty() && attachment.embeddedItem)
            name = attachment.embeddedSubject.trimmed();
        if (!name.isEmpty())
            attachmentNames.append(name);
    }

    QString header;
    const auto line = [&header](const QString& label, const QString& value) {
        header += QStringLiteral("<tr><th>%1</th><td>%2</td></tr>\n").arg(label, escapeHtml(value));
    };
    line(QStringLiteral("From:"), fromName(item.senderName, item.senderEmailAddress));
    if (item.sentOn.isValid())
        line(QStringLiteral("Sent:"), sentText(item.sentOn, locale));
    if (!item.to.trimmed().isEmpty())
        line(QStringLiteral("To:"), item.to.trimmed());
    if (!item.cc.trimmed().isEmpty())
        line(QStringLiteral("Cc:"), item.cc.trimmed());
    line(QStringLiteral("Subject:"), item.subject);
    if (!attachmentNames.isEmpty())
        line(QStringLiteral("Attachments:"), attachmentNames.join(QStringLiteral("; ")));

    return QStringLiteral(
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
               "</style></head><body>\n"
               "<table class=\"pendrel-header\">\n%3</table>\n<hr class=\"pendrel-rule\">\n")
               .arg(escapeHtml(item.subject), kFontStack, header) +
           body + QStringLiteral("\n</body></html>\n");
}

} // namespace pendrel::printout
