/*
 * Builds and reads the text form of entry identifiers: a store key taken from a file's path, then
 * 24 bytes written as hexadecimal digits. formatEntryId and parseEntryId are inverses, and parsing
 * accepts the same byte layout only.
 */
#include "outlook/store/EntryId.h"

#include <QCryptographicHash>
#include <QtEndian>
#include <cctype>

namespace pendrel::outlook {

namespace {
constexpr int kFlagsSize = 4;
constexpr int kNodeSize = 4;
// 4 + 16 + 4 = 24 bytes, so a written identifier is 48 digits.
constexpr int kEntryIdSize = kFlagsSize + kStoreKeySize + kNodeSize;
} // namespace

QByteArray storeKeyForPath(const QString& canonicalPath) {
    // The SHA-256 digest is 32 bytes; only its first 16 are kept, so one path always gives one
    // key.
    return QCryptographicHash::hash(canonicalPath.toUtf8(), QCryptographicHash::Sha256)
        .left(kStoreKeySize);
}

QString formatEntryId(const EntryId& id) {
    QByteArray bytes(kFlagsSize, '\0');
    // Pads a short key with zero bytes and cuts a long one to 16, so the identifier is always 24
    // bytes.
    bytes += id.storeKey.leftJustified(kStoreKeySize, '\0', true);
    char node[kNodeSize];
    qToLittleEndian<quint32>(id.node, node);
    bytes.append(node, kNodeSize);
    return QString::fromLatin1(bytes.toHex().toUpper());
}

std::optional<EntryId> parseEntryId(const QString& text) {
    if (text.size() != 2 * kEntryIdSize)
        return std::nullopt;
    for (const QChar c : text) {
        // QByteArray::fromHex skips characters that are not hex digits, so every character is
        // checked here first.
        if (c.unicode() > 0x7f || !std::isxdigit(c.unicode()))
            return std::nullopt;
    }
    const QByteArray bytes = QByteArray::fromHex(text.toLatin1());
    // The four flag bytes must be zero, as formatEntryId writes them.
    if (bytes.size() != kEntryIdSize || bytes.left(kFlagsSize) != QByteArray(kFlagsSize, '\0'))
        return std::nullopt;
    EntryId id;
    id.storeKey = bytes.mid(kFlagsSize, kStoreKeySize);
    id.node = qFromLittleEndian<quint32>(bytes.constData() + kFlagsSize + kStoreKeySize);
    return id;
}

} // namespace pendrel::outlook
