/*
 * Checks that htmlToText, rtfToText and charsetForCodePage turn message bodies and code pages into
 * what a reader sees: lines joined by CRLF, table cells by tabs, hidden parts dropped, and
 * entities and escapes resolved. HTML nested too deeply to parse is read as its text. One test
 * walks the printout's cleaned and parsed document with Gumbo and compares its characters, blanks
 * aside, with htmlToText for many tricky shapes. The RTF tests cover code pages, Unicode skip
 * counts, RTF that carries an HTML original, and broken input.
 */
#include "outlook/store/BodyText.h"

#include "mail/HtmlParse.h"
#include "printout/MailHtml.h"
#include "support/HtmlShapes.h"

#include <gtest/gtest.h>
#include <vector>

using namespace pendrel::outlook;
using namespace pendrel;

// ---------------------------------------------------------------- HTML

TEST(HtmlToTextTest, KeepsOnlyWhatAReaderSees) {
    // Title, style, script and comment content are dropped, each paragraph ends in CRLF, and no
    // break follows the last one.
    EXPECT_EQ(htmlToText("<html><head><title>Title</title><style>p {color: red}</style></head>"
                         "<body><script>alert('x')</script><!-- a comment <p>not this</p> -->"
                         "<p>Hello <b>world</b></p><p>Second</p></body></html>"),
              "Hello world\r\nSecond");
    // A '>' inside a quoted attribute value, in either quote style, does not end the tag.
    EXPECT_EQ(htmlToText("<a title=\"a > b\" href='x>y'>link</a> text"), "link text");
    // Prefixed tags and a DOCTYPE leave nothing, while a '<' before a space stays as text.
    EXPECT_EQ(htmlToText("<o:p></o:p><!DOCTYPE html>1 < 2"), "1 < 2");
    // Read as the printout reads it: a CDATA section is a comment in HTML, a
    // script left open to the end makes the message read as its text, noscript and
    // an object's fallback show.
    EXPECT_EQ(htmlToText("<p>a<![CDATA[hidden]]>b</p><template>t</template>"), "ab");
    EXPECT_EQ(htmlToText("<p>a</p><script>x<p>b</p>"), "axb");
    EXPECT_EQ(htmlToText("<noscript>n</noscript> <object data=x>fallback</object>"), "n fallback");
}

TEST(HtmlToTextTest, LineBreaksFollowTheDocument) {
    // Each br is one break, so two in a row leave an empty line.
    EXPECT_EQ(htmlToText("a<br>b<br/><br>c"), "a\r\nb\r\n\r\nc");
    EXPECT_EQ(htmlToText("<div>one</div><div>two</div>three"), "one\r\ntwo\r\nthree");
    // Table cells are joined by tabs, while rows and list items end lines.
    EXPECT_EQ(htmlToText("<table><tr><td>a</td><td>b</td></tr><tr><td>c</td></tr></table>"
                         "<ul><li>x</li><li>y</li></ul>"),
              "a\tb\r\nc\r\nx\r\ny");
    // Five br between paragraphs still give only one empty line.
    EXPECT_EQ(htmlToText("<p>x</p><br><br><br><br><br><p>y</p>"), "x\r\n\r\ny");
}

TEST(HtmlToTextTest, BlanksCollapseExceptWherePreformatted) {
    // Runs of whitespace collapse to one space and the ends are trimmed.
    EXPECT_EQ(htmlToText("  a \n\t  b  \r\n c "), "a b c");
    // Non-breaking spaces survive the collapse.
    EXPECT_EQ(htmlToText("a&nbsp;&nbsp;b"), "a  b");
    // Inside pre, spaces stay and its newline becomes CRLF; collapsing resumes after it.
    EXPECT_EQ(htmlToText("<pre>a  b\n  c</pre>d  e"), "a  b\r\n  c\r\nd e");
}

TEST(HtmlToTextTest, EntitiesAreResolvedAsTheParserResolvesThem) {
    EXPECT_EQ(htmlToText("&lt;tag&gt; &amp; &quot;q&quot; &#233;&#xE9;&eacute;&Uuml; &euro;"),
              "<tag> & \"q\" \u00e9\u00e9\u00e9\u00dc \u20ac");
    // Unknown names and a bare '&' stay literal, while &#0; and a code point past U+10FFFF become
    // U+FFFD.
    EXPECT_EQ(htmlToText("&unknown; AT&T &#0; &#x110000;"), "&unknown; AT&T \ufffd \ufffd");
}

