#include "readers/tnef/TnefStream.h"

#include "mail/TextDecoding.h"
#include "outlook/store/BodyText.h"
#include "platform/Failure.h"
#include "readers/rtf/CompressedRtf.h"
#include "readers/tnef/TnefParse.h"

#include <QtEndian>
#include <optional>

namespace pendrel::readers {

namespace {

using tnef::kTypeBinary;
using tnef::kTypeLong;
using tnef::kTypeString8;
using tnef::kTypeUnicode;
using tnef::MapiProperties;

// The properties read, by id.
constexpr quint16 kSubject = 0x0037;
constexpr quint16 kConversationTopic = 0x0070;
constexpr quint16 kBody = 0x1000;
constexpr quint16 kRtfCompressed = 0x1009;
constexpr quint16 kBodyHtml = 0x1013;
constexpr quint16 kDisplayName = 0x3001;
constexpr quint16 kAttachDataObject = 0x3701;
constexpr quint16 kAttachFileName = 0x3704;
constexpr quint16 kAttachMethod = 0x3705;
constexpr quint16 kAttachLongFileName = 0x3707;
constexpr quint16 kAttachMimeTag = 0x370E;
constexpr quint16 kAttachContentId = 0x3712;
constexpr quint16 kInternetCodePage = 0x3FDE;
constexpr quint16 kMessageCodePage = 0x3FFD;
// PR_ATTACH_METHOD of an attached message.
constexpr quint32 kEmbeddedMessage = 5;

// 8-bit text as stored: up to its first zero byte.
QByteArray untilZero(QByteArray bytes) {
    const qsizetype end = bytes.indexOf('\0');
    if (end >= 0)
        bytes.truncate(end);
    return bytes;
}

std::optional<quint32> number(const MapiProperties& props, quint16 id) {
    const QByteArray* value = props.find(kTypeLong, id);
    if (!value || value->size() < 4)
        return std::nullopt;
    return qFromLittleEndian<quint32>(value->constData());
}

// UTF-16 as stored, up to its first zero unit; an odd last byte is no unit.
QString fromUtf16(const QByteArray& bytes) {
    QString text(bytes.size() / 2, Qt::Uninitialized);
    qsizetype length = 0;
    for (; length < text.size(); ++length) {
        const char16_t unit = qFromLittleEndian<quint16>(bytes.constData() + 2 * length);
        if (unit == 0)
            break;
        text[length] = QChar(unit);
    }
    text.truncate(length);
    return text;
}

// A string property: Unicode, else 8-bit text in the message's code page.
std::optional<QString> text(const MapiProperties& props, quint16 id, const QByteArray& charset) {
    if (const QByteArray* unicode = props.find(kTypeUnicode, id))
        return fromUtf16(*unicode);
    if (const QByteArray* bytes = props.find(kTypeString8, id))
        return mail::decodeMailText(untilZero(*bytes), charset);
    return std::nullopt;
}

// The code page the stream's 8-bit text is in: the message's, else the one the
// stream was written in.
QByteArray charsetOf(const tnef::TnefParse& parse) {
    for (const quint16 id : {kInternetCodePage, kMessageCodePage})
        if (const auto page = number(parse.properties, id))
            if (const QByteArray name = outlook::charsetForCodePage(int(*page)); !name.isEmpty())
                return name;
    if (parse.oemCodePage.size() >= 4)
        return outlook::charsetForCodePage(
            int(qFromLittleEndian<quint32>(parse.oemCodePage.constData())));
    return {};
}

mail::AttachmentContent attachmentOf(const tnef::TnefAttachment& stored,
                                     const QByteArray& charset) {
    mail::AttachmentContent attachment;
    const MapiProperties& props = stored.properties;
    attachment.fileName = text(props, kAttachLongFileName, charset).value_or(QString());
    if (attachment.fileName.isEmpty())
        attachment.fileName = mail::decodeMailText(untilZero(stored.title), charset);
    if (attachment.fileName.isEmpty())
        attachment.fileName = text(props, kAttachFileName, charset).value_or(QString());
    if (attachment.fileName.isEmpty())
        attachment.fileName = text(props, kDisplayName, charset).value_or(QString());
    attachment.mimeType = text(props, kAttachMimeTag, charset).value_or(QString());
    attachment.contentId = text(props, kAttachContentId, charset).value_or(QString());
    if (attachment.contentId.startsWith(u'<') && attachment.contentId.endsWith(u'>'))
        attachment.contentId = attachment.contentId.mid(1, attachment.contentId.size() - 2);
    if (number(props, kAttachMethod) == kEmbeddedMessage) {
        // An attached message is listed by its subject, as the Outlook road lists
        // one; its bytes are a message of Outlook's own, no file.
        attachment.embeddedItem = true;
        attachment.embeddedSubject =
            text(props, kDisplayName, charset).value_or(attachment.fileName);
        attachment.fileName = attachment.embeddedSubject;
        return attachment;
    }
    attachment.data = stored.data;
    if (attachment.data.isEmpty())
        if (const QByteArray* data = props.find(kTypeBinary, kAttachDataObject))
            attachment.data = *data;
    return attachment;
}

} // namespace

TnefContent readTnef(const QByteArray& stream) {
    const tnef::TnefParse parse = tnef::parseTnef(stream);
    const MapiProperties& props = parse.properties;
    const QByteArray charset = charsetOf(parse);

    TnefContent content;
    // Without a subject of its own, a stream may still carry the conversation's
    // topic: the subject without its "RE:".
    content.subject = text(props, kSubject, charset).value_or(QString());
    if (content.subject.isEmpty())
        content.subject = mail::decodeMailText(untilZero(parse.subject), charset);
    if (content.subject.isEmpty())
        content.subject = text(props, kConversationTopic, charset).value_or(QString());
    content.plainBody =
        text(props, kBody, charset).value_or(mail::decodeMailText(untilZero(parse.body), charset));
    if (const QByteArray* html = props.find(kTypeBinary, kBodyHtml)) {
        content.htmlBody = *html;
        content.htmlCharset = charset;
    } else if (const QByteArray* html8 = props.find(kTypeString8, kBodyHtml)) {
        content.htmlBody = untilZero(*html8);
        content.htmlCharset = charset;
    } else if (const auto unicode = text(props, kBodyHtml, charset)) {
        content.htmlBody = unicode->toUtf8();
        content.htmlCharset = "utf-8";
    }
    if (const QByteArray* rtf = props.find(kTypeBinary, kRtfCompressed)) {
        // A damaged RTF body costs only itself: the files still come out.
        try {
            content.rtfBody = decompressRtf(*rtf);
        } catch (const Failure&) {
        }
    }

    for (const tnef::TnefAttachment& entry : parse.attachments) {
        mail::AttachmentContent attachment = attachmentOf(entry, charset);
        // A rendering record with nothing behind it is no file.
        if (attachment.fileName.isEmpty() && attachment.data.isEmpty() && !attachment.embeddedItem)
            continue;
        content.attachments << attachment;
    }
    return content;
}

void takeTnefBody(const TnefContent& tnef, mail::ItemContent& content) {
    if (!content.plainBody.isEmpty() || !content.htmlBody.isEmpty())
        return;
    content.htmlBody = tnef.htmlBody;
    content.htmlCharset = tnef.htmlCharset;
    if (content.rtfBody.isEmpty())
        content.rtfBody = tnef.rtfBody;
    if (!tnef.plainBody.isEmpty())
        content.plainBody = tnef.plainBody;
    else if (!tnef.htmlBody.isEmpty())
        content.plainBody = outlook::htmlToText(mail::decodeHtml(tnef.htmlBody, tnef.htmlCharset));
    else if (!tnef.rtfBody.isEmpty())
        content.plainBody = outlook::rtfToText(tnef.rtfBody);
}

} // namespace pendrel::readers
