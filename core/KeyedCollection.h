#pragma once
// An ordered list of items, each filed under a text key: reachable by position
// (1 is the first) or by key, keys compared without regard to letter case. Adding
// a key that is there already, or asking for a position or key that is not,
// raises a Failure, as the collection object of the original platform does.
#include <QHash>
#include <QString>
#include <QVariant>
#include <vector>

namespace pendrel::core {

class KeyedCollection {
public:
    void add(const QVariant& item, const QString& key);

    int count() const { return static_cast<int>(entries_.size()); }
    bool isEmpty() const { return entries_.empty(); }
    const QVariant& item(int position) const;
    const QVariant& item(const QString& key) const;
    const QString& key(int position) const;
    bool contains(const QString& key) const { return index_.contains(key.toCaseFolded()); }

private:
    struct Entry {
        QString key;
        QVariant item;
    };
    std::vector<Entry> entries_;
    QHash<QString, int> index_; // folded key -> position in entries_
};

} // namespace pendrel::core
