#pragma once
// A small compound file written from a tree of storages and streams, for .msg
// files shaped as a test needs (an attached message, 8-bit texts, recipients
// without display lines). Every stream goes to the mini stream, so each must
// be shorter than 4096 bytes.
#include <QByteArray>
#include <QString>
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

// The bytes of a compound file whose root storage holds these entries.
QByteArray compoundFile(const std::vector<CompoundEntry>& rootEntries);

} // namespace pendrel::test
