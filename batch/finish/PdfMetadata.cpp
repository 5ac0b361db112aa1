#include "batch/finish/PdfMetadata.h"

#include <QRegularExpression>
#include <QTimeZone>
#include <cstdlib>
#include <optional>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>

namespace pendrel::batch {

namespace {

// The time as it is written: in its own offset when it carries one, in UTC when
// it is the machine's local time.
QDateTime written(const QDateTime& time) {
    return time.timeSpec() == Qt::LocalTime ? time.toUTC() : time;
}

bool writable(const QDateTime& time) {
    if (!time.isValid())
        return false;
    const int year = written(time).date().year();
    return year >= 1 && year <= 9999;
}

// "+hh" and "mm" of the offset, or "" for UTC.
struct Offset {
    QChar sign;
    QString hours;
    QString minutes;
};

std::optional<Offset> offsetOf(const QDateTime& time) {
    const int seconds = time.offsetFromUtc();
    if (seconds == 0)
        return std::nullopt;
    const int minutes = std::abs(seconds) / 60;
    return Offset{seconds < 0 ? QLatin1Char('-') : QLatin1Char('+'),
                  QStringLiteral("%1").arg(minutes / 60, 2, 10, QLatin1Char('0')),
                  QStringLiteral("%1").arg(minutes % 60, 2, 10, QLatin1Char('0'))};
}

// The text with what XML 1.0 cannot hold at all (control characters, broken
// surrogates) as U+FFFD.
QString xmlSafe(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            out += c;
            out += text[++i];
        } else if ((c.unicode() < 0x20 && c != u'\t' && c != u'\n' && c != u'\r') ||
                   c.isSurrogate() || c.unicode() == 0xFFFE || c.unicode() == 0xFFFF) {
            out += QChar(QChar::ReplacementCharacter);
        } else {
            out += c;
        }
    }
    return out;
}

// Text as XML 1.0 holds it: markup characters escaped, and a carriage return
// as a reference, which a reader would otherwise read as a line feed.
QString xmlText(const QString& text) {
    const QString safe = xmlSafe(text);
    QString out;
    out.reserve(safe.size());
    for (const QChar c : safe) {
        if (c == u'&')
            out += QStringLiteral("&amp;");
        else if (c == u'<')
            out += QStringLiteral("&lt;");
        else if (c == u'>')
            out += QStringLiteral("&gt;");
        else if (c == u'"')
            out += QStringLiteral("&quot;");
        else if (c == u'\r')
            out += QStringLiteral("&#13;");
        else
            out += c;
    }
    return out;
}

QString alternative(const QString& tag, const QString& text) {
    return QStringLiteral(
               "   <%1><rdf:Alt><rdf:li xml:lang=\"x-default\">%2</rdf:li></rdf:Alt></%1>\n")
        .arg(tag, xmlText(text));
}

QString simple(const QString& tag, const QString& text) {
    return QStringLiteral("   <%1>%2</%1>\n").arg(tag, xmlText(text));
}

// An ordered list, or nothing when it is empty.
QString sequence(const QString& tag, const QStringList& items) {
    if (items.isEmpty())
        return {};
    QString out = QStringLiteral("   <%1><rdf:Seq>").arg(tag);
    for (const QString& item : items)
        out += QStringLiteral("<rdf:li>%1</rdf:li>").arg(xmlText(item));
    return out + QStringLiteral("</rdf:Seq></%1>\n").arg(tag);
}

// The namespace of the properties no standard schema has, and each of them
// with the type of its value and what it holds.
const char* const kOwnNamespace = "urn:pendrel:mail:1.0#";
struct OwnProperty {
    const char* name;
    const char* valueType;
    const char* description;
};
constexpr OwnProperty kOwnProperties[] = {
    {"MessageID", "Text", "The Message-ID of the message, without angle brackets"},
    {"From", "Text", "The sender, as the From line of the message's printout names them"},
    {"To", "seq Text", "Each address of the To field, as written"},
    {"Cc", "seq Text", "Each address of the Cc field, as written"},
    {"Bcc", "seq Text", "Each blind copy recipient the store kept, as written"},
    {"Subject", "Text", "The subject of the message"},
    {"Date", "Date", "When the message was sent, in the sender's offset where known"},
    {"InReplyTo", "seq Text", "The message ids of the In-Reply-To field, without angle brackets"},
    {"References", "seq Text",
     "The message ids of the References field, in order, without angle brackets"},
};

