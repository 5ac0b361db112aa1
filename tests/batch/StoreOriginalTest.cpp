// A sent item of a real store has no transport headers: its original is
// rebuilt. Read back with GMime here, its fields match what pffexport reads of
// the item (the recipient table, the sender, the submit time to the second)
// and what the PDF's header block shows.
// clang-format off
#include <gmime/gmime.h>
// clang-format on

#include "support/TempFolder.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTimeZone>
#include <gtest/gtest.h>
#include <memory>

using namespace pendrel;

namespace {

QByteArray output(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(300000);
    return process.readAllStandardOutput();
}

QString fileText(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// "Sender name:    Saqib Razzaq" -> the values of every line of that label.
QStringList valuesOf(const QString& text, const QString& label) {
    QStringList values;
    const QRegularExpression line("^" + QRegularExpression::escape(label) + ":\\s*(.*)$",
                                  QRegularExpression::MultilineOption);
    for (auto it = line.globalMatch(text); it.hasNext();)
        values << it.next().captured(1).trimmed();
    return values;
}

struct Unref {
    void operator()(void* object) const { g_object_unref(object); }
};

} // namespace

TEST(StoreOriginal, ASentItemsRebuiltOriginalNamesWhatTheStoreHolds) {
    test::TempFolder t;
    const QString pst = QStringLiteral(PENDREL_FIXTURES_DIR "/pst/sent-and-inbox.pst");
    QProcess pff;
    pff.setWorkingDirectory(t.path());
    pff.start("pffexport", {"-q", "-t", t.file("pff"), pst});
    ASSERT_TRUE(pff.waitForFinished(300000));
    // The item whose date the sender checked, as pffexport writes it out.
    QString item;
    for (QDirIterator it(t.file("pff.export"), {"OutlookHeaders.txt"}, QDir::Files,
                         QDirIterator::Subdirectories);
         it.hasNext();) {
        const QString path = it.next();
        if (path.contains("/Sent Items/") &&
            fileText(path).contains("Subject:\t\t\t\tcheck sent date of this message"))
            item = QFileInfo(path).absolutePath();
    }
    ASSERT_FALSE(item.isEmpty());
    const QString headers = fileText(item + "/OutlookHeaders.txt");
    const QString recipients = fileText(item + "/Recipients.txt");
    const QStringList types = valuesOf(recipients, "Recipient type");
    const QStringList addresses = valuesOf(recipients, "Email address");
    ASSERT_FALSE(types.isEmpty());

    QProcess run;
    run.start(QStringLiteral(PENDREL_EXPORT_PROGRAM),
              {pst, "--output", t.file("out"), "--folder", "**/Sent Items", "--embed-original",
               "--quiet"});
    ASSERT_TRUE(run.waitForFinished(600000));
    ASSERT_EQ(run.exitCode(), 0) << run.readAllStandardError().toStdString();
    QString pdf;
    for (QDirIterator it(t.file("out"), {"check sent date*.pdf"}, QDir::Files,
                         QDirIterator::Subdirectories);
         it.hasNext();)
        pdf = it.next();
    ASSERT_FALSE(pdf.isEmpty());
    const QByteArray eml = output("qpdf", {"--show-attachment=original.eml", pdf});

    g_mime_init();
    std::unique_ptr<GMimeStream, Unref> stream(
        g_mime_stream_mem_new_with_buffer(eml.constData(), static_cast<size_t>(eml.size())));
    std::unique_ptr<GMimeParser, Unref> parser(g_mime_parser_new_with_stream(stream.get()));
    std::unique_ptr<GMimeMessage, Unref> message(
        g_mime_parser_construct_message(parser.get(), nullptr));
    ASSERT_TRUE(message) << eml.toStdString();

    InternetAddressList* from = g_mime_message_get_from(message.get());
    ASSERT_EQ(internet_address_list_length(from), 1);
    InternetAddress* sender = internet_address_list_get_address(from, 0);
    EXPECT_EQ(QString::fromUtf8(internet_address_get_name(sender)),
              valuesOf(headers, "Sender name").value(0));
    EXPECT_EQ(
        QString::fromUtf8(internet_address_mailbox_get_addr(INTERNET_ADDRESS_MAILBOX(sender))),
        valuesOf(headers, "Sender email address").value(0));

    // Every row of the table, in its field, with its address.
    const QString printed = QString::fromUtf8(output("pdftotext", {"-enc", "UTF-8", pdf, "-"}));
    for (const char* kind : {"To", "CC", "BCC"}) {
        const GMimeAddressType type = QByteArray(kind) == "To"   ? GMIME_ADDRESS_TYPE_TO
                                      : QByteArray(kind) == "CC" ? GMIME_ADDRESS_TYPE_CC
                                                                 : GMIME_ADDRESS_TYPE_BCC;
        QStringList expected;
        for (qsizetype i = 0; i < types.size(); ++i)
            if (types[i].compare(kind, Qt::CaseInsensitive) == 0)
                expected << addresses.value(i);
        QStringList written;
        InternetAddressList* list = g_mime_message_get_addresses(message.get(), type);
        for (int i = 0; i < internet_address_list_length(list); ++i)
            written << QString::fromUtf8(internet_address_mailbox_get_addr(
                INTERNET_ADDRESS_MAILBOX(internet_address_list_get_address(list, i))));
        EXPECT_EQ(written, expected) << kind;
        for (const QString& address : std::as_const(expected))
            EXPECT_TRUE(printed.contains(address)) << address.toStdString();
    }

    // "Jun 21, 2011 23:47:23.390625000 UTC": the date to the second.
    const QString submitted = valuesOf(headers, "Client submit time").value(0).section('.', 0, 0);
    QDateTime expectedTime = QDateTime::fromString(submitted, "MMM d, yyyy HH:mm:ss");
    expectedTime.setTimeZone(QTimeZone::utc());
    ASSERT_TRUE(expectedTime.isValid()) << submitted.toStdString();
    GDateTime* date = g_mime_message_get_date(message.get());
    ASSERT_NE(date, nullptr);
    EXPECT_EQ(g_date_time_to_unix(date), expectedTime.toSecsSinceEpoch());
    EXPECT_EQ(QString::fromUtf8(g_mime_message_get_subject(message.get())),
              valuesOf(headers, "Subject").value(0));
    EXPECT_TRUE(printed.contains(valuesOf(headers, "Subject").value(0)));
    EXPECT_TRUE(printed.contains(valuesOf(headers, "Sender name").value(0)));
}
