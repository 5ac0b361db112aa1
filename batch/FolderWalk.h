#pragma once
// The files of a folder source, every one of them, in a stable order (name
// order, folder by folder), each with the mail folder it stands in as --tree
// mirrors it: a maildir's messages in the maildir's folder (not "cur" or
// "new"), a maildir++ ".Sub.Folder" as "Sub/Folder", a Thunderbird
// "Inbox.sbd/Projects" below "Inbox". What each file holds is for the reader
// to find out; the walk only says where it stands.
#include "batch/SeenFiles.h"

#include <QString>
#include <vector>

namespace pendrel::batch {

struct FoundFile {
    enum class Role {
        File,       // to be read for what it holds
        Unfinished, // in a maildir's "tmp": a delivery not yet made
        Special,    // neither a file nor a folder (a pipe, a device, a socket)
        SameAs,     // a folder reached a second time (a link, a folder given twice)
        Own,        // the run's own output folder or report
    };
    QString path;
    // The mail folder it stands in, "/"-separated, relative to the source; ""
    // at the top.
    QString folder;
    Role role = Role::File;
    // Role::SameAs: the path by which the folder was reached before; Role::Own:
    // what it is ("the output folder").
    QString sameAs;
};

// root: a folder already taken in `seen`. Every folder below it is taken
// there; files are left for the reader to take. Folders that cannot be listed
// are not named here (QDir gives no reason): they read as empty.
std::vector<FoundFile> walkMailFolder(const QString& root, SeenFiles& seen);

} // namespace pendrel::batch
