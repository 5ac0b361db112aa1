// The original rebuilt from a .msg file without transport headers, read back
// with GMime here and compared with what the test wrote into the file: every
// recipient row (two To, a Cc, a Bcc) with its name and address, the sender,
// the sent time to the second, the message ids, the body, the attachment and
// the attached message.
// clang-format off
#include <gmime/gmime.h>
// clang-format on

#include "CompoundFile.h"
#include "readers/eml/RebuiltEml.h"
#include "readers/msg/MsgFile.h"

#include <QtEndian>
#include <gtest/gtest.h>

namespace pendrel::test {
namespace {

using Entries = std::vector<CompoundEntry>;

QByteArray unicode(const QString& text) {
    return QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
}

// A property stream: a header of that many bytes, then fixed-size properties.
CompoundEntry propertyStream(int header, const std::vector<std::pair<quint32, quint64>>& values) {
    QByteArray bytes(header, '\0');
    for (const auto& [tag, value] : values) {
        QByteArray entry(16, '\0');
        qToLittleEndian<quint32>(tag, entry.data());
        qToLittleEndian<quint32>(6, entry.data() + 4);
        qToLittleEndian<quint64>(value, entry.data() + 8);
        bytes += entry;
    }
    return CompoundEntry::stream(QStringLiteral("__properties_version1.0"), bytes);
}

CompoundEntry text(const char* tag, const QString& value) {
    return CompoundEntry::stream(QStringLiteral("__substg1.0_") + QLatin1String(tag) +
                                     QStringLiteral("001F"),
                                 unicode(value));
}

CompoundEntry recipient(int number, quint32 kind, const Entries& texts) {
    Entries entries = texts;
    entries.push_back(propertyStream(8, {{0x0c150003, kind}}));
    return CompoundEntry::folder(
        QStringLiteral("__recip_version1.0_#%1").arg(number, 8, 16, QLatin1Char('0')), entries);
}

// 2024-03-01 12:00:07 UTC as a FILETIME.
constexpr quint64 kSent = (1709294407ULL + 11644473600ULL) * 10000000ULL;

QByteArray sentMessage() {
    const Entries attached = {
        propertyStream(24, {{0x00390040, kSent - 36000000000ULL}}),
        text("0037", QStringLiteral("Minutes")),
        text("1000", QStringLiteral("The minutes.")),
        recipient(0, 1,
                  {text("3001", QStringLiteral("Ed Eliot")),
                   text("3003", QStringLiteral("ed@example.org"))}),
    };
    return compoundFile({
        propertyStream(32, {{0x3ffd0003, 1252}, {0x00390040, kSent}}),
        text("0037", QStringLiteral("Budget, final")),
        text("0C1A", QStringLiteral("Zo\u00eb Writer")),
        text("0C1E", QStringLiteral("SMTP")),
        text("0C1F", QStringLiteral("zoe@example.com")),
        text("0E04", QStringLiteral("Ann Archer; Brown, Bo")),
        text("1000", QStringLiteral("Hello all.")),
        text("1035", QStringLiteral("<budget@example.com>")),
        text("1039", QStringLiteral("<root@example.com> <prev@example.com>")),
        text("1042", QStringLiteral("<prev@example.com>")),
        // An Exchange entry whose SMTP address is kept beside its directory path.
        recipient(0, 1,
                  {text("3001", QStringLiteral("Ann Archer")), text("3002", QStringLiteral("EX")),
                   text("3003", QStringLiteral("/O=EXAMPLE/CN=ANN")),
                   text("39FE", QStringLiteral("ann@example.org"))}),
        recipient(1, 1,
                  {text("3001", QStringLiteral("Brown, Bo")), text("3002", QStringLiteral("SMTP")),
                   text("3003", QStringLiteral("bo@example.org"))}),
        recipient(2, 2,
                  {text("3001", QStringLiteral("Cy Clerk")),
                   text("3003", QStringLiteral("cy@example.org"))}),
        recipient(3, 3,
                  {text("3001", QStringLiteral("Di Dean")),
                   text("3003", QStringLiteral("di@example.org"))}),
        CompoundEntry::folder(QStringLiteral("__attach_version1.0_#00000000"),
                              {propertyStream(8, {{0x37050003, 1}}),
                               text("3707", QStringLiteral("notes.txt")),
                               CompoundEntry::stream(QStringLiteral("__substg1.0_37010102"),
                                                     QByteArray("hello\0there", 11))}),
        CompoundEntry::folder(
            QStringLiteral("__attach_version1.0_#00000001"),
            {propertyStream(8, {{0x37050003, 5}}), text("3001", QStringLiteral("Minutes")),
             CompoundEntry::folder(QStringLiteral("__substg1.0_3701000D"), attached)}),
    });
}

struct Unref {
    void operator()(void* object) const { g_object_unref(object); }
};
template <class T> using Owned = std::unique_ptr<T, Unref>;

Owned<GMimeMessage> parsed(const QByteArray& bytes) {
    g_mime_init();
    Owned<GMimeStream> stream(
        g_mime_stream_mem_new_with_buffer(bytes.constData(), static_cast<size_t>(bytes.size())));
    Owned<GMimeParser> parser(g_mime_parser_new_with_stream(stream.get()));
    return Owned<GMimeMessage>(g_mime_parser_construct_message(parser.get(), nullptr));
}

// "Name <address>" per entry, as the field holds them.
QStringList entries(GMimeMessage* message, GMimeAddressType type) {
    QStringList out;
    InternetAddressList* list = g_mime_message_get_addresses(message, type);
    for (int i = 0; i < internet_address_list_length(list); ++i) {
        InternetAddress* entry = internet_address_list_get_address(list, i);
        const char* name = internet_address_get_name(entry);
        QString shown = name ? QString::fromUtf8(name) : QString();
        if (INTERNET_ADDRESS_IS_MAILBOX(entry))
            shown += QStringLiteral(" <%1>").arg(QString::fromUtf8(
                internet_address_mailbox_get_addr(INTERNET_ADDRESS_MAILBOX(entry))));
        out << shown;
    }
    return out;
}

QString headerOf(GMimeMessage* message, const char* name) {
    const char* value = g_mime_object_get_header(GMIME_OBJECT(message), name);
    return value ? QString::fromUtf8(value).simplified() : QString();
}

} // namespace

TEST(RebuiltOriginal, CarriesEveryRecipientRowTheSenderTimeIdsAndParts) {
    const mail::ItemContent content = readers::readMsgData(sentMessage(), "sent.msg");
    // The printout's line stays as the item displays it.
    EXPECT_EQ(content.to, QStringLiteral("Ann Archer; Brown, Bo"));
    const Owned<GMimeMessage> message = parsed(readers::rebuiltEml(content));
    ASSERT_TRUE(message);
    EXPECT_EQ(entries(message.get(), GMIME_ADDRESS_TYPE_FROM),
              QStringList{QStringLiteral("Zo\u00eb Writer <zoe@example.com>")});
    EXPECT_EQ(entries(message.get(), GMIME_ADDRESS_TYPE_TO),
              QStringList({"Ann Archer <ann@example.org>", "Brown, Bo <bo@example.org>"}));
    EXPECT_EQ(entries(message.get(), GMIME_ADDRESS_TYPE_CC),
              QStringList{"Cy Clerk <cy@example.org>"});
    EXPECT_EQ(entries(message.get(), GMIME_ADDRESS_TYPE_BCC),
              QStringList{"Di Dean <di@example.org>"});
    GDateTime* date = g_mime_message_get_date(message.get());
    ASSERT_NE(date, nullptr);
    EXPECT_EQ(g_date_time_to_unix(date), 1709294407);
    EXPECT_EQ(QString::fromUtf8(g_mime_message_get_subject(message.get())), "Budget, final");
    EXPECT_EQ(QString::fromUtf8(g_mime_message_get_message_id(message.get())),
              "budget@example.com");
    EXPECT_EQ(headerOf(message.get(), "In-Reply-To"), "<prev@example.com>");
    EXPECT_EQ(headerOf(message.get(), "References"), "<root@example.com> <prev@example.com>");

    // The body, the file and the attached message, in that order.
    GMimeObject* top = g_mime_message_get_mime_part(message.get());
    ASSERT_TRUE(GMIME_IS_MULTIPART(top));
    GMimeMultipart* mixed = GMIME_MULTIPART(top);
    ASSERT_EQ(g_mime_multipart_get_count(mixed), 3);
    GMimeObject* body = g_mime_multipart_get_part(mixed, 0);
    ASSERT_TRUE(GMIME_IS_TEXT_PART(body));
    char* text = g_mime_text_part_get_text(GMIME_TEXT_PART(body)); // ours to free
    EXPECT_EQ(QString::fromUtf8(text).trimmed(), "Hello all.");
    g_free(text);
    GMimeObject* file = g_mime_multipart_get_part(mixed, 1);
    ASSERT_TRUE(GMIME_IS_PART(file));
    EXPECT_STREQ(g_mime_part_get_filename(GMIME_PART(file)), "notes.txt");
    Owned<GMimeStream> out(g_mime_stream_mem_new());
    g_mime_data_wrapper_write_to_stream(g_mime_part_get_content(GMIME_PART(file)), out.get());
    GByteArray* bytes = g_mime_stream_mem_get_byte_array(GMIME_STREAM_MEM(out.get()));
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(bytes->data), int(bytes->len)),
              QByteArray("hello\0there", 11));
    GMimeObject* attached = g_mime_multipart_get_part(mixed, 2);
    ASSERT_TRUE(GMIME_IS_MESSAGE_PART(attached));
    GMimeMessage* minutes = g_mime_message_part_get_message(GMIME_MESSAGE_PART(attached));
    EXPECT_EQ(QString::fromUtf8(g_mime_message_get_subject(minutes)), "Minutes");
    EXPECT_EQ(entries(minutes, GMIME_ADDRESS_TYPE_TO), QStringList{"Ed Eliot <ed@example.org>"});
    EXPECT_EQ(g_date_time_to_unix(g_mime_message_get_date(minutes)), 1709294407 - 3600);
}

} // namespace pendrel::test
