/*
 * Makes a bigger folder file from a real one: for each message the source root node lists, it
 * appends a copy of the message's block chain and of its information object, then builds a new
 * two-level index over the originals and the copies. Every piece goes after the source bytes at a
 * 4-byte-aligned offset taken from align, and each copied block, object and node stores its own
 * offset in its first four bytes. All reads come from source and all writes go to file, so the
 * loop can keep appending while it still follows the source's pointers. The header's root, count
 * and size slots are rewritten last.
 */
#include "LargeDbx.h"

#include <QtEndian>
#include <vector>

namespace pendrel::test {

namespace {

constexpr qsizetype kCountAt = 0xC4;
constexpr qsizetype kRootAt = 0xE4;
constexpr qsizetype kNodeSize = 0x27C;
constexpr int kNodeEntries = 51;

quint32 get32(const QByteArray& bytes, qsizetype at) {
    return qFromLittleEndian<quint32>(bytes.constData() + at);
}
void put32(QByteArray& bytes, qsizetype at, quint32 value) {
    qToLittleEndian(value, bytes.data() + at);
}
// Pads with zero bytes to a multiple of 4 and returns the new size, which is where the next append
// lands; a size of 0x1002 gains two bytes and returns 0x1004.
quint32 align(QByteArray& bytes) {
    while (bytes.size() % 4)
        bytes.append('\0');
    return quint32(bytes.size());
}

// Where an information object keeps its message's first block: the field of
// index 4, in the field itself (0x84) or after the fields (0x04).
qsizetype messagePointerAt(const QByteArray& file, quint32 info, bool& inField) {
    // The byte at offset 10 counts the 4-byte fields that start at offset 12; the result is -1
    // when no field carries the 0x84 or 0x04 tag.
    const int count = quint8(file[info + 10]);
    for (int i = 0; i < count; ++i) {
        const qsizetype at = info + 12 + 4 * i;
        const quint32 field = get32(file, at);
        if ((field & 0xFF) == 0x84) {
            inField = true;
            return at;
        }
        if ((field & 0xFF) == 0x04) {
            inField = false;
            return info + 12 + 4 * count + (field >> 8);
        }
    }
    return -1;
}

// Entries are 12 bytes each from 0x18 (value, child node, child count), and 0x18 + 12 × 51 =
// 0x27C, so kNodeSize holds exactly kNodeEntries entries; the entry count is the single byte at
// 0x11.
quint32 writeNode(QByteArray& file, const std::vector<quint32>& entries, quint32 firstChild,
                  quint32 firstChildCount, const std::vector<quint32>& children,
                  const std::vector<quint32>& childCounts) {
    const quint32 node = align(file);
    file.append(QByteArray(kNodeSize, '\0'));
    put32(file, node, node);
    put32(file, node + 8, firstChild);
    file[node + 0x11] = char(entries.size());
    put32(file, node + 0x14, firstChildCount);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const qsizetype entry = node + 0x18 + 12 * qsizetype(i);
        put32(file, entry, entries[i]);
        put32(file, entry + 4, i < children.size() ? children[i] : 0);
        put32(file, entry + 8, i < childCounts.size() ? childCounts[i] : 0);
    }
    return node;
}

} // namespace

QByteArray largeDbx(const QByteArray& source, int copies) {
    QByteArray file = source;
    const quint32 root = get32(source, kRootAt);
    std::vector<quint32> infos;
    // Only the root node's own entries are taken, so the source index is read as one node.
    for (int i = 0; i < quint8(source[root + 0x11]); ++i)
        infos.push_back(get32(source, root + 0x18 + 12 * i));
    const std::vector<quint32> originals = infos;

    // One root node of leaves holds at most 51 leaves of 51 entries.
    const std::size_t most = std::size_t(kNodeEntries) * kNodeEntries;
    // The test runs before each round, so a round happens only if all its originals still fit:
    // with 10 copyable messages, infos stops at 2,600, because one more round would make 2,610.
    for (int copy = 0; copy < copies && infos.size() + originals.size() <= most; ++copy) {
        for (const quint32 info : originals) {
            bool inField = false;
            const qsizetype pointerAt = messagePointerAt(source, info, inField);
            if (pointerAt < 0)
                continue;
            const quint32 first =
                inField ? get32(source, pointerAt) >> 8 : get32(source, pointerAt);
            std::vector<quint32> blocks;
            // Blocks chain through the pointer at offset 12 until it is zero; each block is copied
            // as its 16-byte header plus the data length stored at offset 4.
            for (quint32 block = first; block != 0; block = get32(source, block + 12)) {
                blocks.push_back(align(file));
                file.append(source.mid(block, 16 + get32(source, block + 4)));
            }
            // This is a second pass because a block's successor offset is known only once the
            // whole chain has been appended.
            for (std::size_t i = 0; i < blocks.size(); ++i) {
                put32(file, blocks[i], blocks[i]);
                put32(file, blocks[i] + 12, i + 1 < blocks.size() ? blocks[i + 1] : 0);
            }
            // The copy keeps its pointer after its fields: a field holds only 24 bits.
            const quint32 size = get32(source, info + 4);
            const quint32 copied = align(file);
            file.append(source.mid(info, 12 + size));
            put32(file, copied, copied);
            const qsizetype at = copied + (pointerAt - info);
            if (inField) {
                const quint32 fieldBytes = 4 * quint8(source[info + 10]);
                // The field becomes an after-fields reference to four new bytes at the object's
                // end: with size 40 and 5 fields, 40 − 20 = 20 past the fields lands at 12 + 20 +
                // 20 = 52 = 12 + size, and the stored size grows to 44.
                put32(file, at, 0x04 | (size - fieldBytes) << 8);
                put32(file, copied + 4, size + 4);
                file.append(QByteArray(4, '\0'));
                put32(file, copied + 12 + size, blocks.front());
            } else {
                put32(file, at, blocks.front());
            }
            infos.push_back(copied);
        }
    }

    // Two levels: leaves of up to 51 entries with one root entry between each two.
    std::vector<std::vector<quint32>> leaves;
    std::vector<quint32> separators;
    // A leaf takes up to 50 entries, and the next entry becomes a separator if anything follows
    // it; a single leftover joins the last leaf instead. So 51 entries make one leaf of 51, and
    // 101 make 50, a separator, then 50.
    for (std::size_t i = 0; i < infos.size();) {
        const std::size_t end = std::min(i + kNodeEntries - 1, infos.size());
        leaves.emplace_back(infos.begin() + qsizetype(i), infos.begin() + qsizetype(end));
        i = end;
        if (i + 1 < infos.size())
            separators.push_back(infos[i++]);
        else if (i + 1 == infos.size())
            leaves.back().push_back(infos[i++]); // no leaf would follow it
    }
    std::vector<quint32> leafNodes;
    std::vector<quint32> counts;
    for (const auto& leaf : leaves) {
        leafNodes.push_back(writeNode(file, leaf, 0, 0, {}, {}));
        counts.push_back(quint32(leaf.size()));
    }
    // The first leaf is the top node's first child, and each separator's child is the leaf after
    // it.
    const quint32 top = writeNode(file, separators, leafNodes.front(), counts.front(),
                                  std::vector<quint32>(leafNodes.begin() + 1, leafNodes.end()),
                                  std::vector<quint32>(counts.begin() + 1, counts.end()));
    put32(file, kRootAt, top);
    put32(file, kCountAt, quint32(infos.size()));
    put32(file, 0x7C, quint32(file.size()));
    return file;
}

} // namespace pendrel::test
