#pragma once
// The "..." button beside each window's output folder: the folder picker, and
// the chosen folder with a final "/" into the folder field (whose change handler
// stores it).
#include "core/AppContext.h"

class QLineEdit;
class QWidget;

namespace pendrel::app {

void chooseOutputFolder(core::AppContext& ctx, QWidget& window, QLineEdit& folderField,
                        const QString& object, const QString& procedure);

} // namespace pendrel::app
