/*
 * Unpacks an RTF body stored behind a 16-byte header. It checks the sizes against the bytes
 * actually held, then either copies a stored-whole body or verifies a checksum and runs the
 * decompressor. The decompressor keeps a 4096-byte ring dictionary, preloaded with kPreload. Flag
 * bytes choose between literal bytes and two-byte back-references into the dictionary, and every
 * byte produced is also written back into it.
 */
#include "readers/rtf/CompressedRtf.h"

#include "platform/Failure.h"

#include <QtEndian>
#include <array>

namespace pendrel::readers {

namespace {

constexpr quint32 kCompressed = 0x75465a4c;   // "LZFu"
constexpr quint32 kUncompressed = 0x414c454d; // "MELA"
constexpr int kHeaderSize = 16;
// Reference offsets are 12 bits, so they reach every byte of a 4096-byte dictionary.
constexpr int kDictionarySize = 4096;

// What the dictionary holds before the first byte is read.
constexpr char kPreload[] =
    "{\\rtf1\\ansi\\mac\\deff0\\deftab720{\\fonttbl;}{\\f0\\fnil \\froman \\fswiss \\fmodern "
    "\\fscript \\fdecor MS Sans SerifSymbolArialTimes New RomanCourier{\\colortbl\\red0\\green0"
    "\\blue0\r\n\\par \\pard\\plain\\f0\\fs20\\b\\i\\u\\tab\\tx";
// sizeof counts the terminating zero of the literal, which is not part of the preload.
constexpr int kPreloadSize = sizeof(kPreload) - 1;

// The most RTF one compressed byte can give: a flag byte and eight references
// of two bytes each, 17 bytes in all, give at most 8 * 17 bytes.
constexpr qint64 kMostPerByte = 8;

Failure damaged(const QString& why) {
    return Failure(QStringLiteral("The RTF body is damaged: ") + why);
}

quint32 crcOf(const char* data, qsizetype size) {
    // The table is built once, on first use, from the reflected polynomial 0xedb88320.
    static const auto table = [] {
        std::array<quint32, 256> t{};
        for (quint32 i = 0; i < 256; ++i) {
            quint32 c = i;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xedb88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    // The sum starts at zero and is not inverted at the end, unlike the usual CRC-32.
    quint32 crc = 0;
    for (qsizetype i = 0; i < size; ++i)
        crc = table[(crc ^ static_cast<quint8>(data[i])) & 0xff] ^ (crc >> 8);
    return crc;
}

} // namespace

QByteArray decompressRtf(const QByteArray& stored) {
    if (stored.size() < kHeaderSize)
        throw damaged(QStringLiteral("its header is cut short"));
    const auto* header = reinterpret_cast<const uchar*>(stored.constData());
    const quint32 storedSize = qFromLittleEndian<quint32>(header);
    const quint32 rawSize = qFromLittleEndian<quint32>(header + 4);
    const quint32 form = qFromLittleEndian<quint32>(header + 8);
    const quint32 crc = qFromLittleEndian<quint32>(header + 12);
    // The first size counts what follows it: the rest of the header and the data.
    if (storedSize < kHeaderSize - 4 ||
        storedSize - (kHeaderSize - 4) > stored.size() - kHeaderSize)
        throw damaged(QStringLiteral("it declares %1 bytes and holds %2")
                          .arg(storedSize)
                          .arg(stored.size() - 4));
    const char* data = stored.constData() + kHeaderSize;
    // Any bytes past the declared size are ignored.
    const qsizetype dataSize = storedSize - (kHeaderSize - 4);

    if (form == kUncompressed) {
        if (rawSize > dataSize)
            throw damaged(QStringLiteral("it declares %1 bytes of RTF and holds %2")
                              .arg(rawSize)
                              .arg(dataSize));
        // rawSize was just checked against dataSize, so this copy stays inside the input.
        return QByteArray(data, rawSize);
    }
    if (form != kCompressed)
        throw damaged(QStringLiteral("its form is unknown"));
    // The checksum covers only the compressed data, not the header.
    if (crcOf(data, dataSize) != crc)
        throw damaged(QStringLiteral("its checksum does not match"));
    // Caps the reservation below, so 20 compressed bytes may declare at most 160 bytes of RTF.
    if (rawSize > dataSize * kMostPerByte)
        throw damaged(QStringLiteral("it declares %1 bytes of RTF, more than %2 compressed bytes "
                                     "can give")
                          .arg(rawSize)
                          .arg(dataSize));

    std::array<char, kDictionarySize> dictionary{};
    std::copy(kPreload, kPreload + kPreloadSize, dictionary.begin());
    // The first byte written goes right after the preload, and the ring wraps back to zero at
    // 4096.
    int write = kPreloadSize;
    QByteArray rtf;
    rtf.reserve(rawSize);
    qsizetype in = 0;
    while (in < dataSize) {
        const quint8 flags = static_cast<quint8>(data[in++]);
        // Bits are taken lowest first; when the data ends partway through a flag byte's eight
        // entries, the rest of that byte is ignored.
        for (int bit = 0; bit < 8 && in < dataSize; ++bit) {
            if ((flags & (1 << bit)) == 0) {
                const char c = data[in++];
                dictionary[write] = c;
                write = (write + 1) % kDictionarySize;
                rtf.append(c);
            } else {
                if (in + 2 > dataSize)
                    throw damaged(QStringLiteral("a reference is cut short"));
                const quint16 reference = qFromBigEndian<quint16>(data + in);
                in += 2;
                // The high 12 bits give where to copy from and the low 4 bits the length less two:
                // 0x1236 copies 8 bytes from offset 0x123.
                int offset = reference >> 4;
                const int length = (reference & 0x0f) + 2;
                // A reference to where the next byte would be written ends the data.
                if (offset == write) {
                    if (rtf.size() != static_cast<qsizetype>(rawSize))
                        throw damaged(QStringLiteral("it gives %1 bytes of RTF, not %2")
                                          .arg(rtf.size())
                                          .arg(rawSize));
                    return rtf;
                }
                for (int i = 0; i < length; ++i) {
                    // Bytes are copied one at a time, each written into the dictionary before the
                    // next is read, so a copy may overlap the bytes it is writing.
                    const char c = dictionary[offset];
                    offset = (offset + 1) % kDictionarySize;
                    dictionary[write] = c;
                    write = (write + 1) % kDictionarySize;
                    rtf.append(c);
                }
            }
            // Checked after every literal or reference, so output overrunning the declared size
            // stops within 17 bytes of it.
            if (rtf.size() > static_cast<qsizetype>(rawSize))
                throw damaged(QStringLiteral("it gives more than the %1 bytes of RTF it declares")
                                  .arg(rawSize));
        }
    }
    // Data that runs out without the end reference still gave what it declared.
    if (rtf.size() != static_cast<qsizetype>(rawSize))
        throw damaged(
            QStringLiteral("it gives %1 bytes of RTF, not %2").arg(rtf.size()).arg(rawSize));
    // Reaching the end of the data without an end marker still succeeds if the output size
    // matches.
    return rtf;
}

} // namespace pendrel::readers
