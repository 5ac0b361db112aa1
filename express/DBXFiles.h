#pragma once
// Where the Outlook Express mail of the current user lies: every identity's store
// folder, read from the registry, and the DBX folder files in a store folder.
#include "express/RegStuff.h"

#include <QStringList>

namespace pendrel::express {

class DBXFiles {
public:
    // profileFolder: what "%UserProfile%" in a store folder stands for.
    DBXFiles(RegStuff& registry, QString profileFolder)
        : registry_(registry), profileFolder_(std::move(profileFolder)) {}

    // One store folder per identity, in the identities' order. Raises a Failure
    // when there is no identity, or when any identity lacks its version key or
    // its "Store Root" value.
    QStringList GetStoreFolder();

    // The DBX files of a store folder text, in the file search's order, without
    // the two files that hold no mail. Each path is the folder text followed by
    // the name; a text that does not end in a separator gets "/" first.
    void GetDBXFilesInPath(const QString& strPath, QStringList& arrFiles);

private:
    static bool IsExcludedDBX(const QString& fileName);

    RegStuff& registry_;
    QString profileFolder_;
};

// True when the text is empty once zero characters are removed and blanks trimmed.
bool IsBlankText(const QString& text);

// A store folder as read from the registry, on this platform: a key brought over
// from Windows names its folders with "\", which here is "/".
QString storeFolderOnThisPlatform(const QString& storeRoot);

} // namespace pendrel::express
