#include "MsgShapes.h"

#include "CompoundFile.h"

#include <QtEndian>
#include <vector>

namespace pendrel::test {

namespace {

using Type = FlatEntry::Type;

QByteArray unicode(const QString& text) {
    return QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
}

// A property stream of a header of that many bytes and one 32-bit integer.
QByteArray properties(int header, quint32 tag, quint32 value) {
    QByteArray bytes(header + 16, '\0');
    qToLittleEndian<quint32>(tag, bytes.data() + header);
    qToLittleEndian<quint32>(value, bytes.data() + header + 8);
    return bytes;
}

QString numbered(const char* prefix, int number) {
    return QLatin1String(prefix) +
           QStringLiteral("%1").arg(number, 8, 16, QLatin1Char('0')).toUpper();
}

// The flat table of a message: its root holds the property stream, a subject
// and whatever `below` adds, all siblings chained by right links (in the order
// of their names' lengths, as the tree's order asks, is not needed to read).
struct Table {
    std::vector<FlatEntry> entries{FlatEntry::root()};

    quint32 add(FlatEntry entry) {
        entries.push_back(std::move(entry));
        return static_cast<quint32>(entries.size() - 1);
    }
    // Hangs ids below parent as a chain of right siblings.
    void place(quint32 parent, const std::vector<quint32>& ids) {
        for (size_t i = 0; i < ids.size(); ++i)
            entries[ids[i]].right = i + 1 < ids.size() ? ids[i + 1] : kNoEntry;
        entries[parent].child = ids.empty() ? kNoEntry : ids.front();
    }
    std::vector<quint32> messageStreams(const QString& subject) {
        return {add({QStringLiteral("__properties_version1.0"),
                     Type::Stream,
                     kNoEntry,
                     kNoEntry,
                     kNoEntry,
                     properties(32, 0x3ffd0003, 1252),
                     {}}),
                add({QStringLiteral("__substg1.0_0037001F"),
                     Type::Stream,
                     kNoEntry,
                     kNoEntry,
                     kNoEntry,
                     unicode(subject),
                     {}})};
    }
};

FlatEntry stream(const QString& name, QByteArray data) {
    return {name, Type::Stream, kNoEntry, kNoEntry, kNoEntry, std::move(data), {}};
}

FlatEntry storage(const QString& name) {
    return {name, Type::Storage, kNoEntry, kNoEntry, kNoEntry, {}, {}};
}

} // namespace

QByteArray plainMessage(const QString& subject, int sectorSize, int attachmentBytes,
                        bool cutAfterDirectory) {
    QByteArray file = compoundFile(
        {CompoundEntry::stream(QStringLiteral("__properties_version1.0"),
                               properties(32, 0x3ffd0003, 1252)),
         CompoundEntry::stream(QStringLiteral("__substg1.0_0037001F"), unicode(subject)),
         CompoundEntry::stream(QStringLiteral("__substg1.0_1000001F"),
                               unicode(QStringLiteral("The body of ") + subject)),
         CompoundEntry::folder(numbered("__attach_version1.0_#", 0),
                               {CompoundEntry::stream(QStringLiteral("__properties_version1.0"),
                                                      properties(8, 0x37050003, 1)),
                                CompoundEntry::stream(QStringLiteral("__substg1.0_3707001F"),
                                                      unicode(QStringLiteral("data.bin"))),
                                CompoundEntry::stream(QStringLiteral("__substg1.0_37010102"),
                                                      QByteArray(attachmentBytes, 'a'))})},
        sectorSize, cutAfterDirectory);
    if (cutAfterDirectory) {
        // The root, three streams, the attachment's storage and its three streams.
        constexpr int kEntries = 8;
        const int perSector = sectorSize / 128;
        file.chop(128 * ((perSector - kEntries % perSector) % perSector));
    }
    return file;
}

QByteArray sharedChainMessage(int attachments, int bytes) {
    Table table;
    std::vector<quint32> top = table.messageStreams(QStringLiteral("Shared"));
    std::optional<quint32> first;
    for (int i = 0; i < attachments; ++i) {
        const quint32 folder = table.add(storage(numbered("__attach_version1.0_#", i)));
        const quint32 props = table.add(
            stream(QStringLiteral("__properties_version1.0"), properties(8, 0x37050003, 1)));
        FlatEntry data = stream(QStringLiteral("__substg1.0_37010102"),
                                first ? QByteArray() : QByteArray(bytes, 'x'));
        data.sameSectorsAs = first;
        const quint32 id = table.add(std::move(data));
        if (!first)
            first = id;
        table.place(folder, {props, id});
        top.push_back(folder);
    }
    table.place(0, top);
    return compoundFile(table.entries);
}

QByteArray manyEntriesMessage(int streams) {
    Table table;
    std::vector<quint32> top = table.messageStreams(QStringLiteral("Many entries"));
    for (int i = 0; i < streams; ++i)
        top.push_back(table.add(stream(numbered("__substg1.0_", 0x80000102 + i), "x")));
    table.place(0, top);
    return compoundFile(table.entries);
}

QByteArray manyRecipientsMessage(int count) {
    Table table;
    std::vector<quint32> top = table.messageStreams(QStringLiteral("Many recipients"));
    for (int i = 0; i < count; ++i) {
        const quint32 folder = table.add(storage(numbered("__recip_version1.0_#", i)));
        table.place(folder, {table.add(stream(QStringLiteral("__properties_version1.0"),
                                              properties(8, 0x0c150003, 1))),
                             table.add(stream(QStringLiteral("__substg1.0_3001001F"),
                                              unicode(QStringLiteral("R%1").arg(i))))});
        top.push_back(folder);
    }
    table.place(0, top);
    return compoundFile(table.entries);
}

QByteArray nestedMessage(int depth) {
    Table table;
    std::vector<quint32> top = table.messageStreams(QStringLiteral("Nested"));
    quint32 parent = table.add(storage(QStringLiteral("Nest")));
    top.push_back(parent);
    for (int level = 1; level < depth; ++level) {
        const quint32 below = table.add(storage(QStringLiteral("Nest")));
        table.place(parent, {below});
        parent = below;
    }
    table.place(0, top);
    return compoundFile(table.entries);
}

QByteArray loopedDirectoryMessage() {
    Table table;
    std::vector<quint32> top = table.messageStreams(QStringLiteral("Looped"));
    const quint32 folder = table.add(storage(numbered("__attach_version1.0_#", 0)));
    top.push_back(folder);
    table.place(0, top);
    table.entries[folder].child = folder;
    return compoundFile(table.entries);
}

} // namespace pendrel::test
