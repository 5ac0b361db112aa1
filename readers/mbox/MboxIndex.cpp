#include "readers/mbox/MboxIndex.h"

#include "platform/Failure.h"

#include <QFile>
#include <array>

namespace pendrel::readers {

namespace {

bool startsWith(const char* line, qint64 size, QByteArrayView prefix) {
    return size >= prefix.size() && QByteArrayView(line, prefix.size()) == prefix;
}

// "Name:" or "Name :" at the start of the line: a header field, as the line after
// a message's "From " line is.
bool isHeaderField(const char* line, qint64 size) {
    qint64 i = 0;
    while (i < size && line[i] > ' ' && line[i] < 0x7F && line[i] != ':')
        ++i;
    if (i == 0)
        return false;
    while (i < size && (line[i] == ' ' || line[i] == '\t'))
        ++i;
    return i < size && line[i] == ':';
}

// The time of day ("10:00") an mbox writer puts on its "From " lines.
bool hasTimeOfDay(const char* line, qint64 size) {
    const auto digit = [&](qint64 i) { return line[i] >= '0' && line[i] <= '9'; };
    for (qint64 i = 0; i + 4 < size; ++i)
        if (digit(i) && digit(i + 1) && line[i + 2] == ':' && digit(i + 3) && digit(i + 4))
            return true;
    return false;
}

} // namespace

std::vector<MboxRange> indexMbox(QIODevice& device) {
    std::vector<MboxRange> ranges;
    qint64 begin = -1; // where the message being read began; -1 before the first
    const auto close = [&](qint64 end) {
        if (begin >= 0 && end > begin)
            ranges.push_back({begin, end});
        begin = -1;
    };
    // A "From " line that starts a message if the line after it is a header field:
    // where it starts (-1: none), the blank line before it, which belongs to no
    // message, and where it ends (-1 while it has not).
    qint64 fromLine = -1;
    qint64 fromCut = 0;
    qint64 fromEnd = -1;

    // Lines are read in pieces of at most the buffer's size: a line of any length
    // costs no more memory.
    std::array<char, 64 * 1024> buffer;
    qint64 position = 0;
    bool lineStart = true;
    bool firstLine = true;
    bool firstIsFrom = false;
    qint64 blankBefore = 0; // the length of the line before when it was blank
    for (;;) {
        const qint64 size = device.readLine(buffer.data(), qint64(buffer.size()));
        if (size <= 0)
            break;
        const char* piece = buffer.data();
        const bool lineEnds = piece[size - 1] == '\n';
        if (lineStart) {
            if (fromLine >= 0 && fromEnd >= 0) {
                if (isHeaderField(piece, size)) {
                    close(fromLine - fromCut);
                    begin = fromEnd;
                }
                fromLine = -1;
            }
            if (startsWith(piece, size, "From ")) {
                // The file's first line is a separator whatever follows: that line
                // is what made the file an mbox.
                if (firstLine) {
                    firstIsFrom = true;
                } else if (blankBefore > 0 || hasTimeOfDay(piece, size)) {
                    fromLine = position;
                    fromCut = blankBefore;
                    fromEnd = -1;
                }
            }
            const bool blank = lineEnds && (size == 1 || (size == 2 && piece[0] == '\r'));
            blankBefore = blank ? size : 0;
        } else {
            blankBefore = 0;
        }
        position += size;
        if (lineEnds && firstLine) {
            firstLine = false;
            if (firstIsFrom)
                begin = position;
        }
        if (lineEnds && fromLine >= 0 && fromEnd < 0)
            fromEnd = position;
        lineStart = lineEnds;
    }
    close(position);
    return ranges;
}

std::vector<MboxRange> indexMbox(const QString& path, platform::LastLink link) {
    platform::RegularFile opened(path, link);
    if (!opened.isOpen())
        throw Failure(QStringLiteral("Cannot read %1: %2").arg(path, opened.error()));
    QFile file;
    if (!file.open(opened.release(), QIODevice::ReadOnly, QFileDevice::AutoCloseHandle))
        throw Failure(QStringLiteral("Cannot read %1: %2").arg(path, file.errorString()));
    std::vector<MboxRange> ranges = indexMbox(file);
    if (file.error() != QFileDevice::NoError)
        throw Failure(QStringLiteral("Cannot read %1: %2").arg(path, file.errorString()));
    return ranges;
}

QByteArray readMboxMessage(const QString& path, const MboxRange& range, platform::LastLink link) {
    platform::RegularFile opened(path, link);
    if (!opened.isOpen())
        throw Failure(QStringLiteral("Cannot read %1: %2").arg(path, opened.error()));
    QFile file;
    if (!file.open(opened.release(), QIODevice::ReadOnly, QFileDevice::AutoCloseHandle) ||
        !file.seek(range.begin))
        throw Failure(QStringLiteral("Cannot read %1: %2").arg(path, file.errorString()));
    QByteArray bytes = file.read(range.end - range.begin);
    if (bytes.size() != range.end - range.begin)
        throw Failure(QStringLiteral("%1 ended early (it changed while it was read)").arg(path));
    return bytes;
}

} // namespace pendrel::readers
