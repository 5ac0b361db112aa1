#include "app/AppIcon.h"

namespace pendrel::app {

QIcon applicationIcon() {
    return QIcon(QStringLiteral(":/pendrel/pendrel.png"));
}

} // namespace pendrel::app
