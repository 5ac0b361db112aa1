#pragma once
// The steps both export runs take for every exported message: build its file name
// (OutputFileName below), put the output folder in front, and hand the path to the
// PDF writer through its registry key. Each step runs under the run's trap with
// the line number that run gives it.
#include "core/CheckList.h"
#include "core/ErrorTrap.h"
#include "platform/Registry.h"

#include <QString>
#include <functional>

namespace pendrel::pdfexport {

// The name of one exported message's PDF file: its subject, "_", the run's
// sequence number and ".pdf", where each of / \ * : ? < > | becomes a blank, and
// so does every control character (a zero would end the path in the registry, a
// line end or an escape has no place in a file name), every format character
// (marks that turn the direction of the text would show "fdp.exe" for
// "exe.pdf"; zero-width, byte-order and tag characters hide what the name
// holds) and the line and paragraph separators. A leading dot becomes "_", so
// the file is not hidden. Nothing else changes: no trimming, quotes stay. A name
// longer than kMaxFileNameBytes bytes of UTF-8 is cut before its "_N.pdf", so
// the name stays unique and the writer's temporary name beside it still fits
// the file system.
QString OutputFileName(const QString& subject, qint64 sequence);
// The text with each character that OutputFileName blanks as a blank (a
// character outside the first plane as one blank).
QString blankForFileName(QStringView text);
inline constexpr int kMaxFileNameBytes = 248;

struct DriverFileLines {
    int name; // the whole OutputFileName, its replacements included
    int fullPath;
    int createKey;
    int pathData, writePath;
    int bypassData, writeBypass;
    int closeKey;
};

// The state the steps work on; it lasts the run, so a failed step leaves what the
// previous message's step put there, as any failed step does.
struct DriverFileState {
    QString fileName;
    QString fullPath;
    platform::HKEY key = 0;
};

// The output folder text followed by the file name. The text is used as typed,
// except that a text naming an existing folder without a final "/" gets one.
QString joinOutputFolder(const QString& folder, const QString& fileName);

// Makes the folder a typed output folder text names, with its parents, when the
// text names no existing file or folder: the user typed the name of the folder
// the PDFs are to go into. Raises a Failure with the system's reason when it
// cannot be made (no permission, a file of that name, a read-only disk). An
// empty text or an existing folder needs nothing.
void CreateOutputFolder(const QString& folder);

// The start of an export run: when any row of the list is ticked, makes the
// output folder (CreateOutputFolder) as a step of the trap at `line`. Answers
// false when that failed: the failure has been reported once, and the run is
// to print nothing.
bool outputFolderReady(core::ErrorTrap& trap, int line, core::CheckList& rows,
                       const QString& folder);

void nameFileForDriver(core::ErrorTrap& trap, const DriverFileLines& lines,
                       platform::Registry& registry, const std::function<QString()>& subject,
                       qint64 sequence, const std::function<QString()>& outputFolder,
                       DriverFileState& state);

// The key steps alone: the driver's key gets state.fullPath as "OutputFile" and
// "BypassSaveAs" = "1", each write one step of the trap at its line.
void writeDriverKey(core::ErrorTrap& trap, const DriverFileLines& lines,
                    platform::Registry& registry, DriverFileState& state);

} // namespace pendrel::pdfexport
