/*
 * Hands out the bytes of a compound file's streams. `read` sends a stream to ordinary sectors or
 * to the mini stream by its size, has Sectors follow and claim its chain, and turns any chain
 * fault into a Failure that names the streams. The mini stream's own sector list is found on the
 * first small read and kept for later ones.
 */
#include "readers/msg/cfb/CompoundFile.h"

#include "platform/Failure.h"

namespace pendrel::readers::cfb {

namespace {

quint64 sectorsFor(quint64 bytes, quint64 sectorSize) {
    return (bytes + sectorSize - 1) / sectorSize;
}

} // namespace

// `sectors_` reads from `*source_`, and `directory_` reads from `sectors_`, so this only works
// because the members are declared in that same order.
CompoundFile::CompoundFile(std::unique_ptr<Source> source)
    : source_(std::move(source)), sectors_(*source_), directory_(sectors_) {}

// A Short fault, and the empty fault passed when a sector read fails, both fall through to the
// cut-short message.
Failure CompoundFile::chainFailure(quint32 stream, const ChainFault& fault) const {
    const QString name = directory_.entry(stream).name;
    switch (fault.kind) {
    case ChainFault::Kind::Shared:
        return Failure(QStringLiteral("The file is damaged: sectors shared between streams "
                                      "(\"%1\" and \"%2\")")
                           .arg(directory_.entry(fault.other).name, name));
    case ChainFault::Kind::Loop:
        return Failure(
            QStringLiteral("The file is damaged: the sectors of its stream \"%1\" run in a loop")
                .arg(name));
    case ChainFault::Kind::Short:
    case ChainFault::Kind::None:
        break;
    }
    return Failure(QStringLiteral("The file is damaged: its stream \"%1\" is cut short").arg(name));
}

QByteArray CompoundFile::read(quint32 stream) const {
    const DirectoryEntry& entry = directory_.entry(stream);
    // This is checked before any chain is followed, so a size field claiming billions of bytes
    // never sizes the buffer below.
    if (entry.size > quint64(size()))
        throw Failure(QStringLiteral("The file is damaged: its stream \"%1\" claims %2 bytes, "
                                     "more than the file holds")
                          .arg(entry.name)
                          .arg(entry.size));
    if (entry.size == 0)
        return {};
    // A 100-byte stream takes two 64-byte mini sectors rather than a whole ordinary sector.
    if (entry.size < kMiniStreamCutoff)
        return readMini(stream, entry);
    const qint64 sectorSize = sectors_.sectorSize();
    // Only as many sectors as the size needs are claimed; a chain that ends sooner is a Short
    // fault.
    const Chain chain =
        sectors_.streamChain(entry.start, sectorsFor(entry.size, sectorSize), stream);
    if (chain.fault.kind != ChainFault::Kind::None)
        throw chainFailure(stream, chain.fault);
    QByteArray bytes(static_cast<qsizetype>(entry.size), Qt::Uninitialized);
    qint64 done = 0;
    // Sectors that follow one another in the file are read in one go.
    const std::vector<quint32>& run = chain.sectors;
    // With a chain of 5, 6, 7, 10, sectors 5 to 7 are read in one call and then 10; the last run
    // is cut to what the buffer still lacks.
    for (size_t i = 0; i < run.size();) {
        size_t end = i + 1;
        while (end < run.size() && run[end] == run[end - 1] + 1)
            ++end;
        const qint64 length = std::min<qint64>(qint64(end - i) * sectorSize, bytes.size() - done);
        if (!sectors_.read(run[i], 0, bytes.data() + done, length))
            throw chainFailure(stream, {});
        done += length;
        i = end;
    }
    return bytes;
}

// Small streams lie in 64-byte sectors of the mini stream, itself a chain of
// ordinary sectors held by the root entry.
QByteArray CompoundFile::readMini(quint32 stream, const DirectoryEntry& entry) const {
    const DirectoryEntry& root = directory_.entry(0);
    const qint64 sectorSize = sectors_.sectorSize();
    if (!miniStream_) {
        if (root.size > quint64(size()))
            throw Failure(QStringLiteral("The file is damaged: its small streams claim more bytes "
                                         "than the file holds"));
        // The root's chain is claimed under owner 0, the root's own entry.
        const Chain chain = sectors_.streamChain(root.start, sectorsFor(root.size, sectorSize), 0);
        if (chain.fault.kind != ChainFault::Kind::None)
            throw chainFailure(0, chain.fault);
        miniStream_ = chain.sectors;
    }
    const Chain chain =
        sectors_.miniChain(entry.start, sectorsFor(entry.size, kMiniSectorSize), stream);
    if (chain.fault.kind != ChainFault::Kind::None)
        throw chainFailure(stream, chain.fault);
    QByteArray bytes(static_cast<qsizetype>(entry.size), Qt::Uninitialized);
    qint64 done = 0;
    for (const quint32 mini : chain.sectors) {
        // With 512-byte sectors, mini sector 9 lies at byte 576 of the mini stream: in its chain's
        // sector 1, 64 bytes in.
        const qint64 at = qint64(mini) * kMiniSectorSize;
        const qint64 length = std::min<qint64>(kMiniSectorSize, bytes.size() - done);
        const auto which = static_cast<size_t>(at / sectorSize);
        // A mini sector past the root's size or past the mini stream's chain counts as the stream
        // being cut short.
        if (at + length > qint64(root.size) || which >= miniStream_->size() ||
            !sectors_.read((*miniStream_)[which], at % sectorSize, bytes.data() + done, length))
            throw chainFailure(stream, {});
        done += length;
    }
    return bytes;
}

} // namespace pendrel::readers::cfb
