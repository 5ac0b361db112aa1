/*
 * Finds and deletes the converter's .eml files, the .mht copies and the converter's hidden folders
 * in the work folder, and keeps a note file naming the process whose copies they are.
 * claimMessageCopies writes the note, releaseMessageCopies removes it, and deleteCopiesOfEndedRun
 * deletes the copies and the note unless the noted process still runs.
 */
#include "express/MessageCopies.h"

#include "core/MainHelpers.h"
#include "core/ProcessRecord.h"
#include "platform/Files.h"

#include <QDir>
#include <QFile>

namespace pendrel::express {

namespace {

// Hidden, so that the window's own file searches never list it.
const QString kOwnerNote = QStringLiteral(".pendrel-message-copies");
const QStringList kCopyPatterns = {QStringLiteral("*.eml"), QStringLiteral("*.mht")};
// The converter's private folder (see the converter's own description).
const QString kConverterFolders = QStringLiteral(".DBXToEML-*");

QStringList converterFolders(const QString& workFolder) {
    return QDir(workFolder)
        .entryList({kConverterFolders}, QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
}

bool holdsCopies(const QString& workFolder) {
    for (const QString& pattern : kCopyPatterns)
        if (!platform::findFiles(workFolder + QLatin1Char('/') + pattern).isEmpty())
            return true;
    return !converterFolders(workFolder).isEmpty();
}

} // namespace

void deleteMessageCopies(const QString& workFolder) {
    for (const QString& pattern : kCopyPatterns)
        core::DeleteFilesQuietly(workFolder + QLatin1Char('/') + pattern);
    for (const QString& name : converterFolders(workFolder))
        QDir(workFolder + QLatin1Char('/') + name).removeRecursively();
}

void claimMessageCopies(core::AppContext& ctx) {
    QFile note(ctx.workFile(kOwnerNote));
    if (note.open(QIODevice::WriteOnly | QIODevice::Truncate))
        note.write(core::thisProcessRecord(ctx.processes).toUtf8());
}

void releaseMessageCopies(core::AppContext& ctx) {
    QFile::remove(ctx.workFile(kOwnerNote));
}

bool deleteCopiesOfEndedRun(core::AppContext& ctx) {
    QFile note(ctx.workFile(kOwnerNote));
    // A note that is missing or unreadable, or that names a process that no longer runs, leads to
    // deletion; only the first 256 bytes of the note are read.
    if (note.open(QIODevice::ReadOnly) &&
        core::recordedProcessRuns(ctx.processes, QString::fromUtf8(note.read(256)).trimmed()))
        return false;
    note.close();
    const bool found = holdsCopies(ctx.workFolder);
    deleteMessageCopies(ctx.workFolder);
    releaseMessageCopies(ctx);
    return found;
}

} // namespace pendrel::express
