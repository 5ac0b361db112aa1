// GMime (through glib) names a member "signals", which Qt defines as a word of its
// own: GMime comes before any Qt header.
// clang-format off
#include <gmime/gmime.h>
// clang-format on

#include "readers/eml/RebuiltEml.h"

#include <QCryptographicHash>
#include <QStringDecoder>
#include <QStringList>
#include <memory>
#include <mutex>

namespace pendrel::readers {

namespace {

void initialiseLibrary() {
    static std::once_flag once;
    std::call_once(once, [] { g_mime_init(); });
}

// Drops the reference it was given when it goes.
struct Unref {
    void operator()(void* object) const { g_object_unref(object); }
};
template <class T> using Owned = std::unique_ptr<T, Unref>;

GMimeObject* textPart(const char* subtype, const QString& text) {
    GMimeTextPart* part = g_mime_text_part_new_with_subtype(subtype);
    g_mime_text_part_set_text(part, text.toUtf8().constData());
    return GMIME_OBJECT(part);
}

GMimeObject* filePart(const mail::AttachmentContent& attachment, int number) {
    const QStringList type =
        attachment.mimeType.contains(QLatin1Char('/'))
            ? attachment.mimeType.split(QLatin1Char('/'))
            : QStringList{QStringLiteral("application"), QStringLiteral("octet-stream")};
    GMimePart* part =
        g_mime_part_new_with_type(type[0].toUtf8().constData(), type[1].toUtf8().constData());
    const QString name = attachment.fileName.isEmpty() ? QStringLiteral("attachment-%1").arg(number)
                                                       : attachment.fileName;
    g_mime_part_set_filename(part, name.toUtf8().constData());
    if (!attachment.contentId.isEmpty())
        g_mime_object_set_content_id(GMIME_OBJECT(part), attachment.contentId.toUtf8().constData());
    Owned<GMimeStream> stream(g_mime_stream_mem_new_with_buffer(
        attachment.data.constData(), static_cast<size_t>(attachment.data.size())));
    Owned<GMimeDataWrapper> wrapper(
        g_mime_data_wrapper_new_with_stream(stream.get(), GMIME_CONTENT_ENCODING_DEFAULT));
    g_mime_part_set_content(part, wrapper.get());
    g_mime_part_set_content_encoding(part, GMIME_CONTENT_ENCODING_BASE64);
    return GMIME_OBJECT(part);
}

// An attached message as a message/rfc822 part; null when its bytes do not
// read as a message.
GMimeObject* messagePart(const QByteArray& bytes) {
    Owned<GMimeStream> stream(
        g_mime_stream_mem_new_with_buffer(bytes.constData(), static_cast<size_t>(bytes.size())));
    Owned<GMimeParser> parser(g_mime_parser_new_with_stream(stream.get()));
    Owned<GMimeMessage> message(g_mime_parser_construct_message(parser.get(), nullptr));
    if (!message)
        return nullptr;
    GMimeMessagePart* part = g_mime_message_part_new_with_message("rfc822", message.get());
    g_mime_object_set_disposition(GMIME_OBJECT(part), "attachment");
    return GMIME_OBJECT(part);
}

GMimeObject* multipart(const char* subtype, const QByteArray& boundary) {
    GMimeMultipart* part = g_mime_multipart_new_with_subtype(subtype);
    g_mime_multipart_set_boundary(part, boundary.constData());
    return GMIME_OBJECT(part);
}

// A boundary no part holds: quoted-printable and base64 never write "=_", and a
// plain text part would have to hold its own content's hash.
QByteArray boundaryBase(const mail::ItemContent& content) {
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(content.plainBody.toUtf8());
    hash.addData(content.htmlBody);
    for (const mail::AttachmentContent& attachment : content.attachments) {
        hash.addData(attachment.data);
        // An attached message read whole has no bytes here yet: its boundary
        // must differ from this one's all the same.
        if (attachment.embeddedContent) {
            hash.addData(attachment.embeddedContent->subject.toUtf8());
            hash.addData(attachment.embeddedContent->plainBody.toUtf8());
            hash.addData(attachment.embeddedContent->htmlBody);
        }
    }
    return "=_" + hash.result().toHex().left(32);
}

// A name and address as one entry of an address field, written by the library
// so that a name holding a comma or a quote stays one entry. A name without a
// mail address (an Exchange entry's) stands as an empty group of that name,
// which every reader shows and none takes for an address.
InternetAddress* addressOf(const QString& name, const QString& email) {
    const QByteArray shownName = (name == email ? QString() : name).toUtf8();
    if (email.contains(u'@'))
        return internet_address_mailbox_new(shownName.isEmpty() ? nullptr : shownName.constData(),
                                            email.toUtf8().constData());
    return internet_address_group_new(name.isEmpty() ? email.toUtf8().constData()
                                                     : name.toUtf8().constData());
}

// Fills an address field that the received header fields left empty: from the
// recipient table when the item keeps one, else from the display line.
void setAddresses(GMimeMessage* message, GMimeAddressType type, mail::Recipient::Kind kind,
                  const mail::ItemContent& content, const QString& line) {
    InternetAddressList* list = g_mime_message_get_addresses(message, type);
    if (internet_address_list_length(list) > 0)
        return;
    if (content.recipients.isEmpty()) {
        // "Ann; bob@example.org": an entry each, an address where one reads.
        for (const QString& piece : line.split(u';', Qt::SkipEmptyParts)) {
            const QByteArray text = piece.trimmed().toUtf8();
            if (text.isEmpty())
                continue;
            Owned<InternetAddressList> parsed(
                internet_address_list_parse(nullptr, text.constData()));
            if (parsed && internet_address_list_length(parsed.get()) > 0 && text.contains('@'))
                internet_address_list_append(list, parsed.get());
            else
                internet_address_list_add(
                    list, Owned<InternetAddress>(addressOf(piece.trimmed(), {})).get());
        }
        return;
    }
    for (const mail::Recipient& recipient : content.recipients) {
        if (recipient.kind == kind)
            internet_address_list_add(
                list, Owned<InternetAddress>(addressOf(recipient.name, recipient.address)).get());
    }
}

QByteArray withBody(GMimeMessage* message, const mail::ItemContent& content);

// The received message's header fields but those that describe its body: the
// body here is rebuilt, and its own fields come with it.
QByteArray keptHeaderFields(const QString& headers) {
    QByteArray kept;
    bool keep = false;
    for (QString line : headers.split(QLatin1Char('\n'))) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        if (line.trimmed().isEmpty()) {
            if (!kept.isEmpty())
                break; // the end of the header block
            continue;
        }
        if (!line.startsWith(QLatin1Char(' ')) && !line.startsWith(QLatin1Char('\t'))) {
            const QString name = line.section(QLatin1Char(':'), 0, 0).trimmed().toLower();
            keep = line.contains(QLatin1Char(':')) &&
                   !name.startsWith(QStringLiteral("content-")) &&
                   name != QStringLiteral("mime-version");
        }
        if (keep)
            kept += line.toUtf8() + '\n';
    }
    return kept;
}

// The message as its Internet header fields describe it; null when the item kept
// none or they cannot be read.
GMimeMessage* messageOfHeaders(const QString& headers) {
    const QByteArray fields = keptHeaderFields(headers);
    if (fields.isEmpty())
        return nullptr;
    const QByteArray text = fields + '\n';
    Owned<GMimeStream> stream(
        g_mime_stream_mem_new_with_buffer(text.constData(), static_cast<size_t>(text.size())));
    Owned<GMimeParser> parser(g_mime_parser_new_with_stream(stream.get()));
    return g_mime_parser_construct_message(parser.get(), nullptr);
}

} // namespace

