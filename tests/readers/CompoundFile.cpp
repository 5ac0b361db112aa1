#include "CompoundFile.h"

#include <QtEndian>
#include <algorithm>

namespace pendrel::test {

namespace {

constexpr quint32 kFree = 0xffffffff;
constexpr quint32 kEnd = 0xfffffffe;
constexpr quint32 kFatSector = 0xfffffffd;
constexpr quint32 kDifatSector = 0xfffffffc;
constexpr int kMiniSector = 64;
constexpr int kHeaderTableEntries = 109;

// Siblings are kept as a tree ordered by name length, then by the names in
// capitals; a chain of right siblings in that order is such a tree.
bool before(const CompoundEntry* a, const CompoundEntry* b) {
    if (a->name.size() != b->name.size())
        return a->name.size() < b->name.size();
    return a->name.toUpper() < b->name.toUpper();
}

quint32 flatten(const std::vector<CompoundEntry>& children, std::vector<FlatEntry>& flat) {
    std::vector<const CompoundEntry*> sorted;
    for (const auto& child : children)
        sorted.push_back(&child);
    std::sort(sorted.begin(), sorted.end(), before);
    std::vector<quint32> ids;
    for (const auto* entry : sorted) {
        ids.push_back(static_cast<quint32>(flat.size()));
        flat.push_back({entry->name,
                        entry->storage ? FlatEntry::Type::Storage : FlatEntry::Type::Stream,
                        kNoEntry, kNoEntry, kNoEntry, entry->data, std::nullopt});
    }
    for (size_t i = 0; i < sorted.size(); ++i) {
        if (i + 1 < sorted.size())
            flat[ids[i]].right = ids[i + 1];
        if (sorted[i]->storage)
            flat[ids[i]].child = flatten(sorted[i]->children, flat);
    }
    return ids.empty() ? kNoEntry : ids.front();
}

void put32(QByteArray& bytes, qsizetype at, quint32 value) {
    qToLittleEndian(value, bytes.data() + at);
}

} // namespace

QByteArray compoundFile(const std::vector<CompoundEntry>& rootEntries, int sectorSize,
                        bool directoryLast) {
    std::vector<FlatEntry> flat{FlatEntry::root()};
    const quint32 first = flatten(rootEntries, flat);
    flat[0].child = first;
    return compoundFile(flat, sectorSize, directoryLast);
}

QByteArray compoundFile(const std::vector<FlatEntry>& entries, int sectorSize, bool directoryLast) {
    const qsizetype perSector = sectorSize / 4;
    const auto sectorsFor = [sectorSize](qsizetype bytes) {
        return static_cast<quint32>((bytes + sectorSize - 1) / sectorSize);
    };
    std::vector<quint32> start(entries.size(), kEnd);
    std::vector<quint32> size(entries.size(), 0);

    // Short streams into the mini stream, each its own run of mini sectors.
    QByteArray mini;
    std::vector<quint32> miniFat;
    std::vector<size_t> large;
    for (size_t i = 1; i < entries.size(); ++i) {
        const FlatEntry& entry = entries[i];
        if (entry.type != FlatEntry::Type::Stream || entry.sameSectorsAs || entry.data.isEmpty())
            continue;
        if (entry.data.size() >= 4096) {
            large.push_back(i);
            continue;
        }
        start[i] = static_cast<quint32>(miniFat.size());
        size[i] = static_cast<quint32>(entry.data.size());
        const auto count = (entry.data.size() + kMiniSector - 1) / kMiniSector;
        for (qsizetype s = 0; s < count; ++s)
            miniFat.push_back(s + 1 < count ? static_cast<quint32>(miniFat.size() + 1) : kEnd);
        mini += entry.data;
        mini += QByteArray(count * kMiniSector - entry.data.size(), '\0');
    }

    // The sectors: the allocation table and its list first, then the
    // directory, the mini table, the mini stream and the large streams.
    const quint32 directorySectors = sectorsFor(qsizetype(entries.size()) * 128);
    const quint32 miniFatSectors = sectorsFor(qsizetype(miniFat.size()) * 4);
    const quint32 miniSectors = sectorsFor(mini.size());
    quint32 data = directorySectors + miniFatSectors + miniSectors;
    for (const size_t i : large)
        data += sectorsFor(entries[i].data.size());
    quint32 fatSectors = 1, difatSectors = 0;
    for (;;) {
        const quint32 total = data + fatSectors + difatSectors;
        const auto neededFat = static_cast<quint32>((total + perSector - 1) / perSector);
        const quint32 neededDifat =
            neededFat > kHeaderTableEntries
                ? static_cast<quint32>((neededFat - kHeaderTableEntries + perSector - 2) /
                                       (perSector - 1))
                : 0;
        if (neededFat == fatSectors && neededDifat == difatSectors)
            break;
        fatSectors = neededFat;
        difatSectors = neededDifat;
    }
    const quint32 total = data + fatSectors + difatSectors;
    const quint32 firstDifat = fatSectors;
    const quint32 afterTables = firstDifat + difatSectors;
    const quint32 firstDirectory = directoryLast ? total - directorySectors : afterTables;
    const quint32 firstMiniFat = directoryLast ? afterTables : firstDirectory + directorySectors;
    const quint32 firstMini = firstMiniFat + miniFatSectors;

    std::vector<quint32> fat(size_t(fatSectors) * size_t(perSector), kFree);
    const auto chain = [&fat](quint32 first, quint32 count) {
        for (quint32 i = 0; i < count; ++i)
            fat[first + i] = i + 1 < count ? first + i + 1 : kEnd;
    };
    for (quint32 i = 0; i < fatSectors; ++i)
        fat[i] = kFatSector;
    for (quint32 i = 0; i < difatSectors; ++i)
        fat[firstDifat + i] = kDifatSector;
    chain(firstDirectory, directorySectors);
    chain(firstMiniFat, miniFatSectors);
    chain(firstMini, miniSectors);
    quint32 next = firstMini + miniSectors;
    QByteArray file(qsizetype(sectorSize) * (1 + qsizetype(total)), '\0');
    const auto sector = [sectorSize](quint32 id) { return qsizetype(sectorSize) * (1 + id); };
    for (const size_t i : large) {
        const quint32 count = sectorsFor(entries[i].data.size());
        start[i] = next;
        size[i] = static_cast<quint32>(entries[i].data.size());
        chain(next, count);
        file.replace(sector(next), entries[i].data.size(), entries[i].data);
        next += count;
    }
    for (size_t i = 0; i < entries.size(); ++i) {
        if (const auto same = entries[i].sameSectorsAs) {
            start[i] = start[*same];
            size[i] = size[*same];
        }
    }
    start[0] = miniSectors ? firstMini : kEnd;
    size[0] = static_cast<quint32>(mini.size());

    // The header.
    file.replace(0, 8, QByteArray::fromHex("d0cf11e0a1b11ae1"));
    qToLittleEndian<quint16>(0x003e, file.data() + 24);
    qToLittleEndian<quint16>(sectorSize == 4096 ? 4 : 3, file.data() + 26);
    qToLittleEndian<quint16>(0xfffe, file.data() + 28);
    qToLittleEndian<quint16>(sectorSize == 4096 ? 12 : 9, file.data() + 30);
    qToLittleEndian<quint16>(6, file.data() + 32);
    put32(file, 40, sectorSize == 4096 ? directorySectors : 0);
    put32(file, 44, fatSectors);
    put32(file, 48, firstDirectory);
    put32(file, 56, 4096);
    put32(file, 60, miniFatSectors ? firstMiniFat : kEnd);
    put32(file, 64, miniFatSectors);
    put32(file, 68, difatSectors ? firstDifat : kEnd);
    put32(file, 72, difatSectors);
    for (quint32 i = 0; i < kHeaderTableEntries; ++i)
        put32(file, 76 + 4 * qsizetype(i), i < fatSectors ? i : kFree);
    // The rest of the list of the table's sectors, a chain of its own.
    for (quint32 d = 0; d < difatSectors; ++d) {
        const qsizetype at = sector(firstDifat + d);
        for (qsizetype i = 0; i + 1 < perSector; ++i) {
            const qsizetype which = kHeaderTableEntries + qsizetype(d) * (perSector - 1) + i;
            put32(file, at + 4 * i, which < fatSectors ? quint32(which) : kFree);
        }
        put32(file, at + 4 * (perSector - 1), d + 1 < difatSectors ? firstDifat + d + 1 : kEnd);
    }
    for (size_t i = 0; i < fat.size(); ++i)
        put32(file, sector(0) + 4 * qsizetype(i), fat[i]);

    // The directory; the rest of its last sector is unused entries.
    for (quint32 i = 0; i < directorySectors * (sectorSize / 128); ++i) {
        const qsizetype at = sector(firstDirectory) + 128 * qsizetype(i);
        put32(file, at + 68, kFree);
        put32(file, at + 72, kFree);
        put32(file, at + 76, kFree);
        if (i >= entries.size())
            continue;
        const FlatEntry& entry = entries[i];
        for (qsizetype c = 0; c < entry.name.size() && c < 31; ++c)
            qToLittleEndian<quint16>(entry.name.at(c).unicode(), file.data() + at + 2 * c);
        qToLittleEndian<quint16>(
            static_cast<quint16>(2 * (std::min<qsizetype>(entry.name.size(), 31) + 1)),
            file.data() + at + 64);
        file[at + 66] = static_cast<char>(entry.type);
        file[at + 67] = 1;
        put32(file, at + 68, entry.left);
        put32(file, at + 72, entry.right);
        put32(file, at + 76, entry.child);
        if (entry.type != FlatEntry::Type::Storage) {
            put32(file, at + 116, start[i]);
            put32(file, at + 120, size[i]);
        }
    }
    for (size_t i = 0; i < miniFat.size(); ++i)
        put32(file, sector(firstMiniFat) + 4 * qsizetype(i), miniFat[i]);
    for (qsizetype i = miniFat.size(); i < qsizetype(miniFatSectors) * perSector; ++i)
        put32(file, sector(firstMiniFat) + 4 * i, kFree);
    file.replace(sector(firstMini), mini.size(), mini);
    return file;
}

} // namespace pendrel::test
