/*
 * Builds a message file's name of at most kMaxMessageNameBytes UTF-8 bytes from a folder file's
 * base name and undbx's message name. When the whole name would not fit, it shortens the base name
 * on whole characters and marks it with a digest.
 */
#include "OutputName.h"

#include <QCryptographicHash>

namespace dbxtoeml {

QString messageFileName(const QString& dbxBaseName, const QString& messageName) {
    const QString separator = QStringLiteral("_");
    // The bytes left for the base name after the message name and "_": a 20-byte message name
    // leaves 219.
    const qsizetype room = kMaxMessageNameBytes - messageName.toUtf8().size() - 1;
    if (dbxBaseName.toUtf8().size() <= room)
        return dbxBaseName + separator + messageName;

    const QByteArray digest =
        QCryptographicHash::hash(dbxBaseName.toUtf8(), QCryptographicHash::Sha1).toHex().left(8);
    const QString mark = QLatin1Char('~') + QString::fromLatin1(digest);
    QString cut;
    qsizetype bytes = 0;
    // The mark is nine ASCII characters, so it takes nine bytes: 219 leaves 210 for the cut name.
    const qsizetype budget = room - mark.size();
    // Whole characters only (a surrogate pair is one character of four bytes).
    for (qsizetype i = 0; i < dbxBaseName.size();) {
        const qsizetype units = dbxBaseName[i].isHighSurrogate() ? 2 : 1;
        const qsizetype size =
            dbxBaseName.sliced(i, std::min(units, dbxBaseName.size() - i)).toUtf8().size();
        if (bytes + size > budget)
            break;
        cut += dbxBaseName.sliced(i, std::min(units, dbxBaseName.size() - i));
        bytes += size;
        i += units;
    }
    return cut + mark + separator + messageName;
}

} // namespace dbxtoeml
