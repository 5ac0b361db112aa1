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

QByteArray xmpPacket(const PdfMetadata& m) {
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
                       "    xmlns:pendrel=\"urn:pendrel:mail:1.0#\">\n") +
        body +
        QStringLiteral("  </rdf:Description>\n"
                       " </rdf:RDF>\n"
                       "</x:xmpmeta>\n"
                       "<?xpacket end=\"r\"?>\n");
    return packet.toUtf8();
}

void applyMetadata(QPDF& pdf, const PdfMetadata& m) {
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

    const QByteArray xmp = xmpPacket(m);
    QPDFObjectHandle stream = QPDFObjectHandle::newStream(&pdf, xmp.toStdString());
    stream.getDict().replaceKey("/Type", QPDFObjectHandle::newName("/Metadata"));
    stream.getDict().replaceKey("/Subtype", QPDFObjectHandle::newName("/XML"));
    pdf.getRoot().replaceKey("/Metadata", stream);
}

} // namespace pendrel::batch