TEST(HtmlToTextTest, NestingTooDeepToParseIsReadAsItsTextAsThePrintoutShowsIt) {
    // Parsed, this would take the parser minutes.
    const QString html =
        QString("<div><b>").repeated(50000) + "deep &amp;  <script>alert(1)</script> 1 < 2";
    // In this fallback the tags go and entities resolve, but the script's text stays and the two
    // spaces are not collapsed.
    EXPECT_EQ(htmlToText(html), "deep &  alert(1) 1 < 2");
}

// The text Find reads hides and shows what the printout does: the printout's
// document, read back as a browser reads it, holds the same text.
TEST(HtmlToTextTest, ReadsTheSameTextAsThePrintout) {
    // Text outside style sheets, blanks left out: where lines break is the body
    // text's own layout.
    const auto printedText = [](const QString& html) {
        // cleanMailHtml's output is parsed and walked depth-first with an explicit stack, so the
        // 50,000-deep shape needs no recursion; style subtrees are skipped.
        printout::PagePictures pictures({});
        const mail::HtmlTree page(printout::cleanMailHtml(html, pictures));
        QString text;
        std::vector<const GumboNode*> pending{page.root()};
        while (!pending.empty()) {
            const GumboNode* node = pending.back();
            pending.pop_back();
            if (node->type == GUMBO_NODE_TEXT || node->type == GUMBO_NODE_CDATA)
                text += QString::fromUtf8(node->v.text.text);
            if (node->type != GUMBO_NODE_ELEMENT || node->v.element.tag == GUMBO_TAG_STYLE)
                continue;
            const GumboVector& children = node->v.element.children;
            // Children go onto the stack in reverse so that they come off in document order.
            for (unsigned i = children.length; i-- > 0;)
                pending.push_back(static_cast<const GumboNode*>(children.data[i]));
        }
        return text;
    };
    const auto withoutBlanks = [](QString text) {
        // All whitespace is removed before comparing, so only differences in visible characters
        // fail.
        text.removeIf([](QChar c) { return c.isSpace(); });
        return text.toStdString();
    };
    QStringList shapes = test::knownBypasses();
    shapes << test::kWordMessage << test::kRunsNavigatesOrFetches
           << "<html><head><title>Title</title></head><body>a<!-- hidden -->b</body>"
           << "<p>a<![CDATA[ hidden ]]>b</p><svg><![CDATA[ hidden ]]></svg>"
           << "<template><p>t</p></template>x<noscript><p>n</p></noscript>"
           << "<style>p {}</style><script>s</script><p>a<b>b<i>c</p>d<table><td>e"
           << "&amp; &lt;x&gt; &nbsp; &eacute; &#233; &notin; &notit; &unknown; AT&T &#0;"
           << "<textarea>t</textarea><select><option>o</select><object>f</object>"
           << "<p>a</p><script>x<p>b</p>"
           << "<p>a</p><iframe src=x><p>b</p>"
           << "<script>a</scripts></script><p>b</p>"
           << "<xmp><img src=x onerror=alert(1)></xmp>"
           << "<plaintext></plaintext><script>x</script>"
           << "<p>before</p><math><mi>x<p>rest</p>" << QString("<div><b>").repeated(2000) + "deep"
           << QString("<div><b>").repeated(50000) +
                  "deep &amp; <script>alert(1)</script><img src=x onerror=y> 1 < 2";
    for (const QString& html : shapes)
        EXPECT_EQ(withoutBlanks(htmlToText(html)), withoutBlanks(printedText(html)))
            << html.toStdString();
}

TEST(CodePageTest, CodePagesHaveTheirCharsetNames) {
    EXPECT_EQ(charsetForCodePage(1252), "windows-1252");
    EXPECT_EQ(charsetForCodePage(65001), "utf-8");
    EXPECT_EQ(charsetForCodePage(28592), "iso-8859-2");
    EXPECT_EQ(charsetForCodePage(932), "shift_jis");
    EXPECT_EQ(charsetForCodePage(20127), "us-ascii");
    // Zero and an unmapped number both give an empty QByteArray.
    EXPECT_EQ(charsetForCodePage(0), QByteArray());
    EXPECT_EQ(charsetForCodePage(12345), QByteArray());
}

// ---------------------------------------------------------------- RTF