QByteArray rebuiltEml(const mail::ItemContent& content) {
    initialiseLibrary();
    // The header fields it was received with come first; what they lack (all of
    // it, for an item that kept none) comes from the item's properties.
    Owned<GMimeMessage> message(messageOfHeaders(content.internetHeaders));
    if (!message)
        message.reset(g_mime_message_new(TRUE));
    GMimeObject* top = GMIME_OBJECT(message.get());
    const auto header = [&](const char* name, const QString& value) {
        if (!value.isEmpty() && !g_mime_object_get_header(top, name))
            g_mime_object_set_header(top, name, value.toUtf8().constData(), "utf-8");
    };
    if (InternetAddressList* from = g_mime_message_get_from(message.get());
        internet_address_list_length(from) == 0 &&
        !(content.senderName.isEmpty() && content.senderEmailAddress.isEmpty()))
        internet_address_list_add(
            from, Owned<InternetAddress>(addressOf(content.senderName, content.senderEmailAddress))
                      .get());
    setAddresses(message.get(), GMIME_ADDRESS_TYPE_TO, mail::Recipient::Kind::To, content,
                 content.to);
    setAddresses(message.get(), GMIME_ADDRESS_TYPE_CC, mail::Recipient::Kind::Cc, content,
                 content.cc);
    setAddresses(message.get(), GMIME_ADDRESS_TYPE_BCC, mail::Recipient::Kind::Bcc, content, {});
    header("Subject", content.subject);
    header("In-Reply-To", content.inReplyTo);
    header("References", content.references);
    if (content.sentOn.isValid()) {
        const QDateTime written = content.sentOffset
                                      ? content.sentOn.toOffsetFromUtc(*content.sentOffset)
                                      : content.sentOn.toUTC();
        header("Date", written.toString(Qt::RFC2822Date));
    } else {
        header("Date", content.sentAsWritten);
    }
    if (!content.messageId.isEmpty() && !g_mime_object_get_header(top, "Message-ID"))
        g_mime_message_set_message_id(message.get(), content.messageId.toUtf8().constData());
    return withBody(message.get(), content);
}

