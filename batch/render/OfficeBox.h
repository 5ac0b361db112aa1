#pragma once
// The closed box LibreOffice converts attachments in. Office documents come from
// the other side of a dispute, and the office suite follows what they hold:
// linked pictures over the network or from local files, links to other
// documents, macros. So LibreOffice runs under bubblewrap with no network (a
// network namespace of its own holds only its own loopback), no view of the
// machine's files beyond the read-only programs, libraries and fonts it needs,
// no view of other processes, and one writable folder holding its profile and
// the one document it converts. Its profile turns off what the box would stop
// anyway (link updates, macros, update checks, recovery), so that nothing even
// tries.
//
// Where the box cannot be made (bubblewrap missing, user namespaces refused),
// nothing is converted: the document is embedded and the report says why.
#include <QString>
#include <QStringList>

namespace pendrel::batch::officebox {

// The folder bound as the box's only writable place, as the box sees it.
inline constexpr char kInside[] = "/box";
// Where the box sees the font configuration the printouts are made with.
inline constexpr char kFontConfig[] = "/etc/pendrel-fonts.conf";

// The bubblewrap command line that starts `command` in the box, with `folder`
// as its writable place; `run` names the run for clearing leftovers (see
// RunFolder.h). The program's own folder is shown read-only where it lies
// outside /usr.
QStringList boxCommand(const QString& bubblewrap, const QString& folder, const QString& run,
                       const QString& officeProgram, const QStringList& command);

// bwrap as found on PATH; "" when bubblewrap is not installed.
QString findBubblewrap();

// Why no document can be converted in a box on this machine: "" when a box can
// be made and the converter's script can talk to LibreOffice in it. Starts a
// box once to find out (a tenth of a second).
QString probe(const QString& bubblewrap, const QString& officeProgram, const QString& scratch);

// Why a document of this kind ("xlsx") cannot be converted with the
// LibreOffice installed at officeProgram: "" when its component is there.
// Debian splits LibreOffice in packages, and a word processor alone reads no
// spreadsheet.
QString missingComponent(const QString& officeProgram, const QString& suffix);

// Writes the profile LibreOffice starts with below `profile` (its "user"
// folder), and the script that serves the conversions as `script`.
bool prepare(const QString& profile, const QString& script);

// LibreOffice's own program (soffice) as the box runs it.
QString realProgram(const QString& officeProgram);

} // namespace pendrel::batch::officebox
