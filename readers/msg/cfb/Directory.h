#pragma once
// The directory of a compound file: one 128-byte entry per storage and stream,
// read as a flat table, and the storages' contents found from it. The entries
// below a storage hang in a tree of left, right and child links; it is walked
// without recursion, each entry taken once (an entry linked from two places, a
// loop among the links, is damage), and storages nested deeper than a message
// file ever needs are refused, so neither a loop nor a deep nesting costs more
// than the entries the file holds.
#include "readers/msg/cfb/Sectors.h"

#include <QHash>
#include <QString>
#include <optional>
#include <vector>

namespace pendrel::readers::cfb {

struct DirectoryEntry {
    enum class Type { Unused, Storage, Stream, Root };
    QString name;
    Type type = Type::Unused;
    quint32 left = kNoSector;
    quint32 right = kNoSector;
    quint32 child = kNoSector;
    quint32 start = kEndOfChain;
    quint64 size = 0;
};

// Deeper than any message file's storages: a message holds its recipients and
// attachments two levels down, and an attached message lies two levels below
// the message it is attached to.
inline constexpr int kMaxStorageDepth = 64;

// The entries of the directory as they stand, without the links checked: what
// telling a message file by its stream names needs. Throws Failure when the
// directory's chain is damaged.
std::vector<DirectoryEntry> readDirectoryEntries(const Sectors& sectors);

class Directory {
public:
    // Reads the entries and places each one below its storage. Throws Failure
    // when a link is damaged or the storages nest deeper than kMaxStorageDepth.
    explicit Directory(const Sectors& sectors);

    const DirectoryEntry& entry(quint32 id) const { return entries_[id]; }
    // The entries right below a storage (the root is entry 0), in the order of
    // its tree.
    const std::vector<quint32>& children(quint32 storage) const { return children_[storage]; }
    // The entry right below a storage with this name.
    std::optional<quint32> child(quint32 storage, const QString& name) const;

private:
    std::vector<DirectoryEntry> entries_;
    std::vector<std::vector<quint32>> children_;
    QHash<std::pair<quint32, QString>, quint32> byName_;
};

} // namespace pendrel::readers::cfb
