#include "platform/Shell.h"

#include <QDesktopServices>
#include <QDir>
#include <QStandardPaths>
#include <QUrl>

namespace pendrel::platform {

std::optional<QString> DesktopShell::desktopFolder() const {
    QString path = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    if (path.isEmpty())
        return std::nullopt;
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    // Every account has a desktop where the default output folder points; a fresh
    // login without a desktop session has none yet, and PDFs sent there would fail.
    QDir().mkpath(path);
    return path;
}

bool DesktopShell::openUrl(const QString& address) {
    return QDesktopServices::openUrl(QUrl(address));
}

} // namespace pendrel::platform
