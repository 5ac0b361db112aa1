#include "CompoundFile.h"

#include <QtEndian>
#include <algorithm>

namespace pendrel::test {

namespace {

constexpr quint32 kFree = 0xffffffff;
constexpr quint32 kEnd = 0xfffffffe;
constexpr quint32 kFatSector = 0xfffffffd;
constexpr int kSector = 512;
constexpr int kMiniSector = 64;

struct Flat {
    const CompoundEntry* entry;
    quint32 child = kFree;
    quint32 right = kFree;
    quint32 start = kEnd;
};

// Siblings are kept as a tree ordered by name length, then by the names in
// capitals; a chain of right siblings in that order is such a tree.
bool before(const CompoundEntry* a, const CompoundEntry* b) {
    if (a->name.size() != b->name.size())
        return a->name.size() < b->name.size();
    return a->name.toUpper() < b->name.toUpper();
}

quint32 flatten(const std::vector<CompoundEntry>& children, std::vector<Flat>& flat) {
    std::vector<const CompoundEntry*> sorted;
    for (const auto& child : children)
        sorted.push_back(&child);
    std::sort(sorted.begin(), sorted.end(), before);
    std::vector<quint32> ids;
    for (const auto* entry : sorted) {
        ids.push_back(static_cast<quint32>(flat.size()));
        flat.push_back({entry});
    }
    for (size_t i = 0; i < sorted.size(); ++i) {
        if (i + 1 < sorted.size())
            flat[ids[i]].right = ids[i + 1];
        if (sorted[i]->storage)
            flat[ids[i]].child = flatten(sorted[i]->children, flat);
    }
    return ids.empty() ? kFree : ids.front();
}

void put32(QByteArray& bytes, qsizetype at, quint32 value) {
    qToLittleEndian(value, bytes.data() + at);
}

} // namespace

QByteArray compoundFile(const std::vector<CompoundEntry>& rootEntries) {
    const CompoundEntry root = CompoundEntry::folder(QStringLiteral("Root Entry"), rootEntries);
    std::vector<Flat> flat{{&root}};
    flat[0].child = flatten(rootEntries, flat);

    // The mini stream and its allocation table.
    QByteArray mini;
    std::vector<quint32> miniFat;
    for (auto& item : flat) {
        if (item.entry->storage || item.entry->data.isEmpty())
            continue;
        Q_ASSERT(item.entry->data.size() < 4096);
        item.start = static_cast<quint32>(miniFat.size());
        const auto sectors = (item.entry->data.size() + kMiniSector - 1) / kMiniSector;
        for (qsizetype i = 0; i < sectors; ++i)
            miniFat.push_back(i + 1 < sectors ? static_cast<quint32>(miniFat.size() + 1) : kEnd);
        mini += item.entry->data;
        mini += QByteArray(sectors * kMiniSector - item.entry->data.size(), '\0');
    }

    const auto sectorsFor = [](qsizetype bytes) {
        return static_cast<quint32>((bytes + kSector - 1) / kSector);
    };
    const quint32 directorySectors = sectorsFor(qsizetype(flat.size()) * 128);
    const quint32 miniFatSectors = sectorsFor(qsizetype(miniFat.size()) * 4);
    const quint32 miniSectors = sectorsFor(mini.size());
    // One FAT sector holds 128 entries: enough for the files of these tests.
    const quint32 firstDirectory = 1;
    const quint32 firstMiniFat = firstDirectory + directorySectors;
    const quint32 firstMini = firstMiniFat + miniFatSectors;
    const quint32 total = firstMini + miniSectors;
    Q_ASSERT(total <= 128);

    QByteArray file(kSector * (1 + qsizetype(total)), '\0');
    // The header.
    file.replace(0, 8, QByteArray::fromHex("d0cf11e0a1b11ae1"));
    qToLittleEndian<quint16>(0x003e, file.data() + 24);
    qToLittleEndian<quint16>(3, file.data() + 26);
    qToLittleEndian<quint16>(0xfffe, file.data() + 28);
    qToLittleEndian<quint16>(9, file.data() + 30);
    qToLittleEndian<quint16>(6, file.data() + 32);
    put32(file, 44, 1);
    put32(file, 48, firstDirectory);
    put32(file, 56, 4096);
    put32(file, 60, miniFatSectors ? firstMiniFat : kEnd);
    put32(file, 64, miniFatSectors);
    put32(file, 68, kEnd);
    for (int i = 0; i < 109; ++i)
        put32(file, 76 + 4 * i, i == 0 ? 0 : kFree);

    const auto sector = [](quint32 id) { return kSector * (1 + qsizetype(id)); };
    // The allocation table: itself, then each run of sectors chained.
    std::vector<quint32> fat(kSector / 4, kFree);
    fat[0] = kFatSector;
    const auto chain = [&fat](quint32 first, quint32 count) {
        for (quint32 i = 0; i < count; ++i)
            fat[first + i] = i + 1 < count ? first + i + 1 : kEnd;
    };
    chain(firstDirectory, directorySectors);
    chain(firstMiniFat, miniFatSectors);
    chain(firstMini, miniSectors);
    for (size_t i = 0; i < fat.size(); ++i)
        put32(file, sector(0) + 4 * qsizetype(i), fat[i]);

    // The directory.
    for (quint32 i = 0; i < directorySectors * 4; ++i) {
        const qsizetype at = sector(firstDirectory) + 128 * qsizetype(i);
        put32(file, at + 68, kFree);
        put32(file, at + 72, kFree);
        put32(file, at + 76, kFree);
        if (i >= flat.size())
            continue;
        const Flat& item = flat[i];
        const QString& name = item.entry->name;
        for (qsizetype c = 0; c < name.size(); ++c)
            qToLittleEndian<quint16>(name.at(c).unicode(), file.data() + at + 2 * c);
        qToLittleEndian<quint16>(static_cast<quint16>(2 * (name.size() + 1)),
                                 file.data() + at + 64);
        file[at + 66] = static_cast<char>(i == 0 ? 5 : item.entry->storage ? 1 : 2);
        file[at + 67] = 1;
        put32(file, at + 72, item.right);
        put32(file, at + 76, item.child);
        if (i == 0) {
            put32(file, at + 116, miniSectors ? firstMini : kEnd);
            put32(file, at + 120, static_cast<quint32>(mini.size()));
        } else if (!item.entry->storage) {
            put32(file, at + 116, item.start);
            put32(file, at + 120, static_cast<quint32>(item.entry->data.size()));
        }
    }
    for (size_t i = 0; i < miniFat.size(); ++i)
        put32(file, sector(firstMiniFat) + 4 * qsizetype(i), miniFat[i]);
    for (qsizetype i = miniFat.size(); i < qsizetype(miniFatSectors) * kSector / 4; ++i)
        put32(file, sector(firstMiniFat) + 4 * i, kFree);
    file.replace(sector(firstMini), mini.size(), mini);
    return file;
}

} // namespace pendrel::test
