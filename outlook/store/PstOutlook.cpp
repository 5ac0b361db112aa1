/*
 * Builds the factory for the data-file Application and answers two questions that only its
 * collections can answer. Every application the factory makes shares one print service and one
 * table of attached files. The two query functions use dynamic_cast and give neutral answers for
 * collections of other types.
 */
#include "outlook/store/PstOutlook.h"

#include "outlook/store/pst/PstFolder.h"
#include "outlook/store/pst/PstSession.h"

#include <QDir>
#include <algorithm>

namespace pendrel::outlook {

QString defaultProfileFolder() {
    // A fixed path under the home directory, used whenever the factory was given an empty profile
    // folder.
    return QDir::homePath() + QStringLiteral("/Documents/Outlook Files");
}

ApplicationFactory pstApplicationFactory(const QString& profileFolder,
                                         std::shared_ptr<mail::ItemPrintService> printing) {
    // One table of attached files for every application object the factory makes:
    // the program's factory lives as long as the program.
    auto attached = std::make_shared<pst::AttachedFiles>();
    // The lambda captures the folder, the print service and the shared table by value, so each
    // application it creates shares the same table.
    return [profileFolder, printing,
            attached](const QString& progId) -> std::shared_ptr<Application> {
        if (!isOutlookProgId(progId))
            throw cannotCreateObject();
        return std::make_shared<pst::PstApplication>(
            profileFolder.isEmpty() ? defaultProfileFolder() : profileFolder, printing, attached);
    };
}

QStringList unopenedSubfolders(const FolderCollection& folders) {
    // Any collection that is not a PstSubfolders gives an empty list.
    const auto* pst = dynamic_cast<const pst::PstSubfolders*>(&folders);
    return pst ? pst->unopened() : QStringList();
}

int unlistedItems(ItemCollection& items) {
    auto* pst = dynamic_cast<pst::PstItems*>(&items);
    // A folder that lists 10 items but counts 7 gives 3; when listed is below count, the result is
    // 0.
    return pst ? std::max(0, pst->listed() - pst->count()) : 0;
}

} // namespace pendrel::outlook
