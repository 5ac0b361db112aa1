#pragma once
// The files of a folder source, every one of them, in a stable order (name
// order, folder by folder), each with the mail folder it stands in as --tree
// mirrors it: a maildir's messages in the maildir's folder (not "cur" or
// "new"), a maildir++ ".Sub.Folder" as "Sub/Folder", a Thunderbird
// "Inbox.sbd/Projects" below "Inbox". What each file holds is for the reader
// to find out; the walk only says where it stands.
//
// The walk stays inside its source: an unpacked archive or a shared folder may
// hold links to anywhere ("/etc/passwd", "..", "/", "/proc/self"), and FIFOs or
// devices that block or read what no mail store holds. A link is followed only
// when everything it leads through ends inside the source folder; any other
// link and every special file is named, never opened.
#include "batch/sources/SeenFiles.h"

#include <QString>
#include <vector>

namespace pendrel::batch {

struct FoundFile {
    enum class Role {
        File,       // to be read for what it holds
        Unfinished, // in a maildir's "tmp": a delivery not yet made
        Special,    // a FIFO, a socket or a device: `detail` says which
        Outside,    // a link leading out of the source: `detail` says where
        Unreadable, // a folder that cannot be listed, a link that leads nowhere
        SameAs,     // a folder reached a second time (a link, a folder given twice)
        Own,        // the run's own output folder or report
    };
    // Where it stands in the source, as the report names it.
    QString path;
    // The mail folder it stands in, "/"-separated, relative to the source; ""
    // at the top.
    QString folder;
    Role role = Role::File;
    // SameAs: the path by which the folder was reached before; Own: what it is
    // ("the output folder"); Special, Outside: what it is or where it leads;
    // Unreadable: why.
    QString detail;
    // Role::File: the path to read it by, with no link in it that the walk did
    // not check: `path` itself, or for a link inside the source its target.
    QString read;
};

// root: a folder already taken in `seen` (a link the user named is followed).
// Every folder below it is taken there; files are left for the reader to take.
std::vector<FoundFile> walkMailFolder(const QString& root, SeenFiles& seen);

} // namespace pendrel::batch
