// The mbox index over boxes the test writes: each message found is the bytes
// written for it, whether its "From " line follows a blank line or the body
// directly, in CRLF files, when the last ends without a line end, and across the
// reader's 64 KiB pieces.
#include "readers/mbox/MboxIndex.h"

#include <QBuffer>
#include <gtest/gtest.h>

namespace {

QList<QByteArray> messagesOf(const QByteArray& box) {
    QBuffer device;
    device.setData(box);
    EXPECT_TRUE(device.open(QIODevice::ReadOnly));
    QList<QByteArray> found;
    for (const pendrel::readers::MboxRange& range : pendrel::readers::indexMbox(device))
        found << box.mid(range.begin, range.end - range.begin);
    return found;
}

} // namespace

TEST(MboxIndexTest, EachMessageIsTheBytesWrittenForIt) {
    const QByteArray from = "From ann@example.org Mon Jan  1 10:00:00 2024\n";
    const QByteArray a = "Subject: a\n\nFirst.\n";
    const QByteArray b = "Subject: b\n\nSecond.\n>From the archive\n";
    const QByteArray ends = "Subject: c\n\nNo line end";
    const QByteArray crlfFrom = "From ann@example.org Mon Jan  1 10:00:00 2024\r\n";
    const QByteArray crlf = "Subject: d\r\n\r\nFourth.\r\n";
    // A line longer than a piece, whose rest starts "From " at the piece's start
    // with a header after it: no separator, as it starts no line.
    const QByteArray wide =
        "Subject: wide\n\n" + QByteArray(64 * 1024 - 1, 'x') + from + "Subject: inside\n";
    const struct {
        const char* what;
        QByteArray box;
        QList<QByteArray> messages;
    } cases[] = {
        {"blank lines", from + a + "\n" + from + b + "\n" + from + a, {a, b, a}},
        {"no blank line", from + a + from + b + from + a, {a, b, a}},
        {"no line end at the end", from + a + "\n" + from + ends, {a, ends}},
        {"CRLF", crlfFrom + crlf + "\r\n" + crlfFrom + crlf, {crlf, crlf}},
        {"a line past a piece", from + wide + "\n" + from + a, {wide, a}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(messagesOf(c.box), c.messages);
    }
}
