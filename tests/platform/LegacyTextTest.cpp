#include "platform/LegacyText.h"

#include <gtest/gtest.h>

using namespace pendrel::platform;

TEST(LegacyTextTest, ValidUtf8IsReadAsUtf8) {
    EXPECT_EQ(decodeLegacyText("caf\xC3\xA9 \xE2\x82\xAC"), QString::fromUtf8("café €"));
    EXPECT_EQ(decodeLegacyText("plain"), "plain");
    EXPECT_EQ(decodeLegacyText(""), "");
}

TEST(LegacyTextTest, InvalidUtf8IsReadAsWindows1252KeepingEveryByte) {
    EXPECT_EQ(decodeLegacyText("caf\xE9"), QString::fromUtf8("café"));
    // A sequence cut off at the end is not UTF-8 either.
    EXPECT_EQ(decodeLegacyText("caf\xC3"), QString::fromUtf8("cafÃ"));
    const QString text = decodeLegacyText("\x80\x81\x9F\xA0\xFF");
    ASSERT_EQ(text.size(), 5);
    EXPECT_EQ(text[0].unicode(), 0x20AC); // €
    EXPECT_EQ(text[1].unicode(), 0x0081); // undefined in Windows-1252: kept as the C1 control
    EXPECT_EQ(text[2].unicode(), 0x0178); // Ÿ
    EXPECT_EQ(text[3].unicode(), 0x00A0);
    EXPECT_EQ(text[4].unicode(), 0x00FF);
}

TEST(LegacyTextTest, EncodingTurnsWhatWindows1252CannotHoldIntoOneQuestionMark) {
    EXPECT_EQ(encodeWindows1252(QString::fromUtf8("é")), QByteArray("\xE9"));
    EXPECT_EQ(encodeWindows1252(QString::fromUtf8("€…™")), QByteArray("\x80\x85\x99"));
    EXPECT_EQ(encodeWindows1252(QString::fromUtf8("Ω")), QByteArray("?"));
    // A character outside the basic plane is two UTF-16 units but one "?".
    EXPECT_EQ(encodeWindows1252(QString::fromUtf8("a\xF0\x9F\x98\x80"
                                                  "b")),
              QByteArray("a?b"));
    // Lone surrogates are not characters either.
    EXPECT_EQ(encodeWindows1252(QString(QChar(0xD83D)) + "x" + QChar(0xDE00)), QByteArray("?x?"));
}

TEST(LegacyTextTest, AllBytesSurviveARoundTrip) {
    QByteArray all;
    for (int b = 0; b < 256; ++b)
        all += static_cast<char>(b);
    const QString text = decodeWindows1252(all);
    EXPECT_EQ(text.size(), 256);
    EXPECT_EQ(encodeWindows1252(text), all);
}
