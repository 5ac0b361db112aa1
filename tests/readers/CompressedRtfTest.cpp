// The RTF body's decompression: a real compressed body, the uncompressed
// form, and damaged bodies.
#include "readers/rtf/CompressedRtf.h"

#include "MsgStreams.h"
#include "outlook/store/BodyText.h"
#include "platform/Failure.h"

#include <QtEndian>
#include <gtest/gtest.h>

namespace pendrel::test {
namespace {

QByteArray realCompressedRtf() {
    const MsgStreams streams(msgFixture(QStringLiteral("unicode.msg")));
    return streams.stream(QStringLiteral("__substg1.0_10090102")).value_or(QByteArray());
}

QByteArray withHeaderField(QByteArray stored, int offset, quint32 value) {
    qToLittleEndian(value, stored.data() + offset);
    return stored;
}

TEST(CompressedRtfTest, ReadsARealCompressedBody) {
    const QByteArray stored = realCompressedRtf();
    ASSERT_GT(stored.size(), 16);
    ASSERT_EQ(stored.mid(8, 4), "LZFu");
    const QByteArray rtf = readers::decompressRtf(stored);
    EXPECT_EQ(rtf.size(), qFromLittleEndian<quint32>(stored.constData() + 4));
    EXPECT_TRUE(rtf.startsWith("{\\rtf1"));
    EXPECT_TRUE(outlook::rtfToText(rtf).contains(QStringLiteral("This is a test email")));
}

TEST(CompressedRtfTest, ReadsTheUncompressedForm) {
    const QByteArray rtf = "{\\rtf1\\ansi Hello}";
    QByteArray stored(16, '\0');
    qToLittleEndian<quint32>(rtf.size() + 12, stored.data());
    qToLittleEndian<quint32>(rtf.size(), stored.data() + 4);
    stored.replace(8, 4, "MELA");
    EXPECT_EQ(readers::decompressRtf(stored + rtf), rtf);
}

TEST(CompressedRtfTest, DamageIsAFailureWithAReason) {
    const QByteArray stored = realCompressedRtf();
    ASSERT_GT(stored.size(), 100);
    QByteArray flipped = stored;
    flipped[60] = static_cast<char>(flipped[60] ^ 0x20);
    const quint32 rawSize = qFromLittleEndian<quint32>(stored.constData() + 4);
    const QList<std::pair<const char*, QByteArray>> cases = {
        {"header cut short", stored.left(10)},
        {"data cut short", stored.left(stored.size() - 20)},
        {"a byte changed", flipped},
        {"unknown form", withHeaderField(stored, 8, 0x12345678)},
        {"stored size too large", withHeaderField(stored, 0, 0x7fffffff)},
        {"RTF size far too large", withHeaderField(stored, 4, 0x40000000)},
        {"RTF size too small", withHeaderField(stored, 4, rawSize - 100)},
        {"RTF size too large", withHeaderField(stored, 4, rawSize + 100)},
    };
    for (const auto& [what, bytes] : cases) {
        SCOPED_TRACE(what);
        try {
            readers::decompressRtf(bytes);
            ADD_FAILURE() << "decompressed";
        } catch (const Failure& failure) {
            EXPECT_TRUE(
                failure.description().startsWith(QStringLiteral("The RTF body is damaged: ")))
                << failure.what();
        }
    }
}

} // namespace
} // namespace pendrel::test
