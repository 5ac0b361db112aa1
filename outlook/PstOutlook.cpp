/*
 * Supplies an application factory that answers Outlook program IDs with a PST-backed application
 * rooted at a profile folder and throws for any other ID.
 */
#include "outlook/PstOutlook.h"

#include "outlook/pst/PstSession.h"

#include <QDir>

namespace pendrel::outlook {

QString defaultProfileFolder() {
    return QDir::homePath() + QStringLiteral("/Documents/Outlook Files");
}

ApplicationFactory pstApplicationFactory(const QString& profileFolder,
                                         std::shared_ptr<ItemPrintService> printing) {
    return [profileFolder, printing](const QString& progId) -> std::shared_ptr<Application> {
        if (!isOutlookProgId(progId))
            throw cannotCreateObject();
        // An empty folder falls back to Outlook Files under the home Documents folder, looked up
        // on each creation.
        return std::make_shared<pst::PstApplication>(
            profileFolder.isEmpty() ? defaultProfileFolder() : profileFolder, printing);
    };
}

} // namespace pendrel::outlook
