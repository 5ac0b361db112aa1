// The cleaning of message HTML on its own: what a message keeps, the bypasses of
// hand-written cleaners, its style sheets, and the pictures it carries.
#include "printout/MailHtml.h"

#include "HtmlOracle.h"
#include "PdfProbe.h"
#include "printout/CssCleaner.h"
#include "printout/PrintoutHtml.h"
#include "support/HtmlShapes.h"
#include "support/PeakMemory.h"

#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <gtest/gtest.h>
#include <limits>

using namespace pendrel;
using mail::AttachmentContent;
using mail::ItemContent;
using printout::PagePictures;
using printout::PictureLimits;

namespace {

// The cleaning alone: no limit on what the printout lays out.
QString cleaned(const QString& html, const QList<AttachmentContent>& attachments = {}) {
    PagePictures pictures(attachments);
    constexpr qsizetype kAll = std::numeric_limits<qsizetype>::max();
    return printout::cleanMail(html, pictures, {kAll, kAll, kAll}).html;
}

// As text that a failure shows whole.
std::string clean(const QString& html) {
    return cleaned(html).toStdString();
}

QString cleanCss(const QString& css) {
    return printout::cleanCss(css, [](const QString& address) -> std::optional<QString> {
        if (address.startsWith("cid:known"))
            return QStringLiteral("pendrel-page://picture/k");
        return std::nullopt;
    });
}

AttachmentContent picture(const QString& fileName, const QString& contentId, QByteArray data,
                          const QString& mimeType = "image/png") {
    return {fileName, contentId, mimeType, std::move(data), false, {}, {}};
}

TEST(MailHtmlCleaning, KeepsWhatAMessageShows) {
    EXPECT_EQ(clean(test::kWordMessage),
              R"(<style>p.MsoNormal { margin: 0cm; font-family: "Calibri", sans-serif }</style>)"
              R"(<div lang="EN-GB" style="tab-interval:36pt"><div class="WordSection1">)"
              R"(<p class="MsoNormal">Dear Bob,</p>)"
              R"(<table border="0" cellpadding="2" width="100%"><tbody><tr>)"
              R"(<td bgcolor="#eeeeee" valign="top">)"
              R"(<font face="Arial" color="red" size="2">1 &lt; 2 &amp; "3"</font></td></tr>)"
              R"(</tbody></table>)"
              R"(<p>See <a href="https://example.com/a?b=1&amp;c=2">the site</a>)"
              R"( or <a href="mailto:ann@example.com">write</a>.</p><pre>  two  spaces</pre>)"
              R"(</div></div>)");
}

TEST(MailHtmlCleaning, RemovesWhatRunsNavigatesOrFetches) {
    // An object shows its fallback, as it does where plug-ins are off; a tag cut
    // off by the end of the text is no tag.
    EXPECT_EQ(clean(test::kRunsNavigatesOrFetches),
              R"(<div><p class="intro" title="t">Hello</p>fallbackkept--&gt;Go)"
              R"(<img alt="remote"> 1 &lt; 2 </div>)");
}

// The rest of the message, which a browser reads as the script's or the frame's
// text, is not left out: the message prints as its text.
TEST(MailHtmlCleaning, UnclosedScriptOrFrameHidesNothing) {
    EXPECT_EQ(clean("<p>a</p><script>x<p>b</p>"),
              "<div style=\"white-space: pre-wrap\"><div>axb</div></div>");
    EXPECT_EQ(clean("<p>a</p><iframe src=x><p>b</p>"),
              "<div style=\"white-space: pre-wrap\"><div>ab</div></div>");
    EXPECT_EQ(clean("<script>a</scripts></script><p>b</p>"), "<div><p>b</p></div>");
}

TEST(MailHtmlCleaning, TextShownAsWrittenStaysText) {
    // xmp and plaintext show their markup as text: it must stay text.
    EXPECT_EQ(clean("<xmp><img src=x onerror=alert(1)></xmp>"),
              "<div><pre>&lt;img src=x onerror=alert(1)&gt;</pre></div>");
    EXPECT_EQ(clean("<plaintext></plaintext><script>x</script>"),
              "<div><pre>&lt;/plaintext&gt;&lt;script&gt;x&lt;/script&gt;</pre></div>");
}

// Shapes known to get past cleaners whose reading of the text differs from the
// browser's, or that forget a way of fetching or running.
TEST(MailHtmlCleaning, NoKnownBypassSurvives) {
    for (const QString& html : test::knownBypasses()) {
        const QString out = cleaned(html);
        EXPECT_EQ(fuzz::unsafeContent(out).toStdString(), "")
            << html.toStdString() << "\n -> " << out.toStdString();
    }
}

// HTML that the parser puts inside MathML or SVG, which the cleaner leaves out whole:
// the rest of the body would be missing from the page without a word.
TEST(MailHtmlCleaning, TextTheCleanedPageWouldLosePrintsAsText) {
    const QString rest = "<p>rest &amp; <img src=x onerror=alert(1)> more</p>";
    for (const QString& html :
         {"<p>before</p><math><mi>x" + rest,
          "before<form><math><mtext></form><form><mglyph><style></math>" + rest,
          "before<svg><foreignObject>" + rest}) {
        PagePictures pictures({});
        const printout::CleanedMailHtml out = printout::cleanMail(html, pictures);
        EXPECT_EQ(out.road, printout::MailHtmlRoad::TextWouldBeLost) << html.toStdString();
        EXPECT_TRUE(out.html.contains("before")) << out.html.toStdString();
        EXPECT_TRUE(out.html.contains("rest &amp;  more")) << out.html.toStdString();
        EXPECT_FALSE(out.html.contains("<img")) << out.html.toStdString();
    }
    // MathML's own text is left out as before, and the rest of the message printed.
    PagePictures pictures({});
    const printout::CleanedMailHtml formula =
        printout::cleanMail("<math><mi>x</mi><mo>=</mo><mn>1</mn></math><p>rest</p>", pictures);
    EXPECT_EQ(formula.road, printout::MailHtmlRoad::Cleaned);
    EXPECT_EQ(formula.html.toStdString(), "<div><p>rest</p></div>");
}

TEST(MailHtmlCleaning, DeepNestingIsNoCrash) {
    const QString html = QString("<div><b>").repeated(2000) + "deep";
    const QString out = cleaned(html);
    EXPECT_TRUE(out.contains("deep"));
    EXPECT_EQ(out.count("<div>"), out.count("</div>"));
}

TEST(MailHtmlCleaning, NestingNoMailReachesPrintsAsTextInsteadOfHangingTheParser) {
    // Parsed, this takes the parser minutes; as text it takes no time at all.
    const QString html = QString("<div><b>").repeated(50000) +
                         "deep &amp; <script>alert(1)</script><img src=x onerror=y> 1 < 2";
    const QString out = cleaned(html);
    EXPECT_TRUE(out.contains("deep &amp; "));
    EXPECT_TRUE(out.contains("1 &lt; 2"));
    EXPECT_FALSE(out.contains("<script"));
    EXPECT_FALSE(out.contains("<img"));
    EXPECT_FALSE(out.contains("<b>"));
    // Ordinary long mail, many elements but shallow, is parsed as before.
    const QString wide =
        QString("<p><b>x</b> <i>y</i></p><table><tr><td>z</td></tr></table>").repeated(20000);
    EXPECT_TRUE(cleaned(wide).contains("<b>x</b>"));
}

using pendrel::test::peakMegabytes;

// Messages built to make the parser's time or memory explode, each of them cleaned
// (parsed, or shown as text) in a small part of a message's time and memory. Before
// the bounds, these took from 5 seconds to minutes and up to 6 GB.
TEST(MailHtmlCleaning, HostileShapesCleanWithinTheCostBound) {
    const QStringList shapes = {
        // Deep, then stray end tags, each a parse error that copied the open elements.
        QString("<div>").repeated(4000) + QString("</x>").repeated(200000),
        // End tags that close nothing, hidden in comments or stray.
        QString("<div><!--</a>-->").repeated(120000) + QString("</div>").repeated(120000),
        QString("<div></b>").repeated(20000),
        // End tags the parser does not let close what they name.
        QString("<a><div></a>").repeated(20000),
        QString("<div title=\"</div>\">").repeated(20000),
        QString("<div><object></div>").repeated(20000),
        QString("<div><b id=%1></div>").repeated(20000),
        // Comments and attributes as a style's text read them, hiding the tags after it.
        "<style><!--</style>" + QString("<div>").repeated(20000) + "-->",
        "<style><a title=\"" + QString("</style><div>").repeated(20000) + "\">",
        // Shallow enough, but every end tag has the parser look through 4,000 elements.
        QString("<b>").repeated(4000) + QString("</x>").repeated(1000000),
        // Shallow, but elements enough for the parser's tree to take gigabytes.
        QString("<i>x</i>").repeated(1500000),
        // Raw text whose near-miss end tags follow in thousands, each start tag of
        // it once read to the end of the message (found by the fuzz target).
        QString("<svg><title>x</title\u0005</svg>").repeated(40000) + "</title>",
    };
    for (const QString& html : shapes) {
        const double before = peakMegabytes();
        QElapsedTimer timer;
        timer.start();
        const QString out = cleaned(html + "the end");
        EXPECT_LT(timer.elapsed(), 5000) << html.left(60).toStdString();
        EXPECT_LT(peakMegabytes() - before, 200) << html.left(60).toStdString();
        EXPECT_TRUE(out.contains("the end")) << html.left(60).toStdString();
    }
}

// The engine took 48 s to lay out one line of 360,000 characters: a message printed
// as text has no line longer than 2,000 characters in one block, and no character
// reference is cut in two.
TEST(MailHtmlCleaning, TextWithoutLineBreaksPrintsInBlocksTheEngineLaysOutQuickly) {
    const QString out =
        cleaned(QString("<div>").repeated(5000) + QString("a&amp;b").repeated(3000));
    EXPECT_EQ(out.count("&amp;"), 3000);
    for (const QString& block : out.split(QRegularExpression("</?div[^>]*>"), Qt::SkipEmptyParts))
        EXPECT_LE(block.size(), 2010);
}

TEST(MailHtmlCleaning, TheOracleSeesWhatWouldRunOrFetch) {
    // The judge of the test above and of the fuzz target must itself catch these.
    EXPECT_NE(fuzz::unsafeContent("<img src=x onerror=alert(1)>"), "");
    EXPECT_NE(fuzz::unsafeContent("<svg><title><script>alert(1)</script></title></svg>"), "");
    EXPECT_NE(fuzz::unsafeContent(R"(<META HTTP-EQUIV="&#82efresh" CONTENT="0">)"), "");
    EXPECT_NE(fuzz::unsafeContent("<a href=\"jav&#x09;ascript:x\">j</a>"), "");
    EXPECT_NE(fuzz::unsafeContent("<p style=\"background:\\75rl(http://x/)\">"), "");
    EXPECT_NE(fuzz::unsafeContent("<style>@import 'x';</style>"), "");
    // A string is not fetched, whatever it says.
    EXPECT_EQ(fuzz::unsafeContent("<style>p { content: \"url(http://x/)\" }</style>"), "");
    EXPECT_EQ(
        fuzz::unsafeContent("<p style=\"background:url(pendrel-page://picture/ab)\">"
                            "<a href=\"https://x/\">x</a><img src=\"pendrel-page://picture/ab\">"),
        "");
}

TEST(CssCleaning, KeepsOrdinaryStylesAsWritten) {
    const QString css =
        "p.MsoNormal, li > b { margin: 0 0 .0001pt; font-family: \"Calibri\", "
        "sans-serif; color: rgb(31, 73, 125); width: calc(100% - 2px) }\n"
        "@media print { a:not(.x) { color: #000 !important } }\n"
        "@font-face { font-family: \"Cambria Math\"; panose-1: 2 4 5 3 5 4 6 3 2 4 }";
    EXPECT_EQ(cleanCss(css), css);
    // The comment marks around Word's style sheets cost it no rule.
    EXPECT_EQ(cleanCss("<!--\np.a { margin: 0 }\n-->"), " \np.a { margin: 0 }\n-->");
    // Escaped Chinese font names, as Outlook writes them, read as their characters.
    EXPECT_EQ(cleanCss("font-family: \\5B8B\\4F53;"), QString::fromUtf8("font-family: 宋体;"));
}

TEST(CssCleaning, LeavesNoWayOutOfTheMessage) {
    EXPECT_EQ(cleanCss("@import url(http://x/a.css); p { color: red }"), " p { color: red }");
    EXPECT_EQ(cleanCss("@media screen { @import 'x'; } p{}"), "@media screen {  } p{}");
    EXPECT_EQ(cleanCss("b { background: url(http://x/b.png) no-repeat red }"),
              "b { background: none no-repeat red }");
    EXPECT_EQ(cleanCss("b { background: URL( \"cid:known@x\" ) }"),
              "b { background: url(\"pendrel-page://picture/k\") }");
    EXPECT_EQ(cleanCss("b { background: url(cid:unknown) }"), "b { background: none }");
    EXPECT_EQ(cleanCss("b { background: u\\72l(http://x/) }"), "b { background: none }");
    EXPECT_EQ(cleanCss("b { background: image-set('http://x/a.png' 1x) red }"),
              "b { background: none red }");
    EXPECT_EQ(cleanCss("b { width: expression(alert(')')) }"), "b { width: none }");
    // The text can never end the <style> element it stands in.
    EXPECT_EQ(cleanCss("b{}</style><script>x</script>"),
              "b{}\\3C /style>\\3C script>x\\3C /script>");
    EXPECT_EQ(cleanCss("b { content: \"<\\3c \" }"), "b { content: \"\\3C \\3C \" }");
}

TEST(InlinePictures, ContentIdsBecomeOnePictureInAnySpelling) {
    const QByteArray one = test::pngBytes(4, 4, Qt::red);
    const QByteArray two = test::pngBytes(4, 4, Qt::blue);
    const QList<AttachmentContent> attachments = {picture("one.png", "one@x", one),
                                                  picture("two.png", "<two@x>", two, "")};
    PagePictures pictures(attachments);
    const QString html = printout::cleanMailHtml(
        "<img src=\"cid:one@x\"><img src='CID:<one@x>'><img src=cid:%3Cone@x%3E>"
        "<img SRC=\" cid:ONE@X\"><table><tr><td background=\"cid:two@x\">",
        pictures);
    const QString a =
        platform::PageDocument::pictureAddress(platform::PageDocument::pictureName(one)).toString();
    const QString b =
        platform::PageDocument::pictureAddress(platform::PageDocument::pictureName(two)).toString();
    EXPECT_EQ(html, QString("<div><img src=\"%1\"><img src=\"%1\"><img src=\"%1\"><img src=\"%1\">"
                            "<table><tbody><tr><td background=\"%2\"></td></tr></tbody></table>"
                            "</div>")
                        .arg(a, b));
    ASSERT_EQ(pictures.shown().size(), 2);
    EXPECT_EQ(pictures.shown().value(platform::PageDocument::pictureName(two)).mimeType,
              "image/png"); // sniffed: the attachment declares no type
    EXPECT_EQ(pictures.inlined(), QSet<qsizetype>({0, 1}));
}

TEST(InlinePictures, FallsBackToTheFileNameAndDropsUnknownIds) {
    const QList<AttachmentContent> attachments = {
        picture("image001.png", "", test::pngBytes(2, 2, Qt::red), "application/octet-stream"),
        {"notes.txt", "n@x", "text/plain", "text", false, {}, {}}};
    PagePictures pictures(attachments);
    const QString html = printout::cleanMailHtml(
        R"(<img src="cid:image001.png@01CC3097.BF0BAC70"><img src="cid:missing@x" alt=m>)",
        pictures);
    EXPECT_TRUE(html.startsWith(R"(<div><img src="pendrel-page://picture/)"));
    EXPECT_TRUE(html.endsWith(R"(<img alt="m"></div>)"));
    EXPECT_EQ(pictures.inlined(), QSet<qsizetype>({0}));
}

TEST(InlinePictures, DataAddressesAreServedByReferenceToo) {
    const QByteArray png = test::pngBytes(3, 3, Qt::green);
    const QString data = "data:image/png;base64," + png.toBase64();
    PagePictures pictures({});
    const QString html = printout::cleanMailHtml(
        QString("<img src=\"%1\"><p style=\"background: url('%1')\">x</p>").arg(data), pictures);
    const QString address =
        platform::PageDocument::pictureAddress(platform::PageDocument::pictureName(png)).toString();
    EXPECT_EQ(html,
              QString("<div><img src=\"%1\"><p style=\"background: url(&quot;%1&quot;)\">x</p>"
                      "</div>")
                  .arg(address));
    ASSERT_EQ(pictures.shown().size(), 1);
    EXPECT_EQ(pictures.shown().begin()->data, png);
}

TEST(InlinePictures, PicturesBeyondTheLimitsAreNamedPlaceholders) {
    ItemContent item;
    item.subject = "Holiday";
    item.htmlBody = "<img src=cid:big><img src=cid:a><img src=cid:b><img src=cid:big>";
    item.attachments = {picture("big.png", "big", QByteArray(2000, 'x')),
                        picture("a.png", "a", test::pngBytes(2, 2, Qt::red)),
                        picture("b.png", "b", test::pngBytes(2, 2, Qt::blue))};
    const platform::PageDocument page = printout::printoutHtml(item, {}, PictureLimits{1000, 1});
    EXPECT_EQ(page.pictures.size(), 1);
    EXPECT_EQ(page.html.count("[Picture not shown: big.png]"), 2);
    EXPECT_EQ(page.html.count("[Picture not shown: b.png]"), 1);
    EXPECT_TRUE(page.html.contains("<tr><th>Pictures not shown:</th><td>big.png; b.png</td></tr>"));
    EXPECT_FALSE(page.html.contains("Attachments:"));
}

// A PNG whose header declares a picture of width x height grey pixels; its data is
// cut short, as a header is all a reader of its size may look at.
QByteArray pngHeader(quint32 width, quint32 height) {
    const auto crc = [](const QByteArray& bytes) {
        quint32 c = 0xFFFFFFFF;
        for (const char byte : bytes) {
            c ^= static_cast<quint8>(byte);
            for (int k = 0; k < 8; ++k)
                c = (c >> 1) ^ (0xEDB88320 & (0 - (c & 1)));
        }
        return ~c;
    };
    const auto be32 = [](quint32 v) {
        const char bytes[] = {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
        return QByteArray(bytes, 4);
    };
    const auto chunk = [&](const QByteArray& type, const QByteArray& data) {
        return be32(data.size()) + type + data + be32(crc(type + data));
    };
    const QByteArray header = be32(width) + be32(height) + QByteArray("\x08\x00\x00\x00\x00", 5);
    return "\x89PNG\r\n\x1A\n" + chunk("IHDR", header) +
           chunk("IDAT", qCompress(QByteArray(64, '\0')).mid(4)) + chunk("IEND", {});
}

// A GIF whose header declares a picture of width x height pixels.
QByteArray gifHeader(quint16 width, quint16 height) {
    QByteArray gif("GIF89a");
    const auto le16 = [&](quint16 v) { gif.append(char(v & 0xFF)).append(char(v >> 8)); };
    le16(width);
    le16(height);
    gif.append(QByteArray(3, '\0')).append(',');
    le16(0);
    le16(0);
    le16(width);
    le16(height);
    return gif.append(QByteArray("\0\x02\x02\x44\x01\0;", 8));
}

// A picture of 1 MB that decodes to gigabytes never reaches the engine's decoder.
TEST(InlinePictures, PicturesDeclaringTooManyPixelsArePlaceholders) {
    const QByteArray bomb = pngHeader(20000, 20000);
    const QString bombData = "data:image/png;base64," + bomb.toBase64();
    // An extended (animated) WebP canvas of 16,384 x 16,384, which Qt cannot read.
    QByteArray webp = QByteArray("RIFF\0\0\0\0WEBPVP8X\x0a\0\0\0\x02\0\0\0", 24) +
                      QByteArray("\xff\x3f\0\xff\x3f\0", 6) + QByteArray(20, '\0');
    const QList<AttachmentContent> bombs = {picture("bomb.png", "bomb", bomb),
                                            picture("bomb.gif", "gif", gifHeader(20000, 20000)),
                                            picture("bomb.webp", "webp", webp)};
    PagePictures pictures(bombs);
    const QString html = printout::cleanMailHtml(
        QString("<img src=cid:bomb><p style=\"background: url('%1')\">x</p><img src=cid:gif>"
                "<img src=cid:webp>")
            .arg(bombData),
        pictures);
    EXPECT_TRUE(html.contains("[Picture not shown: bomb.webp]")) << html.toStdString();
    EXPECT_TRUE(html.startsWith("<div><span class=\"pendrel-omitted-picture\">[Picture not "
                                "shown: bomb.png]</span><p style=\"background: none\">"))
        << html.toStdString();
    EXPECT_TRUE(html.contains("[Picture not shown: bomb.gif]")) << html.toStdString();
    EXPECT_TRUE(pictures.shown().isEmpty());

    // Each within the limit for one picture, together past the page's.
    const QList<AttachmentContent> attachments = {picture("a.png", "a", pngHeader(8000, 6000)),
                                                  picture("b.png", "b", pngHeader(8001, 6000)),
                                                  picture("c.png", "c", pngHeader(8002, 6000))};
    PagePictures page(attachments);
    printout::cleanMailHtml("<img src=cid:a><img src=cid:b><img src=cid:c><img src=cid:a>", page);
    EXPECT_EQ(page.shown().size(), 2);
    EXPECT_EQ(page.omitted(), QStringList{"c.png"});
}

TEST(InlinePictures, AThousandReferencesCostThePictureOnce) {
    ItemContent item;
    item.subject = "One picture, many times";
    const QByteArray megabyte = test::pngBytes(600, 600, Qt::red) + QByteArray(1 << 20, '\0');
    item.attachments = {picture("pic.png", "pic@x", megabyte)};
    QByteArray body;
    for (int i = 0; i < 1000; ++i)
        body += "<img src=\"cid:pic@x\" width=10>";
    item.htmlBody = body;
    const platform::PageDocument page = printout::printoutHtml(item);
    EXPECT_LT(page.html.size(), 200 * 1000);
    ASSERT_EQ(page.pictures.size(), 1);
    EXPECT_EQ(page.pictures.begin()->data.size(), megabyte.size());
    EXPECT_TRUE(page.pictures.begin()->data.isSharedWith(item.attachments[0].data));
}

} // namespace
