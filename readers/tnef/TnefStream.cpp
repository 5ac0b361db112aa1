#include "readers/tnef/TnefStream.h"

#include "mail/TextDecoding.h"
#include "outlook/store/BodyText.h"
#include "platform/Failure.h"
#include "readers/rtf/CompressedRtf.h"
#include "readers/tnef/TnefParse.h"

#include <QtEndian>
#include <cstring>
#include <optional>

namespace pendrel::readers {

namespace {

constexpr ULONG kInternetCodePage = PR_INTERNET_CPID;
constexpr ULONG kMessageCodePage = PR_MESSAGE_CODEPAGE;
// PR_ATTACH_METHOD of an attached message.
constexpr quint32 kEmbeddedMessage = 5;

// The first value of a property, or null; a value the library read without
// bytes counts as absent.
const variableLength* find(const MAPIProps& props, ULONG type, ULONG id) {
    const variableLength* value =
        MAPIFindProperty(const_cast<MAPIProps*>(&props), PROP_TAG(type, id));
    if (value == MAPI_UNDEFINED || !value || !value->data || value->size <= 0)
        return nullptr;
    return value;
}

QByteArray bytesOf(const variableLength& value) {
    if (!value.data || value.size <= 0)
        return {};
    return QByteArray(reinterpret_cast<const char*>(value.data), value.size);
}

// 8-bit text as stored: up to its first zero byte.
QByteArray untilZero(QByteArray bytes) {
    const qsizetype end = bytes.indexOf('\0');
    if (end >= 0)
        bytes.truncate(end);
    return bytes;
}

std::optional<quint32> number(const MAPIProps& props, ULONG id) {
    const variableLength* value = find(props, PT_LONG, id);
    if (!value || value->size < 4)
        return std::nullopt;
    quint32 result = 0;
    std::memcpy(&result, value->data, 4);
    return result;
}

// The library turns stored UTF-16 into UTF-8 one code unit at a time, so a
// character beyond the first plane arrives as two three-byte halves, which a
// UTF-8 decoder refuses: each sequence is read back into its code unit here.
QString fromCodeUnits(const unsigned char* bytes, size_t size) {
    QString text;
    text.reserve(qsizetype(size));
    for (size_t i = 0; i < size;) {
        const unsigned lead = bytes[i];
        if (lead < 0x80) {
            text += QChar(char16_t(lead));
            i += 1;
        } else if ((lead & 0xE0) == 0xC0 && i + 1 < size) {
            text += QChar(char16_t(((lead & 0x1F) << 6) | (bytes[i + 1] & 0x3F)));
            i += 2;
        } else if ((lead & 0xF0) == 0xE0 && i + 2 < size) {
            text += QChar(char16_t(((lead & 0x0F) << 12) | ((bytes[i + 1] & 0x3F) << 6) |
                                   (bytes[i + 2] & 0x3F)));
            i += 3;
        } else {
            text += QChar::ReplacementCharacter;
            i += 1;
        }
    }
    return text;
}

// A string property: Unicode (which the library has turned into UTF-8, ended by a
// zero byte within one and a half times the stored length), else 8-bit text in
// the message's code page.
std::optional<QString> text(const MAPIProps& props, ULONG id, const QByteArray& charset) {
    if (const variableLength* unicode = find(props, PT_UNICODE, id)) {
        const size_t limit = size_t(unicode->size) * 3 / 2 + 1;
        const char* utf8 = reinterpret_cast<const char*>(unicode->data);
        return fromCodeUnits(unicode->data, strnlen(utf8, limit));
    }
    if (const variableLength* bytes = find(props, PT_STRING8, id))
        return mail::decodeMailText(untilZero(bytesOf(*bytes)), charset);
    return std::nullopt;
}

// The code page the stream's 8-bit text is in: the message's, else the one the
// stream was written in.
QByteArray charsetOf(const TNEFStruct& tnef) {
    for (const ULONG id : {kInternetCodePage, kMessageCodePage})
        if (const auto page = number(tnef.MapiProperties, id))
            if (const QByteArray name = outlook::charsetForCodePage(int(*page)); !name.isEmpty())
                return name;
    if (tnef.CodePage.data && tnef.CodePage.size >= 4) {
        quint32 page = 0;
        std::memcpy(&page, tnef.CodePage.data, 4);
        return outlook::charsetForCodePage(int(qFromLittleEndian(page)));
    }
    return {};
}

mail::AttachmentContent attachmentOf(const Attachment& stored, const QByteArray& charset) {
    mail::AttachmentContent attachment;
    const MAPIProps& props = stored.MAPI;
    attachment.fileName = text(props, PR_ATTACH_LONG_FILENAME, charset).value_or(QString());
    if (attachment.fileName.isEmpty())
        attachment.fileName = mail::decodeMailText(untilZero(bytesOf(stored.Title)), charset);
    if (attachment.fileName.isEmpty())
        attachment.fileName = text(props, PR_ATTACH_FILENAME, charset).value_or(QString());
    if (attachment.fileName.isEmpty())
        attachment.fileName = text(props, PR_DISPLAY_NAME, charset).value_or(QString());
    attachment.mimeType = text(props, PR_ATTACH_MIME_TAG, charset).value_or(QString());
    attachment.contentId = text(props, PR_ATTACH_CONTENT_ID, charset).value_or(QString());
    if (attachment.contentId.startsWith(u'<') && attachment.contentId.endsWith(u'>'))
        attachment.contentId = attachment.contentId.mid(1, attachment.contentId.size() - 2);
    if (number(props, PR_ATTACH_METHOD) == kEmbeddedMessage) {
        // An attached message is listed by its subject, as the Outlook road lists
        // one; its bytes are a message of Outlook's own, no file.
        attachment.embeddedItem = true;
        attachment.embeddedSubject =
            text(props, PR_DISPLAY_NAME, charset).value_or(attachment.fileName);
        attachment.fileName = attachment.embeddedSubject;
        return attachment;
    }
    attachment.data = bytesOf(stored.FileData);
    if (attachment.data.isEmpty())
        if (const variableLength* data = find(props, PT_BINARY, PR_ATTACH_DATA_OBJ))
            attachment.data = bytesOf(*data);
    return attachment;
}

} // namespace

TnefContent readTnef(const QByteArray& stream) {
    const tnef::TnefParse parse(stream);
    const TNEFStruct& stored = parse.get();
    const MAPIProps& props = stored.MapiProperties;
    const QByteArray charset = charsetOf(stored);

    TnefContent content;
    // Without a subject of its own, a stream may still carry the conversation's
    // topic: the subject without its "RE:".
    content.subject = text(props, PR_SUBJECT, charset).value_or(QString());
    if (content.subject.isEmpty())
        content.subject = mail::decodeMailText(untilZero(parse.subject()), charset);
    if (content.subject.isEmpty())
        content.subject = text(props, PR_CONVERSATION_TOPIC, charset).value_or(QString());
    content.plainBody =
        text(props, PR_BODY, charset)
            .value_or(mail::decodeMailText(untilZero(bytesOf(stored.body)), charset));
    if (const variableLength* html = find(props, PT_BINARY, PR_BODY_HTML)) {
        content.htmlBody = bytesOf(*html);
        content.htmlCharset = charset;
    } else if (const variableLength* html8 = find(props, PT_STRING8, PR_BODY_HTML)) {
        content.htmlBody = untilZero(bytesOf(*html8));
        content.htmlCharset = charset;
    } else if (const auto unicode = text(props, PR_BODY_HTML, charset)) {
        content.htmlBody = unicode->toUtf8();
        content.htmlCharset = "utf-8";
    }
    if (const variableLength* rtf = find(props, PT_BINARY, PR_RTF_COMPRESSED)) {
        // A damaged RTF body costs only itself: the files still come out.
        try {
            content.rtfBody = decompressRtf(bytesOf(*rtf));
        } catch (const Failure&) {
        }
    }

    for (const Attachment* entry = stored.starting_attach.next; entry; entry = entry->next) {
        mail::AttachmentContent attachment = attachmentOf(*entry, charset);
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
