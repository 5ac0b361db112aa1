// A TNEF stream (winmail.dat) read as the files, bodies and subject it holds,
// and given to a message as its body.
//
// An input that starts with the signature is the stream itself. Any other is a
// recipe for a stream too long to find by chance: its first two bytes
// (little-endian) say how many times the rest repeats after the signature and
// key, so that a few bytes express tens of thousands of attributes or
// attachments. The stream is held to 20 MB, and its read to 20 s even under
// the sanitizers: past that, the read is a finding.
#include "platform/Failure.h"
#include "readers/tnef/TnefStream.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QtEndian>
#include <cstdio>
#include <cstdlib>

using namespace pendrel;

namespace {

constexpr qsizetype kMaxStream = 20 << 20;
constexpr qint64 kMaxMilliseconds = 20000;

QByteArray streamOf(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    if (bytes.startsWith("\x78\x9F\x3E\x22") || bytes.size() < 3)
        return bytes;
    const QByteArray unit = bytes.mid(2);
    const qsizetype times =
        qMin<qsizetype>(qFromLittleEndian<quint16>(bytes.constData()), kMaxStream / unit.size());
    QByteArray stream = QByteArray::fromHex("789F3E220000");
    stream.reserve(stream.size() + times * unit.size());
    for (qsizetype i = 0; i < times; ++i)
        stream += unit;
    return stream;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray stream = streamOf(data, size);
    QElapsedTimer clock;
    clock.start();
    try {
        const readers::TnefContent tnef = readers::readTnef(stream);
        mail::ItemContent content;
        readers::takeTnefBody(tnef, content);
    } catch (const Failure& failure) {
        // A refusal always says why: the report shows it.
        if (failure.description().isEmpty())
            std::abort();
    }
    if (clock.elapsed() > kMaxMilliseconds) {
        std::fprintf(stderr, "a stream of %lld bytes took %lld ms\n",
                     static_cast<long long>(stream.size()),
                     static_cast<long long>(clock.elapsed()));
        std::abort();
    }
    return 0;
}
