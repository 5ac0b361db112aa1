// Characters no font draws: marked where the page prints them, counted by script,
// and nothing else touched.
#include "printout/UndrawableText.h"

#include "platform/FontSet.h"

#include <QFile>
#include <gtest/gtest.h>

using namespace pendrel;
using printout::markUndrawable;

namespace {

// Fonts of Latin and Greek only.
bool latinAndGreek(char32_t c) {
    return c < 0x250 || (c >= 0x370 && c < 0x400) || c == printout::kNoFontMark;
}

TEST(UndrawableText, MarksAndCountsOnlyPrintedTextByScript) {
    const QString html = QStringLiteral(
        "<html><head><title>中文</title><style>p::before { content: \"中\"; }</style></head>"
        "<body><p title=\"中文 > x\" lang='x > 中'>Grüße αβ 中文&#x4E2D;&#20013; مرحبا "
        "😀\u200d\ufe0f\u00a0</p>"
        "<!-- 中 --><p>&amp; &#x41; &#xZZ; &#99999999;</p></body></html>");
    const printout::MarkedText marked = markUndrawable(html, latinAndGreek);
    // Outside the printed text nothing changes: the title, the style, an attribute
    // with a '>' in its value, a comment; nor references that are no characters.
    EXPECT_TRUE(marked.html.contains("<title>中文</title>"));
    EXPECT_TRUE(marked.html.contains("content: \"中\""));
    EXPECT_TRUE(marked.html.contains("title=\"中文 > x\" lang='x > 中'>"));
    EXPECT_TRUE(marked.html.contains("<!-- 中 -->"));
    EXPECT_TRUE(marked.html.contains("<p>&amp; &#x41; &#xZZ; &#99999999;</p>"));
    // Each Han character, written or referred to, is one mark; so is a character
    // beyond the first plane; a joiner, a variation selector and a space are not.
    EXPECT_TRUE(marked.html.contains(QStringLiteral("Grüße αβ □□□□ □□□□□ □\u200d\ufe0f\u00a0</p>")))
        << marked.html.toStdString();
    EXPECT_EQ(marked.notes, QStringList({"5 characters in Arabic script printed as □: no font",
                                         "1 character in Common script printed as □: no font",
                                         "4 characters in Han script printed as □: no font"}))
        << marked.notes.join("\n").toStdString();

    const printout::MarkedText whole = markUndrawable(html, [](char32_t) { return true; });
    EXPECT_EQ(whole.html, html);
    EXPECT_TRUE(whole.notes.isEmpty());
}

// The set the programs print with draws every script the printout promises, and
// a configuration of Liberation alone draws no Han and no Arabic.
TEST(UndrawableText, ThePrintedFontSetCoversItsScripts) {
    const platform::FontCoverage& printed = platform::FontCoverage::printed();
    for (const char32_t c : {U'é', U'Ω', U'Ж', U'א', U'ع', U'क', U'ก', U'中', U'あ', U'한', U'😀',
                             char32_t(printout::kNoFontMark)})
        EXPECT_TRUE(printed.covers(c)) << std::hex << uint32_t(c);

    const QString conf = QString::fromUtf8(qgetenv("XDG_CACHE_HOME")) + "/liberation.conf";
    QFile file(conf);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("<?xml version=\"1.0\"?><fontconfig>"
               "<dir>/usr/share/fonts/truetype/liberation2</dir>"
               "<cachedir prefix=\"xdg\">fontconfig</cachedir></fontconfig>");
    file.close();
    const platform::FontCoverage liberation(conf);
    EXPECT_TRUE(liberation.covers(U'é'));
    EXPECT_TRUE(liberation.covers(char32_t(printout::kNoFontMark)));
    EXPECT_FALSE(liberation.covers(U'中'));
    EXPECT_FALSE(liberation.covers(U'ع'));
}

} // namespace
