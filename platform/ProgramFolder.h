#pragma once
// Where the program writes the files it keeps beside itself.
//
// Windows gives a program that writes into its protected installation folder a
// folder of the user's own in its place (file virtualization), so an installed
// program runs for every user. Pendrel's Outlook Express window keeps the
// messages it converts beside the program; a build folder is the user's own,
// but an installed copy's folder belongs to the administrator. A user who may
// create files in the program folder writes there; any other user writes in a
// folder of their own.
#include <QString>

namespace pendrel::platform {

// Whether a file can be created in the folder: tried, not guessed from its mode
// bits (a read-only file system, or rights that the mode does not show).
bool canCreateFilesIn(const QString& folder);

// The program folder when canCreateFilesIn() holds for it, otherwise userFolder
// (made when missing).
QString writableProgramFolder(const QString& programFolder, const QString& userFolder);

// The user's folder in place of the program folder:
// $XDG_DATA_HOME/Tarnwick/Pendrel/program.
QString defaultUserProgramFolder();

} // namespace pendrel::platform