// One address of a list as the printout shows it ("Ann <ann@example.org>").
QString addressText(const QString& name, const QString& address) {
    const QString n = name.trimmed();
    const QString a = address.trimmed();
    if (n.isEmpty() || n.compare(a, Qt::CaseInsensitive) == 0)
        return a;
    if (a.isEmpty())
        return n;
    return QStringLiteral("%1 <%2>").arg(n, a);
}

// The addresses of a header line ("Ann <a@x>, \"Doe, Jo\" <j@x>" or a store's
// "Ann; Bob"), split at the commas and semicolons that stand outside a quoted
// name, an address in angle brackets or a comment.
QStringList addressesOf(const QString& line) {
    QStringList addresses;
    QString current;
    bool quoted = false;
    int angle = 0, comment = 0;
    const auto finish = [&] {
        if (const QString address = current.trimmed(); !address.isEmpty())
            addresses << address;
        current.clear();
    };
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line[i];
        if (quoted && c == u'\\' && i + 1 < line.size()) {
            current += c;
            current += line[++i];
            continue;
        }
        if (c == u'"')
            quoted = !quoted;
        else if (!quoted && c == u'<')
            ++angle;
        else if (!quoted && c == u'>' && angle > 0)
            --angle;
        else if (!quoted && c == u'(')
            ++comment;
        else if (!quoted && c == u')' && comment > 0)
            --comment;
        else if (!quoted && angle == 0 && comment == 0 && (c == u',' || c == u';')) {
            finish();
            continue;
        }
        current += c;
    }
    finish();
    return addresses;
}

// The addresses of one kind: the store's recipient table where it kept one,
// else the line as the message wrote it.
QStringList recipientsOf(const mail::ItemContent& content, mail::Recipient::Kind kind,
                         const QString& line) {
    QStringList addresses;
    for (const mail::Recipient& recipient : content.recipients)
        if (recipient.kind == kind)
            if (const QString address = addressText(recipient.name, recipient.address);
                !address.isEmpty())
                addresses << address;
    return addresses.isEmpty() ? addressesOf(line) : addresses;
}

// The message ids of an In-Reply-To or References field, without their angle
// brackets; a field that holds none is kept as it is written.
QStringList messageIdsOf(const QString& field) {
    static const QRegularExpression id(QStringLiteral("<([^<>]*)>"));
    QStringList ids;
    for (auto it = id.globalMatch(field); it.hasNext();)
        if (const QString one = it.next().captured(1).trimmed(); !one.isEmpty())
            ids << one;
    if (ids.isEmpty() && !field.trimmed().isEmpty())
        ids << field.simplified();
    return ids;
}

} // namespace

PdfMetadata metadataOf(const mail::ItemContent& content, const QString& folder) {
    PdfMetadata metadata;
    metadata.title = content.subject;
    const QString name = content.senderName.trimmed();
    const QString address = content.senderEmailAddress.trimmed();
    // A name that only repeats the address, in whatever case, is no name: the
    // address once is who wrote it.
    if (name.isEmpty() || name.compare(address, Qt::CaseInsensitive) == 0)
        metadata.author = address;
    else if (address.isEmpty())
        metadata.author = name;
    else
        metadata.author = QStringLiteral("%1 <%2>").arg(name, address);
    metadata.subject = folder;
    // The sender's own clock when the message says what it was set to.
    metadata.date = content.sentOn.isValid() && content.sentOffset
                        ? content.sentOn.toOffsetFromUtc(*content.sentOffset)
                    : content.sentOn.isValid() ? content.sentOn
                                               : content.receivedTime;
    metadata.messageId = content.messageId;
    MessageHeader& header = metadata.header;
    header.from = metadata.author;
    header.to = recipientsOf(content, mail::Recipient::Kind::To, content.to);
    header.cc = recipientsOf(content, mail::Recipient::Kind::Cc, content.cc);
    header.bcc = recipientsOf(content, mail::Recipient::Kind::Bcc, {});
    header.subject = content.subject;
    if (content.sentOn.isValid())
        header.sent = content.sentOffset ? content.sentOn.toOffsetFromUtc(*content.sentOffset)
                                         : content.sentOn;
    header.inReplyTo = messageIdsOf(content.inReplyTo);
    header.references = messageIdsOf(content.references);
    metadata.creator = QStringLiteral("pendrel-export " PENDREL_VERSION);
    metadata.producer = QStringLiteral("Pendrel " PENDREL_VERSION);
    return metadata;
}

