/*
 * Maps a Thunderbird folder-on-disk name to its mail folder, and tells whether a file is the .msf
 * index of an mbox file beside it.
 */
#include "readers/mbox/ThunderbirdFolders.h"

#include <QDir>
#include <QFileInfo>

namespace pendrel::readers::thunderbird {

namespace {
const QString kSubfolders = QStringLiteral(".sbd");
const QString kIndex = QStringLiteral(".msf");
} // namespace

QString mailFolderName(const QString& folderName) {
    // A name that is just ".sbd" stays as it is rather than becoming empty.
    if (folderName.size() > kSubfolders.size() && folderName.endsWith(kSubfolders))
        return folderName.chopped(kSubfolders.size());
    return folderName;
}

bool isFolderIndex(const QFileInfo& file) {
    const QString name = file.fileName();
    if (name.size() <= kIndex.size() || !name.endsWith(kIndex))
        return false;
    return QFileInfo(file.dir().filePath(name.chopped(kIndex.size()))).isFile();
}

} // namespace pendrel::readers::thunderbird
