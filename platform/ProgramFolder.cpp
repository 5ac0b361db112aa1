/*
 * Picks the folder the program writes its own files into, by really creating a probe file there
 * and otherwise falling back to a folder in the user's data location.
 */
#include "platform/ProgramFolder.h"

#include <QDir>
#include <QStandardPaths>
#include <QTemporaryFile>

namespace pendrel::platform {

bool canCreateFilesIn(const QString& folder) {
    if (!QFileInfo(folder).isDir())
        return false;
    // The XXXXXX is replaced by a unique suffix. QTemporaryFile deletes the probe again when it
    // goes out of scope.
    QTemporaryFile probe(folder + QStringLiteral("/.pendrel-write-probe-XXXXXX"));
    return probe.open();
}

QString writableProgramFolder(const QString& programFolder, const QString& userFolder) {
    if (canCreateFilesIn(programFolder))
        return programFolder;
    QDir().mkpath(userFolder);
    return userFolder;
}

QString defaultUserProgramFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/Tarnwick/Pendrel/program");
}

} // namespace pendrel::platform
