/*
 * Gathers the DBX files of every identity. A DBXFiles built on the registry first finds the store
 * folders, then lists each folder's files in turn, and every failure is reported through the error
 * trap.
 */
#include "express/Express1.h"

#include "core/ErrorTrap.h"
#include "express/DBXFiles.h"

namespace pendrel::express {

void SearchIdentities(core::AppContext& ctx, const QString& profileFolder,
                      QStringList& dbxPathList) {
    core::ErrorTrap trap{ctx.errors,
                         {QStringLiteral("Express1"), QStringLiteral("SearchIdentities"),
                          core::Closing::Screenshot}};
    RegStuff registry(ctx.registry, ctx.ui);
    DBXFiles files(registry, profileFolder);
    QStringList storeFolders;
    // This stays false when step 100 reports a Failure, because the assignment after
    // GetStoreFolder is then never reached.
    bool found = false;
    trap.step(100, [&] {
        storeFolders = files.GetStoreFolder();
        found = true;
    });
    // Unlike other steps, a search without store folders ends here.
    if (!found || storeFolders.isEmpty())
        return;
    for (const QString& folder : storeFolders) {
        // Each folder gets a new list, so a failed listing adds nothing left over from the folder
        // before.
        QStringList paths;
        trap.step(102, [&] { files.GetDBXFilesInPath(folder, paths); });
        dbxPathList << paths;
    }
}

} // namespace pendrel::express
