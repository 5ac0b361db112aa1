#include "readers/tnef/CompressedRtf.h"

#include "readers/tnef/TnefParse.h"

#include <QtEndian>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace pendrel::readers::tnef {

namespace {

constexpr qsizetype kHeader = 16; // compressed size, raw size, form, checksum
constexpr quint32 kCompressed = 0x75465a4c;
constexpr quint32 kStoredWhole = 0x414c454d;

quint32 little32(const QByteArray& bytes, qsizetype at) {
    quint32 value = 0;
    std::memcpy(&value, bytes.constData() + at, 4);
    return qFromLittleEndian(value);
}

} // namespace

std::optional<QByteArray> decompressRtf(const QByteArray& stored) {
    if (stored.size() < kHeader || stored.size() > std::numeric_limits<int>::max() - 2)
        return std::nullopt;
    const quint32 compressedSize = little32(stored, 0);
    const quint32 rawSize = little32(stored, 4);
    const quint32 form = little32(stored, 8);
    if (compressedSize != quint64(stored.size() - 4))
        return std::nullopt;
    const qsizetype body = stored.size() - kHeader;
    if (form == kStoredWhole)
        return stored.mid(kHeader, std::min<qsizetype>(rawSize, body));
    if (form != kCompressed)
        return std::nullopt;
    // A flag byte and eight two-byte references, each copying at most 17 bytes,
    // make 136 bytes out of 17: a raw size beyond that is a lie, and the library
    // would allocate whatever it is told.
    if (quint64(rawSize) > quint64(body) * 8 + 64)
        return std::nullopt;
    // The library reads a reference's two bytes without checking that both are
    // there: two zero bytes past the end keep that read inside the buffer.
    QByteArray padded = stored;
    padded.append(2, '\0');
    variableLength value;
    value.data = reinterpret_cast<BYTE*>(padded.data());
    value.size = static_cast<int>(stored.size());
    int size = 0;
    BYTE* text = DecompressRTF(&value, &size);
    if (!text)
        return std::nullopt;
    QByteArray result(reinterpret_cast<const char*>(text),
                      std::clamp<qsizetype>(size, 0, qsizetype(rawSize)));
    std::free(text);
    return result;
}

} // namespace pendrel::readers::tnef
