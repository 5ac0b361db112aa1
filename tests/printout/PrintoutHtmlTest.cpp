// The printout document: its header block, the HTML and the plain text body.
#include "printout/PrintoutHtml.h"

#include "PdfProbe.h"

#include <QLocale>
#include <QRegularExpression>
#include <QTimeZone>
#include <ctime>
#include <gtest/gtest.h>

using namespace pendrel;
using mail::AttachmentContent;
using mail::ItemContent;
using printout::printoutHtml;
using printout::TimeDetail;
using printout::TimeZoneChoice;

namespace {

ItemContent sampleItem() {
    ItemContent item;
    item.subject = "Quarterly figures";
    item.senderName = "Ann Example";
    item.senderEmailAddress = "ann@example.com";
    item.to = "Bob; Carol";
    item.sentOn = QDateTime(QDate(2011, 6, 7), QTime(14, 5), Qt::UTC);
    item.plainBody = "Hello Bob,\r\nthe figures are attached.";
    return item;
}

AttachmentContent picture(const QString& fileName, const QString& contentId,
                          const QString& mimeType = "image/png") {
    return {fileName, contentId, mimeType, test::pngBytes(4, 4, Qt::red), false, {}, {}};
}

// The header rows as "Label value" lines, in order.
QStringList headerLines(const QString& html) {
    QStringList lines;
    static const QRegularExpression row("<tr><th>([^<]*)</th><td>([^<]*)</td></tr>");
    const QString plain = QString(html).remove("<bdi>").remove("</bdi>");
    for (auto it = row.globalMatch(plain); it.hasNext();) {
        const auto m = it.next();
        lines << m.captured(1) + " " + m.captured(2);
    }
    return lines;
}

TEST(PrintoutHeader, ShowsTheMessageLinesInOrder) {
    ItemContent item = sampleItem();
    item.cc = "Dave";
    item.attachments = {picture("figures.png", ""), {"", "", "", {}, true, "Minutes of May", {}}};
    EXPECT_EQ(
        headerLines(
            printoutHtml(item, TimeDetail::Minutes, {}, {}, {TimeZoneChoice::Kind::Utc, {}}).html),
        QStringList({"From: Ann Example &lt;ann@example.com&gt;",
                     "Sent: Tuesday, 7 June 2011 14:05 (UTC)", "To: Bob; Carol", "Cc: Dave",
                     "Subject: Quarterly figures", "Attachments: figures.png; Minutes of May"}));
}

TEST(PrintoutHeader, LeavesOutWhatTheItemDoesNotHave) {
    ItemContent item = sampleItem();
    item.senderName.clear();
    item.sentOn = {};
    item.to.clear();
    EXPECT_EQ(headerLines(printoutHtml(item).html),
              QStringList({"From: ann@example.com", "Subject: Quarterly figures"}));
    item.senderName = item.senderEmailAddress = "ann@example.com";
    ASSERT_FALSE(headerLines(printoutHtml(item).html).isEmpty());
    EXPECT_EQ(headerLines(printoutHtml(item).html).first(), "From: ann@example.com");
}

// The zone this process's local time follows, for as long as it lives.
class LocalZone {
public:
    explicit LocalZone(const QByteArray& zone)
        : before_(qgetenv("TZ")), had_(qEnvironmentVariableIsSet("TZ")) {
        qputenv("TZ", zone);
        tzset();
    }
    ~LocalZone() {
        if (had_)
            qputenv("TZ", before_);
        else
            qunsetenv("TZ");
        tzset();
    }

private:
    QByteArray before_;
    bool had_;
};

// The sent time as the sender's clock showed it, in UTC, in a named zone or on
// this machine's clock; each names its offset, so the page never leaves the zone
// to be guessed.
TEST(PrintoutSentTime, EveryClockNamesItsOffset) {
    ItemContent item = sampleItem();
    item.sentOn = QDateTime(QDate(2014, 9, 26), QTime(4, 27, 34), Qt::UTC);
    item.sentOffset = -3 * 3600;
    const auto sent = [&](TimeZoneChoice zone) {
        return printout::sentLine(item, TimeDetail::Minutes, zone);
    };
    using Kind = TimeZoneChoice::Kind;
    EXPECT_EQ(sent({Kind::AsWritten, {}}), "Friday, 26 September 2014 01:27 (UTC-03:00)");
    EXPECT_EQ(sent({Kind::Utc, {}}), "Friday, 26 September 2014 04:27 (UTC)");
    // Summer time in Berlin; a zone half an hour off the hour; a day later in Tokyo.
    EXPECT_EQ(sent({Kind::Zone, QTimeZone("Europe/Berlin")}),
              "Friday, 26 September 2014 06:27 (UTC+02:00)");
    EXPECT_EQ(sent({Kind::Zone, QTimeZone("Asia/Kolkata")}),
              "Friday, 26 September 2014 09:57 (UTC+05:30)");
    {
        const LocalZone tokyo("Asia/Tokyo");
        EXPECT_EQ(sent({Kind::Local, {}}), "Friday, 26 September 2014 13:27 (UTC+09:00)");
        // The windows' printout is the default, on this machine's clock.
        const QString html = printoutHtml(item).html;
        EXPECT_TRUE(html.contains("13:27 (UTC+09:00)")) << html.toStdString();
        // Without a written offset, "as written" is UTC, said as such.
        item.sentOffset.reset();
        EXPECT_EQ(sent({Kind::AsWritten, {}}), "Friday, 26 September 2014 04:27 (UTC)");
    }
}

// The page's dates are in the language of its labels whatever the machine's
// locale says; pendrel-export's line shows the seconds the Date header has.
TEST(PrintoutSentTime, IsEnglishInAnyLocaleAndShowsSecondsWhenAsked) {
    ItemContent item = sampleItem();
    item.sentOn = QDateTime(QDate(2014, 9, 26), QTime(4, 27, 34), Qt::UTC);
    item.sentOffset = -3 * 3600;
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    const QString seconds =
        printout::sentLine(item, TimeDetail::Seconds, {TimeZoneChoice::Kind::AsWritten, {}});
    const QString minutes = printout::sentLine(item, TimeDetail::Minutes, {});
    QLocale::setDefault(before);
    EXPECT_EQ(seconds, "Friday, 26 September 2014 01:27:34 (UTC-03:00)");
    EXPECT_TRUE(minutes.startsWith("Friday, 26 September 2014 ")) << minutes.toStdString();
}

// A Date header with no time that can be read prints as it was written.
TEST(PrintoutSentTime, AnUnreadableDateIsPrintedAsWritten) {
    ItemContent item = sampleItem();
    item.sentOn = {};
    item.sentAsWritten = "the day after the storm <b>";
    EXPECT_TRUE(
        headerLines(printoutHtml(item).html).contains("Sent: the day after the storm &lt;b&gt;"));
}

// A contact, an appointment or a task shows its own lines instead of a message's,
// times in the locale on the chosen clock with their zone named, a date alone as
// the date it is stored as.
TEST(PrintoutHeader, AnItemThatIsNoMessageShowsItsOwnLines) {
    ItemContent item = sampleItem();
    item.kind = "Task";
    item.fields = {{"Subject:", "File the report", {}, false},
                   {"Due date:", {}, QDateTime(QDate(2024, 3, 5), QTime(0, 0), Qt::UTC), true},
                   {"Start:", {}, QDateTime(QDate(2011, 6, 7), QTime(14, 5), Qt::UTC), false}};
    using Kind = TimeZoneChoice::Kind;
    EXPECT_EQ(headerLines(printoutHtml(item, {}, {}, {}, {Kind::AsWritten, {}}).html),
              QStringList({"Subject: File the report", "Due date: Tuesday, 5 March 2024",
                           "Start: Tuesday, 7 June 2011 14:05 (UTC)"}));
    EXPECT_EQ(
        headerLines(printoutHtml(item, {}, {}, {}, {Kind::Zone, QTimeZone("Europe/Berlin")}).html)
            .last(),
        "Start: Tuesday, 7 June 2011 16:05 (UTC+02:00)");
}

TEST(PrintoutHeader, EscapesEveryValue) {
    ItemContent item = sampleItem();
    item.subject = "<script>x()</script> & \"quoted\" %1";
    item.senderName = "<b>Eve</b>";
    item.attachments = {picture("a<b>.png", "")};
    const QString html = printoutHtml(item).html;
    EXPECT_FALSE(html.contains("<script>"));
    EXPECT_FALSE(html.contains("<b>"));
    EXPECT_TRUE(html.contains("<title>&lt;script&gt;x()&lt;/script&gt; &amp; &quot;quoted&quot; "
                              "%1</title>"));
    EXPECT_TRUE(html.contains("<td><bdi>a&lt;b&gt;.png</bdi></td>"));
}

// A mark that turns the direction in one attachment's name ends with that name:
// the names after it read as they are.
TEST(PrintoutHeader, EachAttachmentNameIsIsolated) {
    ItemContent item = sampleItem();
    item.attachments = {picture(QString::fromUtf8("in\u202Efdp.exe"), ""),
                        picture("notes.png", "")};
    EXPECT_TRUE(printoutHtml(item).html.contains(
        QString::fromUtf8("<td><bdi>in\u202Efdp.exe</bdi>; <bdi>notes.png</bdi></td>")));
}

TEST(PrintoutBody, PlainTextIsEscapedAndKeepsItsLineBreaksAndWraps) {
    ItemContent item = sampleItem();
    item.plainBody = "1 < 2 && 3 > 2\r\nsecond line\rthird";
    item.rtfBody = "{\\rtf1 ignored}";
    const QString html = printoutHtml(item).html;
    EXPECT_TRUE(html.contains("<div>1 &lt; 2 &amp;&amp; 3 &gt; 2\nsecond line\nthird</div>"));
    EXPECT_TRUE(html.contains(QRegularExpression(
        R"(\.pendrel-plain \{[^}]*white-space: pre-wrap; word-wrap: break-word;)")));
}

// Past the limits the page prints the start, never half a character or reference,
// says how much it leaves out, and hands the whole text over.
TEST(PrintoutBody, WhatIsLongerThanAPrintoutHoldsPrintsInPartAndComesWhole) {
    const printout::TextLimits limits{1000, 5, 40};
    ItemContent item = sampleItem();
    item.subject = QString("s").repeated(39) + QString::fromUtf8("\U0001F600") + "tail";
    item.plainBody = "abc&def\r\nlast line";
    platform::PageDocument page = printoutHtml(item, {}, {}, limits);
    EXPECT_TRUE(page.html.contains("<td>" + QString("s").repeated(39) +
                                   " <span class=\"pendrel-left-out\">[6 more "
                                   "characters not printed]</span></td>"));
    EXPECT_TRUE(page.html.contains("<div>abc&amp;d</div></div><p class=\"pendrel-left-out\">[The "
                                   "rest of this message is not printed: 12 more characters"));
    EXPECT_FALSE(page.html.contains("last line"));
    EXPECT_EQ(page.notes,
              QStringList({"body printed in part: the first 5 of its 17 characters",
                           "Subject printed in part: the first 39 of its 45 characters"}));
    ASSERT_EQ(page.partlyPrinted.size(), 2);
    EXPECT_EQ(page.partlyPrinted[0].name, "message-header.txt");
    EXPECT_EQ(page.partlyPrinted[0].data, ("Subject: " + item.subject + "\n").toUtf8());
    EXPECT_EQ(page.partlyPrinted[1].name, "message-body.txt");
    EXPECT_EQ(page.partlyPrinted[1].data, "abc&def\nlast line");

    // HTML whose text is past the limit prints as text, and shows none of its
    // pictures: they are listed as attachments instead.
    item.subject = "Short";
    item.htmlBody = "<p>one two three</p><img src=\"cid:logo\">";
    item.attachments = {picture("logo.png", "logo")};
    page = printoutHtml(item, {}, {}, limits);
    EXPECT_TRUE(page.pictures.isEmpty());
    EXPECT_TRUE(headerLines(page.html).contains("Attachments: logo.png"));
    EXPECT_EQ(page.notes.value(0), "HTML body printed as text: it is longer than one printout "
                                   "lays out as markup");
    ASSERT_EQ(page.partlyPrinted.size(), 1);
    EXPECT_EQ(page.partlyPrinted[0].data, item.htmlBody);
    // So does HTML whose markup is past the limit, whole when its text fits.
    page = printoutHtml(item, {}, {}, {10, 1000, 1000});
    EXPECT_TRUE(page.html.contains("<div>one two three</div>"));
    EXPECT_TRUE(page.partlyPrinted.isEmpty());
    // Within the limits nothing is left out.
    page = printoutHtml(item);
    EXPECT_TRUE(page.notes.isEmpty() && page.partlyPrinted.isEmpty());
    EXPECT_EQ(page.pictures.size(), 1);
}

TEST(PrintoutBody, HtmlBodyWinsOverPlainTextAndBlankHtmlDoesNot) {
    ItemContent item = sampleItem();
    item.htmlBody = "<p>From the <i>HTML</i> body</p>";
    EXPECT_TRUE(printoutHtml(item).html.contains("<p>From the <i>HTML</i> body</p>"));
    EXPECT_FALSE(printoutHtml(item).html.contains("the figures are attached"));
    item.htmlBody = " \r\n ";
    EXPECT_TRUE(printoutHtml(item).html.contains("the figures are attached"));
}

TEST(InlineImages, SniffsTheTypeOfUntypedPictures) {
    EXPECT_EQ(printout::sniffImageType(test::pngBytes(1, 1, Qt::blue)), "image/png");
    EXPECT_EQ(printout::sniffImageType("\xff\xd8\xff\xe0....JFIF"), "image/jpeg");
    EXPECT_EQ(printout::sniffImageType("GIF89a...."), "image/gif");
    EXPECT_EQ(printout::sniffImageType("plain text"), "");
}

} // namespace
