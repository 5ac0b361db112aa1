#include "mail/TextDecoding.h"

#include <gtest/gtest.h>

using namespace pendrel::mail;

namespace {

TEST(MailText, ReadsTheDeclaredCharacterSet) {
    EXPECT_EQ(decodeMailText("\xcf\xf0\xe8\xe2\xe5\xf2", "windows-1251"), u"Привет");
    EXPECT_EQ(decodeMailText("\x93\xfa\x96\x7b", "Shift_JIS"), u"日本");
    EXPECT_EQ(decodeMailText("\xf0\xd2\xc9", "KOI8-R"), u"При");
    EXPECT_EQ(decodeMailText("caf\xe9", "windows-1252"), u"café");
}

// Wrong, unknown and missing names all end in the same place: UTF-8 when the
// bytes are valid UTF-8, Windows-1252 otherwise, and never a replacement mark.
TEST(MailText, FallsBackToTheLegacyRuleWhenTheNameDoesNotFit) {
    EXPECT_EQ(decodeMailText("caf\xc3\xa9", {}), u"café");
    EXPECT_EQ(decodeMailText("caf\xe9", {}), u"café");
    EXPECT_EQ(decodeMailText("caf\xe9", "utf-8"), u"café");
    EXPECT_EQ(decodeMailText("caf\xc3\xa9", "us-ascii"), u"café");
    EXPECT_EQ(decodeMailText("caf\xe9", "x-no-such-charset"), u"café");
    // Bytes that cannot be Shift_JIS are not shown as broken Shift_JIS.
    const QString text = decodeMailText("\x81\x20ok", "Shift_JIS");
    EXPECT_FALSE(text.contains(QChar::ReplacementCharacter)) << text.toStdString();
    EXPECT_EQ(text, u"\u0081 ok");
}

// A decoder keeps an unfinished character for more bytes to come; the text of a
// part is whole, so a character cut short at its end must not vanish with it.
TEST(MailText, ATextCutShortInsideACharacterKeepsItsLastByte) {
    const QString text = decodeMailText("\x93\xfa\x96", "Shift_JIS");
    EXPECT_EQ(text, u"\u201c\u00fa\u2013");
    EXPECT_EQ(decodeMailText("caf\xc3", "utf-8"), u"caf\u00c3");
}

TEST(MailText, KnowsWhichNamesQtCanDecode) {
    EXPECT_TRUE(isKnownCharset("utf-8"));
    EXPECT_TRUE(isKnownCharset("windows-1251"));
    EXPECT_FALSE(isKnownCharset("x-no-such-charset"));
    EXPECT_FALSE(isKnownCharset({}));
}

TEST(HtmlText, UsesTheGivenCharsetThenTheDeclaredOneThenTheLegacyRule) {
    EXPECT_EQ(decodeHtml("<meta charset=\"iso-8859-2\">\xb1", {}),
              "<meta charset=\"iso-8859-2\">\u0105");
    const QByteArray koi8 =
        "<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=koi8-r\">"
        "\xf0\xd2\xc9";
    EXPECT_TRUE(decodeHtml(koi8, "x-no-such-charset").endsWith(u"При"));
    // A name Qt knows wins over the document's own declaration.
    EXPECT_TRUE(decodeHtml(koi8, "windows-1251").endsWith(u"рТЙ"));
    EXPECT_EQ(decodeHtml("caf\xe9", "no-such-charset"), u"café");
    EXPECT_EQ(declaredHtmlCharset("<html><p>charset=utf-8</p>"), QByteArray());
}

TEST(HtmlText, ReadsLatin1AsWindows1252) {
    EXPECT_EQ(decodeHtml("caf\xe9 \x80", "ISO-8859-1"), u"café €");
    EXPECT_EQ(decodeHtml("\x93q\x94", "latin1"), u"\u201cq\u201d");
}

TEST(HtmlText, AByteOrderMarkWinsAndIsNotText) {
    EXPECT_EQ(decodeHtml("\xef\xbb\xbfhi", "utf-8"), u"hi");
    EXPECT_EQ(decodeHtml(QByteArray("\xff\xfe"
                                    "h\0i\0",
                                    6),
                         "windows-1252"),
              u"hi");
}

} // namespace
