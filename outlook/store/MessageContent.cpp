/*
 * Turns a MessageProperties into the fields of mail::ItemContent. Each field comes from a fixed
 * order of properties and fallbacks. Recipients come from display lines or the recipient table,
 * times come from FILETIME values, and the sender's offset is read from the Date header. The body
 * is plain text, else HTML as text, else RTF as text, and the raw HTML and RTF are kept beside it.
 * Attachments recurse through itemContentOf for attached messages, up to kAttachedMessageDepth
 * levels deep.
 */
#include "outlook/store/MessageContent.h"

#include "mail/TextDecoding.h"
#include "outlook/store/BodyText.h"
#include "outlook/store/HeaderDate.h"
#include "outlook/store/PropertyTags.h"
#include "outlook/store/pst/StoredValues.h"
#include "platform/Failure.h"

#include <QStringList>

namespace pendrel::outlook {

namespace {

// The fallback tag is read only when the first tag is absent. A first tag that is present but
// empty still wins.
QString textOf(const MessageProperties& message, uint32_t tag, uint32_t fallbackTag = 0) {
    auto value = message.text(tag);
    if (!value && fallbackTag != 0)
        value = message.text(fallbackTag);
    return value.value_or(QString());
}

// "Ann; Bob" from the recipient table, for items that keep no display line.
QString recipientLine(const MessageProperties& message, uint32_t recipientType) {
    QStringList names;
    const int count = message.recipientCount();
    for (int row = 0; row < count; ++row) {
        // A row counts only when its whole type value equals recipientType. A row with no type
        // reads as 0 and matches none of the kinds.
        if (message.recipientInteger(row, tags::kRecipientType).value_or(0) != recipientType)
            continue;
        QString name = message.recipientText(row, tags::kDisplayName).value_or(QString());
        // The display name is used, else the e-mail address. A row with neither adds nothing, so
        // it leaves no empty entry between the separators.
        if (name.isEmpty())
            name = message.recipientText(row, tags::kEmailAddress).value_or(QString());
        if (!name.isEmpty())
            names << name;
    }
    return names.join(QStringLiteral("; "));
}

QString displayLine(const MessageProperties& message, uint32_t displayTag, uint32_t recipientType) {
    QString line = textOf(message, displayTag);
    // The display line is used when it is absent and also when it is empty.
    if (line.isEmpty())
        line = recipientLine(message, recipientType);
    return line;
}

// The table's rows as the rebuilt original names them. The address is the SMTP
// one: an Exchange entry's own address (a directory path) is no mail address,
// and the name alone stands then.
QList<mail::Recipient> recipientsOf(const MessageProperties& message) {
    QList<mail::Recipient> recipients;
    const int count = message.recipientCount();
    for (int row = 0; row < count; ++row) {
        mail::Recipient recipient;
        // Only the low four bits choose the kind, so a type of 0x11 still counts as To.
        switch (message.recipientInteger(row, tags::kRecipientType).value_or(0) & 0xf) {
        case tags::kRecipientTo:
            recipient.kind = mail::Recipient::Kind::To;
            break;
        case tags::kRecipientCc:
            recipient.kind = mail::Recipient::Kind::Cc;
            break;
        case tags::kRecipientBcc:
            recipient.kind = mail::Recipient::Kind::Bcc;
            break;
        default:
            continue; // the originator's own row, kept by some items
        }
        recipient.name = message.recipientText(row, tags::kDisplayName).value_or(QString());
        recipient.address =
            message.recipientText(row, tags::kSmtpAddress).value_or(QString()).trimmed();
        // The SMTP address is used when present. Otherwise the e-mail address is taken only if it
        // contains '@' and its type is empty or "SMTP" in any case; with type "EX", for example,
        // the address stays empty.
        if (recipient.address.isEmpty()) {
            const QString address =
                message.recipientText(row, tags::kEmailAddress).value_or(QString()).trimmed();
            const QString type =
                message.recipientText(row, tags::kAddressType).value_or(QString()).trimmed();
            if (address.contains(u'@') &&
                (type.isEmpty() || type.compare(u"SMTP", Qt::CaseInsensitive) == 0))
                recipient.address = address;
        }
        // A row with neither a name nor an address is dropped.
        if (!recipient.name.isEmpty() || !recipient.address.isEmpty())
            recipients << recipient;
    }
    return recipients;
}

// As the message file reader gives it: without the angle brackets.
QString messageIdOf(const MessageProperties& message) {
    QString id = textOf(message, tags::kInternetMessageId).trimmed();
    // "<a@b>" becomes "a@b"; a value with only one of the brackets is kept as it is.
    if (id.startsWith(u'<') && id.endsWith(u'>'))
        id = id.mid(1, id.size() - 2);
    return id;
}

} // namespace

QString subjectOf(const MessageProperties& message) {
    return pst::storedSubject(textOf(message, tags::kSubject));
}

QString senderNameOf(const MessageProperties& message) {
    // Falls back to the sent-representing name only when the sender name is absent.
    return textOf(message, tags::kSenderName, tags::kSentRepresentingName);
}

QString senderAddressOf(const MessageProperties& message) {
    return textOf(message, tags::kSenderAddress, tags::kSentRepresentingAddress);
}

QString senderAddressTypeOf(const MessageProperties& message) {
    return textOf(message, tags::kSenderAddressType, tags::kSentRepresentingAddressType);
}

QDateTime receivedTimeOf(const MessageProperties& message) {
    // Delivery time is used first, and the client submit time only when there is no delivery time.
    auto time = message.deliveryTime();
    if (!time)
        time = message.clientSubmitTime();
    return time ? pst::fromFileTime(*time) : QDateTime();
}

std::optional<int> writtenOffsetOf(const MessageProperties& message, const QDateTime& sent) {
    if (!sent.isValid())
        return std::nullopt;
    // A Date line of 10:00 -0700 and a stored sent time of 17:00 UTC name the same second, so the
    // offset is taken. Any other second gives nullopt.
    const QDateTime written = headerDate(textOf(message, tags::kTransportMessageHeaders));
    // Headers that name another instant (a message saved again, or headers of
    // another message) say nothing of this one's clock.
    if (!written.isValid() || written.toSecsSinceEpoch() != sent.toSecsSinceEpoch())
        return std::nullopt;
    // The result is in seconds: -0700 gives -25200.
    return written.offsetFromUtc();
}

QString bodyTextOf(const MessageProperties& message) {
    // A plain body that is present but empty still wins over HTML and RTF.
    if (auto plain = message.plainBody())
        return *plain;
    if (const auto html = message.htmlBody())
        return htmlToText(mail::decodeHtml(*html, htmlCharsetOf(message, *html)));
    if (const auto rtf = message.rtfBody())
        return rtfToText(*rtf);
    return {};
}

QByteArray htmlCharsetOf(const MessageProperties& message, const QByteArray& html) {
    QByteArray charset = message.htmlBodyCharset();
    if (charset.isEmpty()) {
        // charsetForCodePage returns empty for an unknown code page, which lets the next fallback
        // run.
        if (const auto codePage = message.integer(tags::kInternetCodePage))
            charset = charsetForCodePage(static_cast<int>(*codePage));
    }
    if (charset.isEmpty())
        charset = mail::declaredHtmlCharset(html);
    if (charset.isEmpty()) {
        if (const auto codePage = message.integer(tags::kMessageCodePage))
            charset = charsetForCodePage(static_cast<int>(*codePage));
    }
    return charset;
}

mail::AttachmentContent attachmentContentOf(const AttachmentProperties& attachment, int depth) {
    mail::AttachmentContent content;
    for (const uint32_t tag :
         {tags::kAttachLongFileName, tags::kAttachFileName, tags::kDisplayName}) {
        content.fileName = attachment.text(tag).value_or(QString());
        if (!content.fileName.isEmpty())
            break;
    }
    content.contentId = attachment.text(tags::kAttachContentId).value_or(QString()).trimmed();
    // Only a content id wrapped in both "<" and ">" loses its brackets.
    if (content.contentId.startsWith(u'<') && content.contentId.endsWith(u'>'))
        content.contentId = content.contentId.mid(1, content.contentId.size() - 2);
    content.mimeType = attachment.text(tags::kAttachMimeTag).value_or(QString()).trimmed();
    if (attachment.isItem()) {
        content.embeddedItem = true;
        content.embeddedSubject = pst::storedSubject(attachment.itemSubject().value_or(QString()));
        // itemContentOf passes its own depth in, and the attached message is read at depth + 1. At
        // depth 8 the attachment gets its subject only and no content.
        if (depth < kAttachedMessageDepth) {
            try {
                // The attached message's properties live only during this callback, so the whole
                // item content is built inside it.
                attachment.readAttachedMessage([&](const MessageProperties& message) {
                    content.embeddedContent = std::make_shared<const mail::ItemContent>(
                        itemContentOf(message, depth + 1));
                });
            } catch (const Failure&) {
                // Named as before: a damaged attached message costs only itself.
                content.embeddedContent.reset();
            }
        }
    } else {
        // Only a file attachment carries bytes; an attached item keeps its data empty.
        content.data = attachment.data();
    }
    return content;
}

mail::ItemContent itemContentOf(const MessageProperties& message, int depth) {
    mail::ItemContent content;
    content.subject = subjectOf(message);
    content.messageId = messageIdOf(message);
    content.senderName = senderNameOf(message);
    content.senderEmailAddress = senderAddressOf(message);
    content.to = displayLine(message, tags::kDisplayTo, tags::kRecipientTo);
    content.cc = displayLine(message, tags::kDisplayCc, tags::kRecipientCc);
    content.recipients = recipientsOf(message);
    content.inReplyTo = textOf(message, tags::kInReplyTo).trimmed();
    content.references = textOf(message, tags::kInternetReferences).trimmed();
    // With no submit time, sentOn stays null, and writtenOffsetOf then gives nullopt.
    if (const auto sent = message.clientSubmitTime())
        content.sentOn = pst::fromFileTime(*sent);
    content.sentOffset = writtenOffsetOf(message, content.sentOn);
    content.internetHeaders = textOf(message, tags::kTransportMessageHeaders);
    content.receivedTime = receivedTimeOf(message);
    // plainBody holds the derived text, so an HTML or RTF-only item still has a plain body beside
    // its raw forms.
    content.plainBody = bodyTextOf(message);
    if (auto html = message.htmlBody()) {
        // The charset is computed before the HTML bytes are moved out, because htmlCharsetOf reads
        // them.
        content.htmlCharset = htmlCharsetOf(message, *html);
        content.htmlBody = std::move(*html);
    }
    if (auto rtf = message.rtfBody())
        content.rtfBody = std::move(*rtf);
    const int attachments = message.attachmentCount();
    for (int i = 0; i < attachments; ++i)
        content.attachments << attachmentContentOf(*message.attachment(i), depth);
    return content;
}

} // namespace pendrel::outlook
