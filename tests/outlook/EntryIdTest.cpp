#include "outlook/store/EntryId.h"

#include <gtest/gtest.h>

using namespace pendrel::outlook;

TEST(EntryIdTest, WrittenAsTheFileLaysItOutAndReadBack) {
    const EntryId id{QByteArray::fromHex("00112233445566778899aabbccddeeff"), 0x00200044};
    const QString text = formatEntryId(id);
    EXPECT_EQ(text, "00000000"
                    "00112233445566778899AABBCCDDEEFF"
                    "44002000");
    const auto back = parseEntryId(text.toLower());
    ASSERT_TRUE(back);
    EXPECT_EQ(back->storeKey, id.storeKey);
    EXPECT_EQ(back->node, id.node);
}

TEST(EntryIdTest, AnythingElseIsNotAnEntryId) {
    const QString good = formatEntryId({QByteArray(16, 'k'), 36});
    EXPECT_TRUE(parseEntryId(good));
    EXPECT_FALSE(parseEntryId(QString()));
    EXPECT_FALSE(parseEntryId(good.left(47)));
    EXPECT_FALSE(parseEntryId(good + "00"));
    EXPECT_FALSE(parseEntryId(QString(good).replace(10, 1, "G")));
    EXPECT_FALSE(parseEntryId(QString(good).replace(10, 1, QChar(0x0661)))); // an Arabic digit
    EXPECT_FALSE(parseEntryId("1" + good.mid(1)));                           // flags must be zero
}

TEST(EntryIdTest, StoreKeysFollowThePath) {
    EXPECT_EQ(storeKeyForPath("/a/b.pst").size(), kStoreKeySize);
    EXPECT_EQ(storeKeyForPath("/a/b.pst"), storeKeyForPath("/a/b.pst"));
    EXPECT_NE(storeKeyForPath("/a/b.pst"), storeKeyForPath("/a/c.pst"));
}
