/*
 * Opens the folder picker at the start folder only when that folder exists, then trims trailing
 * slashes from the chosen path.
 */
#include "core/FolderPicker.h"

#include <QFileInfo>

namespace pendrel::core {

QString BrowseForFolder(platform::UserInterface& ui, QWidget* owner, const QString& title,
                        const QString& startFolder) {
    const bool exists = !startFolder.isEmpty() && QFileInfo(startFolder).isDir();
    QString folder = ui.browseForFolder(owner, title, exists ? startFolder : QString());
    // "/data/out//" becomes "/data/out", while "/" stays as it is because it has one character.
    while (folder.size() > 1 && folder.endsWith(QLatin1Char('/')))
        folder.chop(1);
    return folder;
}

} // namespace pendrel::core