TEST(RtfToTextTest, TextWithoutTablesAndControlWords) {
    // The font, color, generator and info groups give no text; each \par becomes CRLF except the
    // last, and \'e9 under code page 1252 gives é.
    EXPECT_EQ(rtfToText("{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fswiss Arial;}}"
                        "{\\colortbl;\\red0\\green0\\blue0;}{\\*\\generator Riched20 10.0;}"
                        "{\\info{\\title Hidden}}\\viewkind4\\uc1\\pard\\f0\\fs20 Hello\\par\r\n"
                        "World\\'e9\\par\r\n}"),
              "Hello\r\nWorld\u00e9");
    // \\, \{ and \} give the character itself, \tab gives a tab, a \* destination gives nothing
    // and \~ gives a space.
    EXPECT_EQ(rtfToText("{\\rtf1 a\\\\b\\{c\\}d\\tab e{\\*\\unknowndest hidden}\\~f}"),
              "a\\b{c}d\te f");
}

TEST(RtfToTextTest, EscapedCharactersFollowTheCodePageAndUnicodeSkips) {
    EXPECT_EQ(rtfToText("{\\rtf1\\ansi\\ansicpg1251 \\'cf\\'f0\\'e8}"), "\u041f\u0440\u0438");
    EXPECT_EQ(rtfToText("{\\rtf1\\uc1 caf\\u233?\\u8364\\'80 end}"), "caf\u00e9\u20ac end");
    EXPECT_EQ(rtfToText("{\\rtf1\\uc2 x\\u8364??y}"), "x\u20acy");
    EXPECT_EQ(rtfToText("{\\rtf1\\uc0 x\\u-10240\\u-9216 y}"), QString::fromUcs4(U"x\U00010000y"));
}

TEST(RtfToTextTest, AnHtmlOriginalGivesTheTextOfTheHtml) {
    const QByteArray rtf =
        "{\\rtf1\\ansi\\ansicpg1252\\fromhtml1 \\deff0{\\fonttbl{\\f0\\fswiss Arial;}}\r\n"
        "{\\*\\htmltag19 <html>}{\\*\\htmltag34 <head>}{\\*\\htmltag241 <style>p {}</style>}"
        "{\\*\\htmltag41 </head>}{\\*\\htmltag50 <body>}\r\n"
        "{\\*\\htmltag64 <p>}\\htmlrtf {\\htmlrtf0 Hello{\\*\\htmltag116 <br>}\\htmlrtf \\line\r\n"
        "\\htmlrtf0 World {\\*\\htmltag84 &amp;}\\htmlrtf \\'26\\htmlrtf0  more\r\n"
        "\\htmlrtf \\par\r\n\\htmlrtf0 }{\\*\\htmltag72 </p>}{\\*\\htmltag64 <p>}"
        "\\htmlrtf {\\htmlrtf0 Next\\htmlrtf \\par\\htmlrtf0 }{\\*\\htmltag72 </p>}"
        "{\\*\\htmltag58 </body>}}";
    // The text comes from the htmltag contents and the \htmlrtf0 runs; the \'26 inside \htmlrtf is
    // dropped, so '&' appears once, from the &amp; tag.
    EXPECT_EQ(rtfToText(rtf), "Hello\r\nWorld & more\r\nNext");
    // The HTML is read as HTML: its script shows nothing, its entities resolve.
    EXPECT_EQ(rtfToText("{\\rtf1\\fromhtml1 {\\*\\htmltag <script>}x < y{\\*\\htmltag </script>}"
                        "a{\\*\\htmltag &lt;}b}"),
              "a<b");
}

TEST(RtfToTextTest, BrokenDocumentsGiveWhatTextTheyHave) {
    // Unmatched closing braces at the start are ignored, and a missing final brace does not
    // matter.
    EXPECT_EQ(rtfToText("}}}{\\rtf1 abc"), "abc");
    // A \' escape cut off before its two hex digits gives nothing.
    EXPECT_EQ(rtfToText("{\\rtf1 abc\\'"), "abc");
    EXPECT_EQ(rtfToText("{\\rtf1 abc\\'4"), "abc");
    // A \bin length longer than the data ends the text after 'a'.
    EXPECT_EQ(rtfToText("{\\rtf1 a\\bin999999999 xyz}"), "a");
    EXPECT_EQ(rtfToText("{\\rtf1 a\\u99999999999999999999 b\\"), "a");
    // 100,000 nested groups still give their text.
    EXPECT_EQ(rtfToText(QByteArray(100000, '{') + "deep" + QByteArray(100000, '}')), "deep");
    // Empty input gives a null QString.
    EXPECT_EQ(rtfToText({}), QString());
}
