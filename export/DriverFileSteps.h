#pragma once
// The steps both export runs take for every exported message: build its file name
// (subject, "_", number, ".pdf", the eight replacements), put the output folder in
// front, and hand the path to the PDF writer through its registry key. Each step
// runs under the run's trap with the line number that run gives it.
#include "core/ErrorTrap.h"
#include "platform/Registry.h"

#include <functional>

namespace pendrel::pdfexport {

struct DriverFileLines {
    int name;             // the name before the replacements
    int firstReplacement; // then one line each, 2 apart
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

void nameFileForDriver(core::ErrorTrap& trap, const DriverFileLines& lines,
                       platform::Registry& registry, const std::function<QString()>& subject,
                       qint64 sequence, const std::function<QString()>& outputFolder,
                       DriverFileState& state);

} // namespace pendrel::pdfexport
