/*
 * Keeps entries in insertion order in a vector, plus a hash from each case-folded key to that
 * entry's zero-based index, so lookups by key ignore case while key() returns the key as it was
 * added.
 */
#include "core/KeyedCollection.h"

#include "platform/Failure.h"

namespace pendrel::core {

namespace {
[[noreturn]] void invalidCall() {
    throw Failure(QStringLiteral("Invalid procedure call or argument"), 5);
}
} // namespace

void KeyedCollection::add(const QVariant& item, const QString& key) {
    const QString folded = key.toCaseFolded();
    if (index_.contains(folded))
        throw Failure(
            QStringLiteral("This key is already associated with an element of this collection"),
            457);
    // count() taken before the push is the new entry's zero-based index: the first add stores 0,
    // and item(1) then reads entries_[0].
    index_.insert(folded, count());
    entries_.push_back({key, item});
}

const QVariant& KeyedCollection::item(int position) const {
    if (position < 1 || position > count())
        invalidCall();
    return entries_[position - 1].item;
}

const QVariant& KeyedCollection::item(const QString& key) const {
    const auto found = index_.constFind(key.toCaseFolded());
    if (found == index_.cend())
        invalidCall();
    return entries_[*found].item;
}

const QString& KeyedCollection::key(int position) const {
    if (position < 1 || position > count())
        invalidCall();
    return entries_[position - 1].key;
}

} // namespace pendrel::core