QByteArray pdfDate(const QDateTime& time) {
    if (!writable(time))
        return {};
    const QDateTime t = written(time);
    QString text = QStringLiteral("D:") + t.toString(QStringLiteral("yyyyMMddHHmmss"));
    if (const auto offset = offsetOf(t))
        text +=
            offset->sign + offset->hours + QLatin1Char('\'') + offset->minutes + QLatin1Char('\'');
    else
        text += QLatin1Char('Z');
    return text.toLatin1();
}

QString xmpDate(const QDateTime& time) {
    if (!writable(time))
        return {};
    const QDateTime t = written(time);
    QString text = t.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
    if (const auto offset = offsetOf(t))
        text += offset->sign + offset->hours + QLatin1Char(':') + offset->minutes;
    else
        text += QLatin1Char('Z');
    return text;
}

namespace {

// The archive's identification (PDF/A-3, level B) and a description of every
// property of our own namespace, which an archive's reader would otherwise not
// know how to read.
QString archivalDescriptions() {
    QString properties;
    for (const auto& [name, valueType, description] : kOwnProperties)
        properties +=
            QStringLiteral("        <rdf:li rdf:parseType=\"Resource\">\n"
                           "         <pdfaProperty:name>%1</pdfaProperty:name>\n"
                           "         <pdfaProperty:valueType>%2</pdfaProperty:valueType>\n"
                           "         <pdfaProperty:category>external</pdfaProperty:category>\n"
                           "         <pdfaProperty:description>%3</pdfaProperty:description>\n"
                           "        </rdf:li>\n")
                .arg(QLatin1String(name), QLatin1String(valueType),
                     xmlText(QLatin1String(description)));
    return QStringLiteral("  <rdf:Description rdf:about=\"\"\n"
                          "    xmlns:pdfaid=\"http://www.aiim.org/pdfa/ns/id/\">\n"
                          "   <pdfaid:part>3</pdfaid:part>\n"
                          "   <pdfaid:conformance>B</pdfaid:conformance>\n"
                          "  </rdf:Description>\n"
                          "  <rdf:Description rdf:about=\"\"\n"
                          "    xmlns:pdfaExtension=\"http://www.aiim.org/pdfa/ns/extension/\"\n"
                          "    xmlns:pdfaSchema=\"http://www.aiim.org/pdfa/ns/schema#\"\n"
                          "    xmlns:pdfaProperty=\"http://www.aiim.org/pdfa/ns/property#\">\n"
                          "   <pdfaExtension:schemas>\n"
                          "    <rdf:Bag>\n"
                          "     <rdf:li rdf:parseType=\"Resource\">\n"
                          "      <pdfaSchema:schema>Pendrel mail message</pdfaSchema:schema>\n"
                          "      <pdfaSchema:namespaceURI>%1</pdfaSchema:namespaceURI>\n"
                          "      <pdfaSchema:prefix>pendrel</pdfaSchema:prefix>\n"
                          "      <pdfaSchema:property>\n"
                          "       <rdf:Seq>\n")
               .arg(QLatin1String(kOwnNamespace)) +
           properties +
           QStringLiteral("       </rdf:Seq>\n"
                          "      </pdfaSchema:property>\n"
                          "     </rdf:li>\n"
                          "    </rdf:Bag>\n"
                          "   </pdfaExtension:schemas>\n"
                          "  </rdf:Description>\n");
}

// The message's header fields, each where it is not empty.
QString headerProperties(const MessageHeader& h) {
    QString body;
    if (!h.from.isEmpty())
        body += simple(QStringLiteral("pendrel:From"), h.from);
    body += sequence(QStringLiteral("pendrel:To"), h.to);
    body += sequence(QStringLiteral("pendrel:Cc"), h.cc);
    body += sequence(QStringLiteral("pendrel:Bcc"), h.bcc);
    if (!h.subject.isEmpty())
        body += simple(QStringLiteral("pendrel:Subject"), h.subject);
    if (const QString date = xmpDate(h.sent); !date.isEmpty())
        body += simple(QStringLiteral("pendrel:Date"), date);
    body += sequence(QStringLiteral("pendrel:InReplyTo"), h.inReplyTo);
    body += sequence(QStringLiteral("pendrel:References"), h.references);
    return body;
}

} // namespace

