/*
 * Finds where each Outlook Express identity keeps its mail and which DBX files lie there.
 * GetStoreFolder works on one list in place over several passes: identity names become version
 * keys, then "Store Root" values, then folder paths with "%UserProfile%" filled in and separators
 * turned to "/". Any missing identity, version key or value stops it with a Failure.
 * GetDBXFilesInPath takes any folder text and stands apart from the registry.
 */
#include "express/DBXFiles.h"

#include "platform/Failure.h"
#include "platform/Files.h"

namespace pendrel::express {

namespace {
const QString kIdentities = QStringLiteral("HKEY_CURRENT_USER\\Identities");
const QString kExpressKey = QStringLiteral("Software\\Microsoft\\Outlook Express");
} // namespace

// A zero character is not a blank to trimmed(), so zeros go first: a name of "\0\0" counts as
// blank.
bool IsBlankText(const QString& text) {
    QString withoutZeros = text;
    withoutZeros.remove(QChar(0));
    return withoutZeros.trimmed().isEmpty();
}

QString storeFolderOnThisPlatform(const QString& storeRoot) {
    QString folder = storeRoot;
    folder.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return folder;
}

QStringList DBXFiles::GetStoreFolder() {
    const core::KeyedCollection identities = registry_.EnumSubKeys(kIdentities);
    QStringList entries;
    // The collection counts from 1, so items run from 1 to count() inclusive.
    for (int i = 1; i <= identities.count(); ++i) {
        const QString name = identities.item(i).toString();
        if (!IsBlankText(name))
            entries << name + QLatin1Char('\\');
    }
    if (entries.isEmpty())
        throw Failure(QStringLiteral("No Outlook Express identity was found under ") + kIdentities);

    for (QString& entry : entries) {
        const QString expressKey = kIdentities + QLatin1Char('\\') + entry + kExpressKey;
        const core::KeyedCollection versions = registry_.EnumSubKeys(expressKey);
        if (versions.isEmpty())
            throw Failure(QStringLiteral("No Outlook Express version key was found under ") +
                          expressKey);
        // When an identity has several version keys, only the first one listed is used.
        entry = expressKey + QLatin1Char('\\') + versions.item(1).toString();
    }
    for (QString& entry : entries) {
        const core::KeyedCollection values = registry_.EnumKeyValues(entry);
        if (!values.contains(QStringLiteral("Store Root")))
            throw Failure(QStringLiteral("No \"Store Root\" value was found under ") + entry);
        entry = values.item(QStringLiteral("Store Root")).toString();
    }
    // The replacement is case-sensitive and happens before the separators change:
    // "%UserProfile%\Local Settings" with profile "/home/u" becomes "/home/u/Local Settings".
    for (QString& entry : entries)
        entry = storeFolderOnThisPlatform(
            entry.replace(QStringLiteral("%UserProfile%"), profileFolder_));
    return entries;
}

bool DBXFiles::IsExcludedDBX(const QString& fileName) {
    const QString lower = fileName.toLower();
    // Case does not matter here, so "Folders.DBX" is left out too.
    return lower == QStringLiteral("folders.dbx") || lower == QStringLiteral("pop3uidl.dbx");
}

void DBXFiles::GetDBXFilesInPath(const QString& strPath, QStringList& arrFiles) {
    // Emptied first, so the result never mixes with whatever the caller's list held.
    arrFiles.clear();
    // Windows writes a store folder without its final separator; joined as it
    // stands, "...\\Outlook Express" + "*.dbx" would list the parent folder.
    QString folder = strPath;
    if (!folder.isEmpty() && !folder.endsWith(QLatin1Char('/')) &&
        !folder.endsWith(QLatin1Char('\\')))
        folder += QLatin1Char('/');
    for (const QString& name : platform::findFiles(folder + QStringLiteral("*.dbx")))
        if (!IsExcludedDBX(name))
            arrFiles << folder + name;
}

} // namespace pendrel::express
