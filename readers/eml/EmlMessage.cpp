// GMime (through glib) names a member "signals", which Qt defines as a word of its
// own: GMime comes before any Qt header.
// clang-format off
#include <gmime/gmime.h>
// clang-format on

#include "readers/eml/EmlMessage.h"

#include "mail/TextDecoding.h"
#include "platform/Failure.h"
#include "readers/tnef/TnefStream.h"

#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QStringDecoder>
#include <algorithm>
#include <mutex>
#include <optional>
#include <unistd.h>
#include <utility>

namespace pendrel::readers {

namespace {

// Owns one reference of a GObject.
template <class T> class Ref {
public:
    explicit Ref(T* object = nullptr) : object_(object) {}
    ~Ref() {
        if (object_)
            g_object_unref(object_);
    }
    Ref(const Ref&) = delete;
    Ref& operator=(const Ref&) = delete;
    Ref(Ref&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
    T* get() const { return object_; }
    explicit operator bool() const { return object_ != nullptr; }

private:
    T* object_;
};

void initialiseLibrary() {
    static std::once_flag once;
    std::call_once(once, [] { g_mime_init(); });
}

QString fromUtf8(const char* text) {
    return text ? QString::fromUtf8(text) : QString();
}

// A part's content with its transfer encoding undone, decoded in pieces
// straight into the one buffer it is kept in: the content may still lie in the
// file, and a second whole copy of it would double what a large part costs.
// A part's content undone of its transfer encoding, read from where it lies in
// pieces; `encodedLength` is what it takes as written. Null when the part
// holds nothing.
Ref<GMimeStream> decodingStream(GMimePart* part, gint64& encodedLength) {
    GMimeDataWrapper* wrapper = g_mime_part_get_content(part);
    GMimeStream* encoded = wrapper ? g_mime_data_wrapper_get_stream(wrapper) : nullptr;
    if (!encoded)
        return Ref<GMimeStream>(nullptr);
    g_mime_stream_reset(encoded);
    encodedLength = g_mime_stream_length(encoded);
    Ref<GMimeStream> decoded(g_mime_stream_filter_new(encoded));
    if (const GMimeContentEncoding encoding = g_mime_data_wrapper_get_encoding(wrapper);
        encoding != GMIME_CONTENT_ENCODING_DEFAULT) {
        Ref<GMimeFilter> decoder(g_mime_filter_basic_new(encoding, FALSE));
        g_mime_stream_filter_add(GMIME_STREAM_FILTER(decoded.get()), decoder.get());
    }
    return decoded;
}

QByteArray decodedContent(GMimePart* part) {
    gint64 length = 0;
    Ref<GMimeStream> decoded = decodingStream(part, length);
    if (!decoded)
        return {};
    QByteArray bytes;
    // Decoding never makes the content longer than it is written.
    if (length > 0)
        bytes.reserve(static_cast<qsizetype>(length));
    char piece[64 * 1024];
    for (;;) {
        const ssize_t read = g_mime_stream_read(decoded.get(), piece, sizeof piece);
        if (read <= 0)
            break;
        bytes.append(piece, static_cast<qsizetype>(read));
    }
    return bytes;
}

// Whether the last UTF-8 sequence of a text ends with it: `tail` holds the
// text's last bytes (up to four).
bool endsWhole(const QByteArray& tail) {
    for (qsizetype i = tail.size() - 1; i >= 0; --i) {
        const uchar c = uchar(tail[i]);
        if ((c & 0xC0) == 0x80)
            continue;
        const qsizetype length = c < 0x80 ? 1 : c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2;
        return tail.size() - i >= length;
    }
    return tail.isEmpty();
}

// The text of a part in UTF-8 (declared, or declaring nothing), decoded from
// its transfer encoding and from UTF-8 in pieces: a body of hundreds of
// megabytes is then held once, as text, never beside its bytes. Nothing when
// it is not valid UTF-8, for the whole road to decode it as before.
std::optional<QString> utf8Text(GMimePart* part) {
    gint64 length = 0;
    Ref<GMimeStream> decoded = decodingStream(part, length);
    if (!decoded)
        return QString();
    QString text;
    // One UTF-16 unit a byte at most.
    if (length > 0)
        text.reserve(static_cast<qsizetype>(length));
    // One decoder for all the pieces: a character cut between two pieces is
    // joined again, and a byte-order mark counts only at the start.
    QStringDecoder utf8(QStringDecoder::Utf8);
    QByteArray tail;
    char piece[64 * 1024];
    for (;;) {
        const ssize_t read = g_mime_stream_read(decoded.get(), piece, sizeof piece);
        if (read <= 0)
            break;
        const QByteArrayView bytes(piece, static_cast<qsizetype>(read));
        text += utf8.decode(bytes);
        if (utf8.hasError())
            return std::nullopt;
        tail += bytes.last(std::min<qsizetype>(bytes.size(), 4));
        tail = tail.right(4);
    }
    // A character cut short at the very end is an error, as in a whole decode.
    if (!endsWhole(tail))
        return std::nullopt;
    if (text.capacity() > text.size() + text.size() / 4)
        text.squeeze();
    return text;
}

QString addressList(InternetAddressList* list) {
    if (!list || internet_address_list_length(list) == 0)
        return {};
    char* text = internet_address_list_to_string(list, nullptr, FALSE);
    const QString result = fromUtf8(text);
    g_free(text);
    return result;
}

struct Walk {
    mail::ItemContent* content;
    // The file was UTF-16 text: the text of a part that is not transfer-encoded
    // is the file's own text (now UTF-8), whatever charset it declares.
    bool unicodeFile = false;
    // Where the parser stopped nesting (it reads 1,024 levels of parts): the text of
    // the first multipart it left unread, parts and all.
    QByteArray unread;
    // The first TNEF stream read, whose body serves a message without one.
    std::optional<readers::TnefContent> tnef;
};

// A part that Outlook wrapped its files (and perhaps its body) in.
bool isTnef(GMimePart* part, GMimeContentType* type) {
    if (g_mime_content_type_is_type(type, "application", "ms-tnef") ||
        g_mime_content_type_is_type(type, "application", "vnd.ms-tnef"))
        return true;
    return fromUtf8(g_mime_part_get_filename(part))
               .compare(QLatin1String("winmail.dat"), Qt::CaseInsensitive) == 0;
}

// The files inside a TNEF part in its place; false when the stream cannot be
// read, and the part stays the attachment it is, the reason noted: the files
// inside it are not shown one by one.
bool unwrapTnef(const QByteArray& stream, const QString& name, Walk& walk) {
    try {
        readers::TnefContent tnef = readers::readTnef(stream);
        walk.content->attachments << tnef.attachments;
        if (!walk.tnef)
            walk.tnef = std::move(tnef);
        return true;
    } catch (const Failure& failure) {
        walk.content->readerNotes << QStringLiteral("%1 kept as it is: %2")
                                         .arg(name.isEmpty() ? QStringLiteral("winmail.dat") : name,
                                              failure.description());
        return false;
    }
}

// The charset a text part's decoded content is in.
QByteArray partCharset(GMimeObject* object, const Walk& walk) {
    if (walk.unicodeFile) {
        const GMimeContentEncoding encoding = g_mime_part_get_content_encoding(GMIME_PART(object));
        if (encoding != GMIME_CONTENT_ENCODING_BASE64 &&
            encoding != GMIME_CONTENT_ENCODING_QUOTEDPRINTABLE &&
            encoding != GMIME_CONTENT_ENCODING_UUENCODE)
            return QByteArrayLiteral("utf-8");
    }
    const char* charset = g_mime_object_get_content_type_parameter(object, "charset");
    return charset ? QByteArray(charset) : QByteArray();
}

void visitPart(GMimeObject* /*parent*/, GMimeObject* object, gpointer data) {
    Walk& walk = *static_cast<Walk*>(data);
    auto* content = walk.content;
    if (GMIME_IS_MESSAGE_PART(object)) {
        mail::AttachmentContent attachment;
        attachment.embeddedItem = true;
        if (GMimeMessage* inner = g_mime_message_part_get_message(GMIME_MESSAGE_PART(object))) {
            attachment.embeddedSubject = fromUtf8(g_mime_message_get_subject(inner));
            // Its bytes, for whoever prints or keeps the attached message itself.
            Ref<GMimeStream> memory(g_mime_stream_mem_new());
            g_mime_object_write_to_stream(GMIME_OBJECT(inner), nullptr, memory.get());
            GByteArray* bytes = g_mime_stream_mem_get_byte_array(GMIME_STREAM_MEM(memory.get()));
            attachment.data = QByteArray(reinterpret_cast<const char*>(bytes->data),
                                         static_cast<qsizetype>(bytes->len));
            attachment.mimeType = QStringLiteral("message/rfc822");
        }
        attachment.fileName = attachment.embeddedSubject;
        content->attachments << attachment;
        return;
    }
    if (GMIME_IS_MULTIPART(object)) {
        // The parser keeps what lies deeper than it nests as a multipart's text
        // before its first part, with no parts.
        GMimeMultipart* multipart = GMIME_MULTIPART(object);
        const char* prologue = g_mime_multipart_get_prologue(multipart);
        if (walk.unread.isEmpty() && g_mime_multipart_get_count(multipart) == 0 && prologue)
            walk.unread = prologue;
        return;
    }
    if (!GMIME_IS_PART(object))
        return;
    GMimePart* part = GMIME_PART(object);
    GMimeContentType* type = g_mime_object_get_content_type(object);
    const QByteArray charset = partCharset(object, walk);
    const bool attached = g_mime_part_is_attachment(part);
    if (!attached && g_mime_content_type_is_type(type, "text", "plain") &&
        content->plainBody.isEmpty()) {
        const bool utf8 = charset.isEmpty() || charset.compare("utf-8", Qt::CaseInsensitive) == 0 ||
                          charset.compare("utf8", Qt::CaseInsensitive) == 0;
        std::optional<QString> text = utf8 ? utf8Text(part) : std::nullopt;
        content->plainBody =
            text ? std::move(*text) : mail::decodeMailText(decodedContent(part), charset);
        return;
    }
    if (!attached && g_mime_content_type_is_type(type, "text", "html") &&
        content->htmlBody.isEmpty()) {
        content->htmlBody = decodedContent(part);
        content->htmlCharset = charset;
        return;
    }
    const QByteArray bytes = decodedContent(part);
    const QString fileName = fromUtf8(g_mime_part_get_filename(part));
    if (isTnef(part, type) && unwrapTnef(bytes, fileName, walk))
        return;
    mail::AttachmentContent attachment;
    attachment.fileName = fileName;
    attachment.contentId = fromUtf8(g_mime_object_get_content_id(object));
    char* mime = g_mime_content_type_get_mime_type(type);
    attachment.mimeType = fromUtf8(mime);
    g_free(mime);
    attachment.charset = charset;
    attachment.data = bytes;
    content->attachments << attachment;
}

// The first text part (headers and content) in MIME text the parser left unread,
// found by following its boundaries line by line, without the parser, whose time
// grows with the boundaries open; empty when there is none.
QByteArray firstTextPart(const QByteArray& unread) {
    static const QRegularExpression boundaryParameter(
        QStringLiteral("boundary\\s*=\\s*\"?([^\";\\s]+)"),
        QRegularExpression::CaseInsensitiveOption);
    enum { Start, Headers, Content, Skipped } state = Start;
    QSet<QByteArray> boundaries;
    QByteArray headers;
    QByteArray content;
    const auto isTextLeaf = [&] {
        const QByteArray type = headers.toLower();
        const qsizetype at = type.indexOf("content-type:");
        return at < 0 || type.mid(at + 13).trimmed().startsWith("text/plain") ||
               type.mid(at + 13).trimmed().startsWith("text/html");
    };
    for (QByteArray line : unread.split('\n')) {
        if (line.endsWith('\r'))
            line.chop(1);
        QByteArray token = line.mid(2);
        if (token.endsWith("--"))
            token.chop(2);
        if (line.startsWith("--") && (state == Start || boundaries.contains(token))) {
            if (state == Content && isTextLeaf())
                return headers + "\r\n" + content;
            state = Headers;
            headers.clear();
            content.clear();
        } else if (state == Headers && line.isEmpty()) {
            const QString text = QString::fromLatin1(headers);
            if (text.contains(QLatin1String("multipart/"), Qt::CaseInsensitive)) {
                const QRegularExpressionMatch match = boundaryParameter.match(text);
                if (match.hasMatch())
                    boundaries.insert(match.captured(1).toLatin1());
                state = Skipped;
            } else {
                state = Content;
            }
        } else if (state == Headers) {
            // A folded line goes on the field before it.
            if ((line.startsWith(' ') || line.startsWith('\t')) && headers.endsWith("\r\n"))
                headers.chop(2);
            headers += line + "\r\n";
        } else if (state == Content) {
            content += line + '\n';
        }
    }
    return state == Content && isTextLeaf() ? headers + "\r\n" + content : QByteArray();
}

// The message as the parser reads it: a file saved as UTF-16 text (it starts with
// a byte-order mark) becomes the same text in UTF-8; anything else stays as read.
QByteArray messageBytes(const QByteArray& file, bool& wasUtf16) {
    wasUtf16 = file.startsWith("\xFF\xFE") || file.startsWith("\xFE\xFF");
    const auto utf16 = [&](QStringConverter::Encoding encoding) {
        QStringDecoder decoder(encoding);
        return decoder.decode(file.mid(2)).operator QString().toUtf8();
    };
    if (file.startsWith("\xFF\xFE"))
        return utf16(QStringConverter::Utf16LE);
    if (file.startsWith("\xFE\xFF"))
        return utf16(QStringConverter::Utf16BE);
    return file;
}

// The message the stream holds; `path` names it in the failure.
mail::ItemContent messageContent(GMimeStream* stream, bool unicodeFile, const QString& path);

} // namespace

mail::ItemContent readEmlMessage(const QString& path) {
    return readEmlMessageInFile(path, 0, -1, platform::LastLink::Follow);
}

mail::ItemContent readEmlMessageData(const QByteArray& raw, const QString& path) {
    initialiseLibrary();
    bool unicodeFile = false;
    const QByteArray bytes = messageBytes(raw, unicodeFile);
    Ref<GMimeStream> stream(
        g_mime_stream_mem_new_with_buffer(bytes.constData(), static_cast<size_t>(bytes.size())));
    return messageContent(stream.get(), unicodeFile, path);
}

mail::ItemContent readEmlMessageInFile(const QString& path, qint64 begin, qint64 end,
                                       platform::LastLink link) {
    initialiseLibrary();
    platform::RegularFile file(path, link);
    if (!file.isOpen())
        throw Failure(QStringLiteral("Cannot read %1: %2").arg(path, file.error()), 53);
    if (end < 0)
        end = file.size();
    // A message saved as UTF-16 text is made UTF-8 first, in memory: such a
    // file is a single message someone saved, not a store of any size.
    char mark[2] = {};
    if (end - begin >= 2 && ::pread(file.fd(), mark, 2, begin) == 2 &&
        (QByteArrayView(mark, 2) == "\xFF\xFE" || QByteArrayView(mark, 2) == "\xFE\xFF")) {
        QFile whole;
        if (!whole.open(file.release(), QIODevice::ReadOnly, QFileDevice::AutoCloseHandle) ||
            !whole.seek(begin))
            throw Failure(QStringLiteral("Cannot read %1: %2").arg(path, whole.errorString()), 53);
        return readEmlMessageData(whole.read(end - begin), path);
    }
    // The stream owns the descriptor from here; the parser keeps each part as
    // a piece of it (it persists the stream), so no content is copied now.
    Ref<GMimeStream> stream(g_mime_stream_fs_new_with_bounds(file.release(), begin, end));
    return messageContent(stream.get(), false, path);
}

namespace {

mail::ItemContent messageContent(GMimeStream* stream, bool unicodeFile, const QString& path) {
    Ref<GMimeParser> parser(g_mime_parser_new_with_stream(stream));
    g_mime_parser_set_persist_stream(parser.get(), TRUE);
    Ref<GMimeMessage> message(g_mime_parser_construct_message(parser.get(), nullptr));
    if (!message)
        throw Failure(QStringLiteral("%1 holds no mail message").arg(path));

    mail::ItemContent content;
    content.subject = fromUtf8(g_mime_message_get_subject(message.get()));
    content.messageId = fromUtf8(g_mime_message_get_message_id(message.get()));
    // As a store keeps them: the fields as written, unfolded.
    content.inReplyTo =
        fromUtf8(g_mime_object_get_header(GMIME_OBJECT(message.get()), "In-Reply-To")).simplified();
    content.references =
        fromUtf8(g_mime_object_get_header(GMIME_OBJECT(message.get()), "References")).simplified();
    if (InternetAddressList* from = g_mime_message_get_from(message.get());
        from && internet_address_list_length(from) > 0) {
        InternetAddress* sender = internet_address_list_get_address(from, 0);
        content.senderName = fromUtf8(internet_address_get_name(sender));
        if (INTERNET_ADDRESS_IS_MAILBOX(sender))
            content.senderEmailAddress =
                fromUtf8(internet_address_mailbox_get_addr(INTERNET_ADDRESS_MAILBOX(sender)));
    }
    content.to = addressList(g_mime_message_get_to(message.get()));
    content.cc = addressList(g_mime_message_get_cc(message.get()));
    if (GDateTime* date = g_mime_message_get_date(message.get())) {
        content.sentOn = QDateTime::fromSecsSinceEpoch(g_date_time_to_unix(date)).toLocalTime();
        // The sender's own clock, which the printout shows by default.
        content.sentOffset =
            static_cast<int>(g_date_time_get_utc_offset(date) / G_TIME_SPAN_SECOND);
    } else {
        // A Date header that names no time GMime can read is still what the
        // sender wrote: kept to be printed as it stands.
        content.sentAsWritten =
            fromUtf8(g_mime_object_get_header(GMIME_OBJECT(message.get()), "Date")).trimmed();
    }
    content.receivedTime = content.sentOn;
    Walk walk{&content, unicodeFile, {}, {}};
    g_mime_message_foreach(message.get(), visitPart, &walk);
    if (content.plainBody.isEmpty() && content.htmlBody.isEmpty() && !walk.unread.isEmpty()) {
        // Nested deeper than the parser goes: the first text part of what it left
        // unread, else that text as written.
        const QByteArray part = firstTextPart(walk.unread);
        Ref<GMimeStream> partStream(
            g_mime_stream_mem_new_with_buffer(part.constData(), static_cast<size_t>(part.size())));
        Ref<GMimeParser> partParser(g_mime_parser_new_with_stream(partStream.get()));
        Ref<GMimeObject> leaf(
            part.isEmpty() ? nullptr : g_mime_parser_construct_part(partParser.get(), nullptr));
        if (leaf)
            visitPart(nullptr, leaf.get(), &walk);
        if (content.plainBody.isEmpty() && content.htmlBody.isEmpty())
            content.plainBody = mail::decodeMailText(walk.unread, {});
    }
    if (walk.tnef) {
        readers::takeTnefBody(*walk.tnef, content);
        if (content.subject.isEmpty())
            content.subject = walk.tnef->subject;
    }
    if (content.plainBody.isEmpty() && content.htmlBody.isEmpty() && !walk.tnef) {
        // A message that is one single non-text part still gets printed whole.
        if (GMimeObject* body = g_mime_message_get_mime_part(message.get());
            body && GMIME_IS_PART(body) && content.attachments.isEmpty())
            content.plainBody = mail::decodeMailText(decodedContent(GMIME_PART(body)), {});
    }
    return content;
}

} // namespace

} // namespace pendrel::readers