QByteArray xmpPacket(const PdfMetadata& m, bool archival) {
    QString body;
    body += simple(QStringLiteral("dc:format"), QStringLiteral("application/pdf"));
    if (!m.title.isEmpty())
        body += alternative(QStringLiteral("dc:title"), m.title);
    if (!m.author.isEmpty())
        body +=
            QStringLiteral("   <dc:creator><rdf:Seq><rdf:li>%1</rdf:li></rdf:Seq></dc:creator>\n")
                .arg(xmlText(m.author));
    if (!m.subject.isEmpty())
        body += alternative(QStringLiteral("dc:description"), m.subject);
    if (const QString date = xmpDate(m.date); !date.isEmpty()) {
        body += simple(QStringLiteral("xmp:CreateDate"), date);
        body += simple(QStringLiteral("xmp:ModifyDate"), date);
    }
    body += simple(QStringLiteral("xmp:CreatorTool"), m.creator);
    body += simple(QStringLiteral("pdf:Producer"), m.producer);
    if (!m.messageId.isEmpty())
        body += simple(QStringLiteral("pendrel:MessageID"), m.messageId);
    if (archival)
        body += headerProperties(m.header);
    const QString packet =
        QStringLiteral("<?xpacket begin=\"\uFEFF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n"
                       "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\">\n"
                       " <rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n"
                       "  <rdf:Description rdf:about=\"\"\n"
                       "    xmlns:dc=\"http://purl.org/dc/elements/1.1/\"\n"
                       "    xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\"\n"
                       "    xmlns:pdf=\"http://ns.adobe.com/pdf/1.3/\"\n"
                       "    xmlns:pendrel=\"") +
        QLatin1String(kOwnNamespace) + QStringLiteral("\">\n") + body +
        QStringLiteral("  </rdf:Description>\n") + (archival ? archivalDescriptions() : QString()) +
        QStringLiteral(" </rdf:RDF>\n"
                       "</x:xmpmeta>\n"
                       "<?xpacket end=\"r\"?>\n");
    return packet.toUtf8();
}

void applyMetadata(QPDF& pdf, const PdfMetadata& m, bool archival) {
    QPDFObjectHandle info = QPDFObjectHandle::newDictionary();
    const auto text = [&](const char* key, const QString& value) {
        if (!value.isEmpty())
            info.replaceKey(key, QPDFObjectHandle::newUnicodeString(xmlSafe(value).toStdString()));
    };
    text("/Title", m.title);
    text("/Author", m.author);
    text("/Subject", m.subject);
    text("/Creator", m.creator);
    text("/Producer", m.producer);
    if (const QByteArray date = pdfDate(m.date); !date.isEmpty()) {
        info.replaceKey("/CreationDate", QPDFObjectHandle::newString(date.toStdString()));
        info.replaceKey("/ModDate", QPDFObjectHandle::newString(date.toStdString()));
    }
    text("/MessageID", m.messageId);
    pdf.getTrailer().replaceKey("/Info", pdf.makeIndirectObject(info));

    const QByteArray xmp = xmpPacket(m, archival);
    QPDFObjectHandle stream = QPDFObjectHandle::newStream(&pdf, xmp.toStdString());
    stream.getDict().replaceKey("/Type", QPDFObjectHandle::newName("/Metadata"));
    stream.getDict().replaceKey("/Subtype", QPDFObjectHandle::newName("/XML"));
    pdf.getRoot().replaceKey("/Metadata", stream);
}

} // namespace pendrel::batch
