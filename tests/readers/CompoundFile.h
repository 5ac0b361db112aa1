#pragma once
// Compound files written for the tests: from a tree of storages and streams,
// for .msg files shaped as a test needs (an attached message, 8-bit texts,
// recipients without display lines), or from a flat table of directory entries
// linked by hand, for the shapes no writer of good files makes (storages nested
// thousands deep, streams sharing one chain of sectors). Files of 512- and
// 4096-byte sectors; streams of 4096 bytes or more go to ordinary sectors, the
// shorter ones to the mini stream.
#include <QByteArray>
#include <QString>
#include <optional>
#include <vector>

namespace pendrel::test {

struct CompoundEntry {
    QString name;
    bool storage = false;
    QByteArray data;
    std::vector<CompoundEntry> children;

    static CompoundEntry stream(QString name, QByteArray data) {
        return {std::move(name), false, std::move(data), {}};
    }
    static CompoundEntry folder(QString name, std::vector<CompoundEntry> children) {
        return {std::move(name), true, {}, std::move(children)};
    }
};

// The bytes of a compound file whose root storage holds these entries; its
// directory comes after the tables, or, with directoryLast, at the file's end.
QByteArray compoundFile(const std::vector<CompoundEntry>& rootEntries, int sectorSize = 512,
                        bool directoryLast = false);

inline constexpr quint32 kNoEntry = 0xffffffff;

// One directory entry as written: entry 0 is the root storage.
struct FlatEntry {
    QString name;
    enum class Type { Storage = 1, Stream = 2, Root = 5 } type = Type::Stream;
    quint32 left = kNoEntry;
    quint32 right = kNoEntry;
    quint32 child = kNoEntry;
    QByteArray data;
    // The stream's sectors are those of this earlier entry's stream, not its own.
    std::optional<quint32> sameSectorsAs;

    static FlatEntry root() {
        return {QStringLiteral("Root Entry"), Type::Root, kNoEntry, kNoEntry, kNoEntry, {}, {}};
    }
};

QByteArray compoundFile(const std::vector<FlatEntry>& entries, int sectorSize = 512,
                        bool directoryLast = false);

} // namespace pendrel::test
