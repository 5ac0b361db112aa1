/*
 * Parses a folder file's header and its message index tree from a byte view, and checks each
 * message's chain of blocks. readDbxIndex checks the four signature words and reads the header's
 * declared count and root node. It then walks the tree with its own stack. For each entry,
 * firstBlockOf finds the message's first block, and readChain follows and measures that chain.
 * Every read goes through Reader, and holds must pass before u32, u16 or u8 reads at an offset.
 * After the walk, positions maps each message's first-block offset to its place in messages, for
 * find.
 */
#include "DbxIndex.h"

#include <algorithm>
#include <unordered_set>

namespace dbxtoeml {

namespace {

// The first four little-endian words of a message folder file; a folder list differs only in the
// second word.
constexpr std::uint32_t kSignature[4] = {0xFE12ADCF, 0x6F74FDC5, 0x11D1E366, 0xC0004E9A};
constexpr std::uint32_t kFolderListSecondWord = 0x6F74FDC6;
// Header offsets of the declared count and the root node; readDbxIndex needs kRootAt + 4 bytes
// before it reads either.
constexpr qsizetype kCountAt = 0xC4;
constexpr qsizetype kRootAt = 0xE4;
// Entries follow the node header: entry i starts at node + 0x18 + 12 * i.
constexpr qsizetype kNodeHeader = 0x18;
constexpr qsizetype kNodeEntry = 12;
// A block's header holds its own offset, capacity, used length and next-block offset, and its text
// follows.
constexpr qsizetype kBlockHeader = 16;

class Reader {
public:
    explicit Reader(QByteArrayView bytes) : bytes_(bytes) {}
    qsizetype size() const { return bytes_.size(); }
    // Sums in 64 bits, so an offset near the top of the 32-bit range plus a length cannot wrap
    // round and pass.
    bool holds(std::int64_t at, std::int64_t length) const {
        return at >= 0 && length >= 0 && at + length <= bytes_.size();
    }
    // Little-endian whatever the host order; the caller must already have checked holds(at, 4).
    std::uint32_t u32(qsizetype at) const {
        const auto* p = reinterpret_cast<const unsigned char*>(bytes_.data()) + at;
        return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
               std::uint32_t(p[3]) << 24;
    }
    std::uint16_t u16(qsizetype at) const {
        const auto* p = reinterpret_cast<const unsigned char*>(bytes_.data()) + at;
        return std::uint16_t(p[0] | p[1] << 8);
    }
    std::uint8_t u8(qsizetype at) const { return std::uint8_t(bytes_[at]); }

private:
    QByteArrayView bytes_;
};

// Formats offsets for problem texts: 0x1A2B becomes "0x00001A2B".
QString hex(std::uint32_t offset) {
    return QStringLiteral("0x") + QString::number(offset, 16).toUpper().rightJustified(8, u'0');
}

// The offset of the first block of the message an index entry points at (its
// message information object), or 0 when the object cannot say.
std::uint32_t firstBlockOf(const Reader& file, std::uint32_t info) {
    if (!file.holds(info, 12))
        return 0;
    // Byte 10 counts the object's 4-byte fields, which start at byte 12; a count of 0 reads no
    // field and gives 0.
    const int count = file.u8(info + 10);
    const std::int64_t fields = std::int64_t(info) + 12;
    if (!file.holds(fields, 4 * count))
        return 0;
    for (int i = 0; i < count; ++i) {
        const std::uint32_t field = file.u32(fields + 4 * i);
        // The low byte is the field's type and the upper 24 bits its value; the first field of
        // either handled type decides.
        const std::uint32_t type = field & 0xFF;
        const std::uint32_t value = field >> 8;
        if (type == 0x84) // stored in the field itself
            return value;
        if (type == 0x04) { // stored after the fields
            // value counts from the end of the field array: with count 3 and value 8, the word is
            // read at info + 32.
            const std::int64_t at = fields + 4 * count + value;
            return file.holds(at, 4) ? file.u32(at) : 0;
        }
    }
    return 0;
}

// Follows the message's blocks and says whether they can be read whole.
DbxMessage readChain(const Reader& file, std::uint32_t first) {
    DbxMessage message;
    message.offset = first;
    // Without this set, a next pointer leading back to an earlier block would loop for ever.
    std::unordered_set<std::uint32_t> seen;
    for (std::uint32_t block = first; block != 0;) {
        if (!seen.insert(block).second) {
            message.problem = QStringLiteral("its blocks run in a circle at ") + hex(block);
            return message;
        }
        if (!file.holds(block, kBlockHeader)) {
            message.problem =
                QStringLiteral("a block lies beyond the end of the file at ") + hex(block);
            return message;
        }
        const std::uint32_t self = file.u32(block);
        const std::uint32_t capacity = file.u32(block + 4);
        const std::uint16_t used = file.u16(block + 8);
        // A block must name itself, use at least one byte and no more than its capacity, and fit
        // in the file; on failure, length counts only the earlier blocks.
        if (self != block || used == 0 || used > capacity ||
            !file.holds(std::int64_t(block) + kBlockHeader, used)) {
            message.problem = QStringLiteral("a damaged block at ") + hex(block);
            return message;
        }
        message.length += used;
        // The next block's offset; 0 ends the chain.
        block = file.u32(block + 12);
    }
    // With first at 0 the loop never runs, so the entry is kept with length 0 and this problem.
    if (first == 0)
        message.problem = QStringLiteral("its index entry names no text");
    return message;
}

} // namespace

std::int64_t DbxIndex::expectedCount() const {
    const auto listed = std::int64_t(messages.size());
    // A damaged index may have lost entries, so the larger count wins: 40 listed, header 55 and a
    // problem gives 55.
    return indexProblem.isEmpty() ? listed : std::max<std::int64_t>(listed, declaredCount);
}

const DbxMessage* DbxIndex::find(std::uint32_t offset) const {
    const auto found = positions.find(offset);
    // Offset 0 never matches, so entries without a known first block cannot be looked up.
    return offset != 0 && found != positions.end() ? &messages[found->second] : nullptr;
}

DbxIndex readDbxIndex(QByteArrayView bytes) {
    const Reader file(bytes);
    DbxIndex index;
    // Too short to hold the root pointer: kind stays NotDbx.
    if (!file.holds(0, kRootAt + 4))
        return index;
    // A mismatch is accepted only in the second word, and only for the folder-list value; any
    // other mismatch returns early.
    for (int i = 0; i < 4; ++i)
        if (file.u32(4 * i) != kSignature[i]) {
            if (i == 1 && file.u32(4) == kFolderListSecondWord)
                index.kind = DbxIndex::Kind::FolderList;
            else
                return index;
        }
    // A folder list returns before its count and tree are read.
    if (index.kind == DbxIndex::Kind::FolderList)
        return index;
    index.kind = DbxIndex::Kind::Messages;
    // Clamped below: a 655,360-byte file caps it at 10,240.
    index.declaredCount = file.u32(kCountAt);
    // A header count beyond what the file could hold is noise, not messages.
    index.declaredCount =
        std::uint32_t(std::min<std::int64_t>(index.declaredCount, file.size() / 64));

    const std::uint32_t root = file.u32(kRootAt);
    // No root is fine for an empty folder, but if the header still counts messages, expectedCount
    // then reports that count.
    if (root == 0) {
        if (index.declaredCount > 0)
            index.indexProblem = QStringLiteral("the message index is missing");
        return index;
    }
    // The index is a tree of nodes; each node has a child before its entries and a
    // child after each entry. Walked with a stack of its own, so a tree that points
    // back into itself ends.
    std::unordered_set<std::uint32_t> seenNodes;
    // A first block reached from two entries is listed once; entries with no first block are
    // always listed.
    std::unordered_set<std::uint32_t> seenMessages;
    std::vector<std::uint32_t> pending{root};
    // Any index problem stops the walk, and the messages gathered so far are kept.
    while (!pending.empty() && index.indexProblem.isEmpty()) {
        const std::uint32_t node = pending.back();
        pending.pop_back();
        if (!seenNodes.insert(node).second) {
            index.indexProblem =
                QStringLiteral("the message index runs in a circle at ") + hex(node);
            break;
        }
        // A node must name its own offset in its first word.
        if (!file.holds(node, kNodeHeader) || file.u32(node) != node) {
            index.indexProblem = QStringLiteral("the message index is damaged at ") + hex(node);
            break;
        }
        // One byte, so at most 255 entries per node.
        const int entries = file.u8(node + 0x11);
        if (!file.holds(std::int64_t(node) + kNodeHeader, kNodeEntry * entries)) {
            index.indexProblem = QStringLiteral("the message index is cut at ") + hex(node);
            break;
        }
        std::vector<std::uint32_t> children;
        // The child before the entries comes from node + 8, and is taken only when the word at
        // node + 0x14 is nonzero.
        if (file.u32(node + 0x14) > 0 && file.u32(node + 8) != 0)
            children.push_back(file.u32(node + 8));
        for (int i = 0; i < entries; ++i) {
            const qsizetype entry = node + kNodeHeader + kNodeEntry * i;
            const std::uint32_t first = firstBlockOf(file, file.u32(entry));
            if (first == 0 || seenMessages.insert(first).second)
                index.messages.push_back(readChain(file, first));
            // Each entry's child comes from entry + 4, and is taken only when the word at entry +
            // 8 is nonzero.
            if (file.u32(entry + 8) > 0 && file.u32(entry + 4) != 0)
                children.push_back(file.u32(entry + 4));
        }
        // Children in file order: the first child is taken first.
        pending.insert(pending.end(), children.rbegin(), children.rend());
    }
    // Built once messages stops growing; emplace keeps the first of any duplicate offset.
    for (std::size_t i = 0; i < index.messages.size(); ++i)
        index.positions.emplace(index.messages[i].offset, i);
    return index;
}

} // namespace dbxtoeml
