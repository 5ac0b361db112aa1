#pragma once
// The folder picker of the output folder choices.
#include "platform/UserInterface.h"

namespace pendrel::core {

// The chosen folder's path without a final "/" (the root stays "/"), or "" when
// the user cancelled.
QString BrowseForFolder(platform::UserInterface& ui, QWidget* owner, const QString& title);

} // namespace pendrel::core
