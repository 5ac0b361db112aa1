#pragma once
// Entry identifiers of items in data files.
//
// An entry identifier is 24 bytes written as 48 upper-case hexadecimal digits,
// laid out as a data file lays out its own: four zero flag bytes, a 16-byte key
// of the store and the item's 32-bit node number, least significant byte first.
// The store key is taken from the file's full path (not from the file's own
// record key), so two copies of one file that are open at the same time still
// give different identifiers, while the same file gives the same identifiers in
// every session.
#include <QByteArray>
#include <QString>
#include <optional>

namespace pendrel::outlook {

struct EntryId {
    QByteArray storeKey; // 16 bytes
    quint32 node = 0;
};

inline constexpr int kStoreKeySize = 16;

// The key of the store kept in the file at this canonical path.
QByteArray storeKeyForPath(const QString& canonicalPath);

QString formatEntryId(const EntryId& id);
// Reads text written by formatEntryId, in either letter case; nullopt for
// anything else.
std::optional<EntryId> parseEntryId(const QString& text);

} // namespace pendrel::outlook