namespace {

QByteArray withBody(GMimeMessage* message, const mail::ItemContent& content) {
    GMimeObject* top = GMIME_OBJECT(message);
    const QByteArray base = boundaryBase(content);
    GMimeObject* body = nullptr;
    const bool hasHtml = !content.htmlBody.isEmpty();
    QString html;
    if (hasHtml) {
        QStringDecoder decoder(content.htmlCharset.isEmpty() ? QByteArray("utf-8")
                                                             : content.htmlCharset);
        html = decoder.isValid() ? decoder.decode(content.htmlBody)
                                 : QString::fromUtf8(content.htmlBody);
    }
    if (hasHtml && !content.plainBody.isEmpty()) {
        body = multipart("alternative", base + "_alternative");
        Owned<GMimeObject> text(textPart("plain", content.plainBody));
        Owned<GMimeObject> markup(textPart("html", html));
        g_mime_multipart_add(GMIME_MULTIPART(body), text.get());
        g_mime_multipart_add(GMIME_MULTIPART(body), markup.get());
    } else {
        body = hasHtml ? textPart("html", html) : textPart("plain", content.plainBody);
    }

    // Attached items have no bytes of their own here: they are named in a note.
    QStringList items;
    QList<const mail::AttachmentContent*> files;
    QList<QByteArray> messages;
    for (const mail::AttachmentContent& attachment : content.attachments) {
        if (!attachment.embeddedItem)
            files << &attachment;
        else if (!attachment.data.isEmpty())
            messages << attachment.data;
        else if (attachment.embeddedContent)
            messages << rebuiltEml(*attachment.embeddedContent);
        else
            items << (attachment.embeddedSubject.isEmpty() ? attachment.fileName
                                                           : attachment.embeddedSubject);
    }
    if (!files.isEmpty() || !items.isEmpty() || !messages.isEmpty()) {
        GMimeObject* mixed = multipart("mixed", base + "_mixed");
        g_mime_multipart_add(GMIME_MULTIPART(mixed), body);
        g_object_unref(body);
        for (qsizetype i = 0; i < files.size(); ++i) {
            Owned<GMimeObject> part(filePart(*files[i], int(i + 1)));
            g_mime_multipart_add(GMIME_MULTIPART(mixed), part.get());
        }
        for (const QByteArray& attached : messages) {
            if (Owned<GMimeObject> part(messagePart(attached)); part)
                g_mime_multipart_add(GMIME_MULTIPART(mixed), part.get());
        }
        if (!items.isEmpty()) {
            Owned<GMimeObject> note(
                textPart("plain", QStringLiteral("Attached items, not kept in this message:\n") +
                                      items.join(QLatin1Char('\n')) + QLatin1Char('\n')));
            g_mime_object_set_disposition(note.get(), "attachment");
            g_mime_part_set_filename(GMIME_PART(note.get()), "attached items.txt");
            g_mime_multipart_add(GMIME_MULTIPART(mixed), note.get());
        }
        body = mixed;
    }
    g_mime_message_set_mime_part(message, body);
    g_object_unref(body);
    g_mime_object_encode(top, GMIME_ENCODING_CONSTRAINT_7BIT);

    Owned<GMimeStream> out(g_mime_stream_mem_new());
    g_mime_object_write_to_stream(top, nullptr, out.get());
    GByteArray* bytes = g_mime_stream_mem_get_byte_array(GMIME_STREAM_MEM(out.get()));
    return QByteArray(reinterpret_cast<const char*>(bytes->data),
                      static_cast<qsizetype>(bytes->len));
}

} // namespace

void giveAttachedMessagesTheirBytes(mail::ItemContent& content) {
    for (mail::AttachmentContent& attachment : content.attachments) {
        if (!attachment.embeddedItem || !attachment.data.isEmpty() || !attachment.embeddedContent)
            continue;
        attachment.data = rebuiltEml(*attachment.embeddedContent);
        attachment.mimeType = QStringLiteral("message/rfc822");
    }
}

} // namespace pendrel::readers
