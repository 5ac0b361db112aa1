#include "readers/msg/cfb/Sectors.h"

#include "platform/Failure.h"

#include <QtEndian>
#include <algorithm>

namespace pendrel::readers::cfb {

namespace {

constexpr int kHeaderSize = 512;
constexpr int kHeaderTableEntries = 109;

Failure unreadable(const QString& why) {
    return Failure(
        QStringLiteral("The file is not an Outlook message file that can be read (%1)").arg(why));
}

Failure damaged(const QString& why) {
    return Failure(QStringLiteral("The file is damaged: ") + why);
}

quint32 word(const char* bytes, qint64 at) {
    return qFromLittleEndian<quint32>(bytes + at);
}

} // namespace

Sectors::Sectors(const Source& source) : source_(source) {
    QByteArray header(kHeaderSize, '\0');
    if (!source.read(0, header.data(), kHeaderSize) ||
        !header.startsWith("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1"))
        throw unreadable(QStringLiteral("it is not a compound file"));
    const char* h = header.constData();
    const int shift = qFromLittleEndian<quint16>(h + 0x1E);
    if ((shift != 9 && shift != 12) || qFromLittleEndian<quint16>(h + 0x20) != 6)
        throw unreadable(QStringLiteral("its sectors are of a size no such file has"));
    sectorSize_ = 1 << shift;
    const qint64 perSector = sectorSize_ / 4;
    // The sectors whose start lies in the file; the header takes the first
    // sector's room.
    const qint64 size = source.size();
    const qint64 fileSectors = size > sectorSize_ ? (size - 1) / sectorSize_ : 0;
    // A header of a few hundred bytes may claim millions of sectors; none of its
    // counts may exceed what the file holds.
    for (const int at : {0x2C, 0x40, 0x48}) {
        if (word(h, at) > fileSectors)
            throw unreadable(QStringLiteral("its header declares more than the file holds"));
    }
    directoryStart_ = word(h, 0x30);

    // Where the allocation table's sectors lie: 109 named in the header, the
    // rest in a chain of their own. Only those describing sectors the file holds
    // are needed.
    const size_t wanted = static_cast<size_t>((fileSectors + perSector - 1) / perSector);
    std::vector<quint32> tableSectors;
    for (int i = 0; i < kHeaderTableEntries && tableSectors.size() < wanted; ++i)
        tableSectors.push_back(word(h, 0x4C + 4 * i));
    std::vector<bool> seen(static_cast<size_t>(fileSectors), false);
    QByteArray bytes(sectorSize_, '\0');
    for (quint32 next = word(h, 0x44); next <= kLastSector && tableSectors.size() < wanted;) {
        if (next >= fileSectors || !read(next, bytes.data()))
            throw damaged(QStringLiteral("the list of its allocation sectors leads outside it"));
        if (seen[next])
            throw damaged(QStringLiteral("the list of its allocation sectors runs in a loop"));
        seen[next] = true;
        for (qint64 i = 0; i + 1 < perSector && tableSectors.size() < wanted; ++i)
            tableSectors.push_back(word(bytes.constData(), 4 * i));
        next = word(bytes.constData(), 4 * (perSector - 1));
    }
    fat_ = table(tableSectors, static_cast<size_t>(fileSectors));
    fatClaims_.owner.assign(fat_.size(), 0);
    fatClaims_.walk.assign(fat_.size(), 0);

    const Chain miniTable = wholeChain(word(h, 0x3C));
    if (miniTable.fault.kind != ChainFault::Kind::None)
        throw damaged(QStringLiteral("the allocation table of its small streams is cut short"));
    miniFat_ = table(miniTable.sectors, miniTable.sectors.size() * static_cast<size_t>(perSector));
    miniClaims_.owner.assign(miniFat_.size(), 0);
    miniClaims_.walk.assign(miniFat_.size(), 0);
}

std::vector<quint32> Sectors::table(const std::vector<quint32>& tableSectors,
                                    size_t entries) const {
    std::vector<quint32> entriesRead(entries, kNoSector);
    const size_t perSector = static_cast<size_t>(sectorSize_ / 4);
    QByteArray bytes(sectorSize_, '\0');
    for (size_t k = 0; k < tableSectors.size() && k * perSector < entries; ++k) {
        if (tableSectors[k] > kLastSector)
            continue; // a part of the table not written: its sectors are free
        if (!read(tableSectors[k], bytes.data()))
            throw damaged(QStringLiteral("its allocation table is cut short"));
        for (size_t i = 0; i < perSector && k * perSector + i < entries; ++i)
            entriesRead[k * perSector + i] = word(bytes.constData(), qint64(4 * i));
    }
    return entriesRead;
}

Chain Sectors::follow(const std::vector<quint32>& table, Claims* claims, quint32 first,
                      quint64 count, bool exact, quint32 owner) const {
    Chain chain;
    const quint32 walk = ++walks_;
    // A chain not followed for a stream marks its own way.
    std::vector<bool> seen(claims ? 0 : table.size(), false);
    for (quint32 sector = first; chain.sectors.size() < count; sector = table[sector]) {
        if (sector > kLastSector) {
            if (exact)
                chain.fault.kind = ChainFault::Kind::Short;
            break;
        }
        if (sector >= table.size()) {
            chain.fault.kind = ChainFault::Kind::Short;
            break;
        }
        if (claims) {
            if (claims->walk[sector] == walk) {
                chain.fault.kind = ChainFault::Kind::Loop;
                break;
            }
            claims->walk[sector] = walk;
            if (claims->owner[sector] != 0 && claims->owner[sector] != owner + 1) {
                chain.fault = {ChainFault::Kind::Shared, claims->owner[sector] - 1};
                break;
            }
            claims->owner[sector] = owner + 1;
        } else {
            if (seen[sector]) {
                chain.fault.kind = ChainFault::Kind::Loop;
                break;
            }
            seen[sector] = true;
        }
        chain.sectors.push_back(sector);
    }
    return chain;
}

Chain Sectors::streamChain(quint32 first, quint64 count, quint32 owner) const {
    return follow(fat_, &fatClaims_, first, count, true, owner);
}

Chain Sectors::miniChain(quint32 first, quint64 count, quint32 owner) const {
    return follow(miniFat_, &miniClaims_, first, count, true, owner);
}

Chain Sectors::wholeChain(quint32 first) const {
    return follow(fat_, nullptr, first, fat_.size(), false, 0);
}

// Some writers end a file of 4096-byte sectors right after its last directory
// entry: the part of the last sector that the file does not hold is unused
// entries, or free table entries, and reads as zeros.
bool Sectors::read(quint32 sector, char* into) const {
    if (sector > kLastSector)
        return false;
    const qint64 offset = (qint64(sector) + 1) * sectorSize_;
    const qint64 held = std::min<qint64>(sectorSize_, source_.size() - offset);
    if (held <= 0 || !source_.read(offset, into, held))
        return false;
    std::fill(into + held, into + sectorSize_, '\0');
    return true;
}

bool Sectors::read(quint32 sector, qint64 offset, char* into, qint64 length) const {
    if (sector > kLastSector || offset < 0 || offset >= sectorSize_ || length < 0)
        return false;
    return source_.read((qint64(sector) + 1) * sectorSize_ + offset, into, length);
}

} // namespace pendrel::readers::cfb
