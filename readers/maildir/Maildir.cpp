/*
 * Recognises a maildir by its cur and new folders and maps a maildir++ subfolder name to a
 * slash-separated folder path.
 */
#include "readers/maildir/Maildir.h"

#include <QFileInfo>
#include <QStringList>

namespace pendrel::readers::maildir {

bool isMaildir(const QString& folder) {
    return QFileInfo(folder + QStringLiteral("/cur")).isDir() &&
           QFileInfo(folder + QStringLiteral("/new")).isDir();
}

QString subfolderPath(const QString& name) {
    if (name.size() < 2 || !name.startsWith(QLatin1Char('.')) || name == QStringLiteral(".."))
        return {};
    const QStringList parts = name.mid(1).split(QLatin1Char('.'));
    // Any empty part, as in ".a..b" or ".a.", means the name is no subfolder, while ".Sub.Folder"
    // gives "Sub/Folder".
    for (const QString& part : parts) {
        if (part.isEmpty())
            return {};
    }
    return parts.join(QLatin1Char('/'));
}

} // namespace pendrel::readers::maildir
