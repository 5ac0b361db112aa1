/*
 * Reads the directory's 128-byte entries from the directory's chain and places each entry below
 * its storage. The constructor walks the storages breadth-first. Within each storage it walks the
 * tree of left and right links in order, using an explicit stack instead of recursion. Each entry
 * is marked when it is first reached, so a second link to it throws. Name lookups are answered
 * from `byName_`, which is filled during that walk.
 */
#include "readers/msg/cfb/Directory.h"

#include "platform/Failure.h"

#include <QtEndian>

namespace pendrel::readers::cfb {

namespace {

constexpr int kEntrySize = 128;

Failure damaged(const QString& why) {
    return Failure(QStringLiteral("The file is damaged: ") + why);
}

// A type byte other than 1, 2 or 5 leaves the entry Unused with an empty name and default links.
DirectoryEntry entryAt(const char* bytes, bool wideSizes) {
    DirectoryEntry entry;
    switch (bytes[0x42]) {
    case 1:
        entry.type = DirectoryEntry::Type::Storage;
        break;
    case 2:
        entry.type = DirectoryEntry::Type::Stream;
        break;
    case 5:
        entry.type = DirectoryEntry::Type::Root;
        break;
    default:
        return entry;
    }
    // The name's length in bytes, its closing zero included.
    const int nameBytes = qFromLittleEndian<quint16>(bytes + 0x40);
    // A length outside 2 to 64 leaves the name empty; a length of 10 gives 4 UTF-16 units once the
    // closing zero is dropped.
    if (nameBytes >= 2 && nameBytes <= 64)
        entry.name =
            QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes), nameBytes / 2 - 1);
    entry.left = qFromLittleEndian<quint32>(bytes + 0x44);
    entry.right = qFromLittleEndian<quint32>(bytes + 0x48);
    entry.child = qFromLittleEndian<quint32>(bytes + 0x4C);
    entry.start = qFromLittleEndian<quint32>(bytes + 0x74);
    // Files of 512-byte sectors may leave anything in a size's upper half.
    entry.size = wideSizes ? qFromLittleEndian<quint64>(bytes + 0x78)
                           : qFromLittleEndian<quint32>(bytes + 0x78);
    return entry;
}

} // namespace

std::vector<DirectoryEntry> readDirectoryEntries(const Sectors& sectors) {
    const Chain chain = sectors.wholeChain(sectors.directoryStart());
    if (chain.fault.kind != ChainFault::Kind::None)
        throw damaged(QStringLiteral("its directory is cut short or runs in a loop"));
    std::vector<DirectoryEntry> entries;
    // Each sector holds sectorSize/128 entries: 4 in a 512-byte sector, 32 in a 4096-byte one.
    entries.reserve(chain.sectors.size() * size_t(sectors.sectorSize() / kEntrySize));
    QByteArray bytes(sectors.sectorSize(), '\0');
    for (const quint32 sector : chain.sectors) {
        if (!sectors.read(sector, bytes.data()))
            throw damaged(QStringLiteral("its directory is cut short"));
        for (int at = 0; at + kEntrySize <= bytes.size(); at += kEntrySize)
            entries.push_back(entryAt(bytes.constData() + at, sectors.wideSizes()));
    }
    return entries;
}

Directory::Directory(const Sectors& sectors) : entries_(readDirectoryEntries(sectors)) {
    // Entry 0 must be the root: `Item::root` and the mini stream reads both use entry 0.
    if (entries_.empty() || entries_[0].type != DirectoryEntry::Type::Root)
        throw damaged(QStringLiteral("its directory has no root storage"));
    children_.resize(entries_.size());
    std::vector<bool> placed(entries_.size(), false);
    // Marking the root means descend never reaches it through `placed`; Root entries are refused
    // there as well.
    placed[0] = true;
    // Storages in the order found, each with its depth; the root first.
    std::vector<std::pair<quint32, int>> storages{{0, 0}};
    std::vector<quint32> pending;
    // `storages` grows while it is walked. Indexes, not iterators, stay valid across
    // `emplace_back`, and the binding copies the pair.
    for (size_t next = 0; next < storages.size(); ++next) {
        const auto [storage, depth] = storages[next];
        // The tree below the storage, in order: left links first.
        std::vector<quint32>& below = children_[storage];
        // Pushes id and the whole chain of its left links, so the next entry popped is the
        // leftmost one not yet taken. Ids past the table, or pointing at Unused or Root entries,
        // throw.
        const auto descend = [&](quint32 id) {
            for (; id != kNoSector; id = entries_[id].left) {
                if (id >= entries_.size() || entries_[id].type == DirectoryEntry::Type::Unused ||
                    entries_[id].type == DirectoryEntry::Type::Root)
                    throw damaged(
                        QStringLiteral("its directory links to an entry that does not exist"));
                if (placed[id])
                    throw damaged(QStringLiteral("its directory links to entry %1 twice").arg(id));
                placed[id] = true;
                pending.push_back(id);
            }
        };
        descend(entries_[storage].child);
        while (!pending.empty()) {
            const quint32 id = pending.back();
            pending.pop_back();
            below.push_back(id);
            // Of two entries of one name, the first in the tree's order answers.
            const std::pair<quint32, QString> key{storage, entries_[id].name};
            if (!byName_.contains(key))
                byName_.insert(key, id);
            // The root is depth 0, so storages may nest 64 levels below it; the 65th level throws.
            if (entries_[id].type == DirectoryEntry::Type::Storage) {
                if (depth + 1 > kMaxStorageDepth)
                    throw Failure(QStringLiteral("The file's storages are nested more than %1 "
                                                 "deep, deeper than any message file's")
                                      .arg(kMaxStorageDepth));
                storages.emplace_back(id, depth + 1);
            }
            // An entry's right subtree follows the entry itself, pushed onto the same stack.
            descend(entries_[id].right);
        }
    }
}

std::optional<quint32> Directory::child(quint32 storage, const QString& name) const {
    const auto found = byName_.constFind({storage, name});
    if (found == byName_.constEnd())
        return std::nullopt;
    return *found;
}

} // namespace pendrel::readers::cfb
