// Encoded words of mail headers decoded as the user reads them, and left alone
// where they cannot be.
#include "express/EncodedWords.h"

#include <gtest/gtest.h>

using pendrel::express::decodeEncodedWords;

namespace {

QString decoded(const char* value) {
    return decodeEncodedWords(QString::fromUtf8(value));
}

TEST(EncodedWordsTest, BothEncodingsInSeveralCharacterSets) {
    EXPECT_EQ(decoded("=?utf-8?Q?Fw:_Cat=C3=B3lica_EAD_=E2=80=93_x?="),
              QString::fromUtf8("Fw: Católica EAD – x"));
    EXPECT_EQ(decoded("=?ISO-8859-1?q?Relat=F3rio?= mensal"),
              QString::fromUtf8("Relatório mensal"));
    EXPECT_EQ(decoded("=?windows-1252?Q?=93quoted=94_=80?="), QString::fromUtf8("“quoted” €"));
    EXPECT_EQ(decoded("=?koi8-r?B?8NLJ18XU?="), QString::fromUtf8("Привет"));
    EXPECT_EQ(decoded("=?UTF-8?B?SGVsbG8gd29ybGQ=?="), "Hello world");
    EXPECT_EQ(decoded("=?utf-8?b?w6k?="), QString::fromUtf8("é"));              // padding left out
    EXPECT_EQ(decoded("=?utf-8*pt-BR?Q?ol=C3=A1?="), QString::fromUtf8("olá")); // with a language
    EXPECT_EQ(decoded("=?gb2312?B?1tDOxA==?="), QString::fromUtf8("中文"));
}

TEST(EncodedWordsTest, AdjacentWordsJoinAndTheTextAroundThemStays) {
    // Blanks between encoded words go, blanks next to plain text stay.
    EXPECT_EQ(decoded("=?utf-8?Q?a?= =?utf-8?Q?b?=\t=?iso-8859-1?Q?=E7?="),
              QString::fromUtf8("abç"));
    EXPECT_EQ(decoded("Re:  =?utf-8?Q?x?=  tail =?utf-8?Q?y?="), "Re:  x  tail y");
    // Neighbours in two character sets are each decoded in their own.
    EXPECT_EQ(decoded("=?iso-8859-1?Q?caf=E9?= =?utf-8?Q?=E2=82=AC?="), QString::fromUtf8("café€"));
    // Words that each end with padding keep every character.
    EXPECT_EQ(decoded("=?utf-8?B?w6k=?= =?utf-8?B?w6k=?="), QString::fromUtf8("éé"));
    // A character split across two words survives.
    EXPECT_EQ(decoded("=?utf-8?B?8J+S?= =?utf-8?B?vA==?= Estagi=?utf-8?Q?=C3?==?utf-8?Q?=A1rio?="),
              QString::fromUtf8("💼 Estagiário"));
}

TEST(EncodedWordsTest, WhatCannotBeDecodedStaysAsWritten) {
    for (const char* asWritten : {
             "=?x-unknown?Q?caf=E9?= tail",       // unknown character set
             "=?utf-8?Q?abc",                     // never closed
             "=?utf-8?B?@@@?=",                   // not base64
             "=?utf-8?B?QUJDR?=",                 // base64 of impossible length
             "=?utf-8?Q?=G1?=",                   // not a hexadecimal escape
             "=?utf-8?Q?=C3?=",                   // not valid UTF-8
             "=?utf-8?X?abc?=",                   // no such encoding
             "=??Q?x?=",                          // no character set
             "=?utf-8?Q?two words?=",             // a blank inside
             "plain text, a = sign and a ? mark", // nothing encoded
         })
        EXPECT_EQ(decoded(asWritten), QString::fromUtf8(asWritten)) << asWritten;
    // A broken word beside good ones: they are decoded, blanks next to it kept.
    EXPECT_EQ(decoded("=?utf-8?Q?ok?= =?utf-8?Q?=FF?= =?utf-8?Q?fine?="),
              "ok =?utf-8?Q?=FF?= fine");
    EXPECT_EQ(decoded("=?x-unknown?Q?a?= =?utf-8?Q?b=C3=A9?="),
              QString::fromUtf8("=?x-unknown?Q?a?= bé"));
}

TEST(EncodedWordsTest, ControlCharactersADecodedWordCarriesBecomeBlanks) {
    EXPECT_EQ(decoded("=?utf-8?Q?a=0D=0Ab=00c=1Bd=7Fe=09f?="), "a  b c d e f");
}

} // namespace
