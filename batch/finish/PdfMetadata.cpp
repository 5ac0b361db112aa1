#include "batch/finish/PdfMetadata.h"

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

// Text as XML 1.0 holds it: markup characters escaped, and what XML cannot hold
// at all (control characters, broken surrogates) as U+FFFD.
QString xmlText(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            out += c;
            out += text[++i];
        } else if (c == u'&') {
            out += QStringLiteral("&amp;");
        } else if (c == u'<') {
            out += QStringLiteral("&lt;");
        } else if (c == u'>') {
            out += QStringLiteral("&gt;");
        } else if (c == u'"') {
            out += QStringLiteral("&quot;");
        } else if ((c.unicode() < 0x20 && c != u'\t' && c != u'\n' && c != u'\r') ||
                   c.isSurrogate() || c.unicode() == 0xFFFE || c.unicode() == 0xFFFF) {
            out += QChar(QChar::ReplacementCharacter);
        } else {
            out += c;
        }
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

// The namespace of the properties no standard schema has, and each of them
// with what it holds.
const char* const kOwnNamespace = "urn:pendrel:mail:1.0#";
struct OwnProperty {
    const char* name;
    const char* description;
};
constexpr OwnProperty kOwnProperties[] = {
    {"MessageID", "The Message-ID of the message, without angle brackets"},
};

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
    for (const auto& [name, description] : kOwnProperties)
        properties +=
            QStringLiteral("        <rdf:li rdf:parseType=\"Resource\">\n"
                           "         <pdfaProperty:name>%1</pdfaProperty:name>\n"
                           "         <pdfaProperty:valueType>Text</pdfaProperty:valueType>\n"
                           "         <pdfaProperty:category>external</pdfaProperty:category>\n"
                           "         <pdfaProperty:description>%2</pdfaProperty:description>\n"
                           "        </rdf:li>\n")
                .arg(QLatin1String(name), xmlText(QLatin1String(description)));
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
            info.replaceKey(key, QPDFObjectHandle::newUnicodeString(value.toStdString()));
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
