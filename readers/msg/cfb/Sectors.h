#pragma once
// The sectors of a compound file and how they are chained: the header, the
// allocation table found through the header's list of its sectors and that
// list's own chain, and the mini table of the small streams kept inside the
// mini stream. Every table is sized by the file (a sector the file does not
// hold has no entry), and every chain is followed with a mark on each sector:
// a chain that loops ends, and a sector that two streams claim is found rather
// than read once for each, so reading a file costs a few passes over its bytes
// however its chains are drawn.
#include "readers/msg/cfb/Source.h"

#include <QByteArray>
#include <cstdint>
#include <vector>

namespace pendrel::readers::cfb {

inline constexpr quint32 kNoSector = 0xFFFFFFFF;
inline constexpr quint32 kEndOfChain = 0xFFFFFFFE;
// Numbers above this one name no sector but a sector's role.
inline constexpr quint32 kLastSector = 0xFFFFFFFA;
// Streams shorter than this are kept in the mini stream, in 64-byte sectors.
inline constexpr quint64 kMiniStreamCutoff = 4096;
inline constexpr int kMiniSectorSize = 64;

// What went wrong following a chain; `other` is the owner of a shared sector.
struct ChainFault {
    enum class Kind { None, Short, Loop, Shared } kind = Kind::None;
    quint32 other = 0;
};

struct Chain {
    std::vector<quint32> sectors;
    ChainFault fault;
};

class Sectors {
public:
    // Reads the header and the allocation tables. Throws Failure when the file
    // is no compound file, or its header or tables are damaged.
    explicit Sectors(const Source& source);

    int sectorSize() const { return sectorSize_; }
    // Version 4 files (4096-byte sectors) keep stream sizes in 64 bits.
    bool wideSizes() const { return sectorSize_ == 4096; }
    quint32 directoryStart() const { return directoryStart_; }

    // The first `count` sectors of the chain from first, each claimed for owner
    // (a stream's directory entry): a sector already claimed by another owner,
    // a loop or a chain that ends early is a fault. Reading one stream again is
    // no fault.
    Chain streamChain(quint32 first, quint64 count, quint32 owner) const;
    Chain miniChain(quint32 first, quint64 count, quint32 owner) const;
    // The whole chain from first, to its end (the directory's).
    Chain wholeChain(quint32 first) const;

    // The bytes of one sector of the tables or the directory; the file's last
    // sector may be cut short. False when the file does not hold it.
    bool read(quint32 sector, char* into) const;
    // From offset in a sector on, length bytes: part of a sector (the last of a
    // stream is cut at the stream's end) or a run of sectors that follow it.
    bool read(quint32 sector, qint64 offset, char* into, qint64 length) const;

private:
    struct Claims {
        std::vector<quint32> owner; // owner + 1, 0 for none
        std::vector<quint32> walk;  // the walk that last passed, to find loops
    };
    Chain follow(const std::vector<quint32>& table, Claims* claims, quint32 first, quint64 count,
                 bool exact, quint32 owner) const;
    std::vector<quint32> table(const std::vector<quint32>& tableSectors, size_t entries) const;

    const Source& source_;
    int sectorSize_ = 512;
    quint32 directoryStart_ = kEndOfChain;
    std::vector<quint32> fat_;
    std::vector<quint32> miniFat_;
    mutable Claims fatClaims_;
    mutable Claims miniClaims_;
    mutable quint32 walks_ = 0;
};

} // namespace pendrel::readers::cfb
