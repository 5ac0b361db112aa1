#pragma once
#include <QIcon>

namespace pendrel::app {

// The program's icon, shown by both windows.
QIcon applicationIcon();

} // namespace pendrel::app
