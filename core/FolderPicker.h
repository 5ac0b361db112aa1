#pragma once
// The folder picker of the output folder choices.
#include "platform/UserInterface.h"

namespace pendrel::core {

// The chosen folder's path without a final "/" (the root stays "/"), or "" when
// the user cancelled. The picker opens at startFolder when that names an
// existing folder.
QString BrowseForFolder(platform::UserInterface& ui, QWidget* owner, const QString& title,
                        const QString& startFolder = {});

} // namespace pendrel::core
