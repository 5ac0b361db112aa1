#include "core/FolderPicker.h"

namespace pendrel::core {

QString BrowseForFolder(platform::UserInterface& ui, QWidget* owner, const QString& title) {
    QString folder = ui.browseForFolder(owner, title);
    while (folder.size() > 1 && folder.endsWith(QLatin1Char('/')))
        folder.chop(1);
    return folder;
}

} // namespace pendrel::core
