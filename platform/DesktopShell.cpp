#include "platform/Shell.h"

#include <QDesktopServices>
#include <QStandardPaths>
#include <QUrl>

namespace pendrel::platform {

std::optional<QString> DesktopShell::desktopFolder() const {
    QString path = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    if (path.isEmpty())
        return std::nullopt;
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return path;
}

bool DesktopShell::openUrl(const QString& address) {
    return QDesktopServices::openUrl(QUrl(address));
}

} // namespace pendrel::platform
