#pragma once
// The Outlook Express window's commands on its two lists: "Search For Outlook
// Express", "Add Outlook Express File", "Extract Emails From Outlook Express",
// the four select and deselect commands, and the clean-up when the window closes.
#include "core/AppContext.h"
#include "core/RunningCommand.h"
#include "express/ExpressWindow.h"

namespace pendrel::express {

class ExpressCommands {
public:
    ExpressCommands(core::AppContext& ctx, ExpressWindow& window) : ctx_(ctx), window_(window) {}

    void PushButton14_Click(); // "Search For Outlook Express"
    void PushButton1_Click();  // "Add Outlook Express File"
    void PushButton2_Click();  // "Extract Emails From Outlook Express"
    void PushButton5_Click();  // "Select All Items" (DBX files)
    void PushButton3_Click();  // "Deselect All Items" (DBX files)
    void PushButton4_Click();  // "Select All Items" (messages)
    void PushButton6_Click();  // "Deselect All Items" (messages)
    // Deletes the converted messages; never fails and never stops the closing.
    void Form_QueryUnload();

    // Ends a running "Extract Emails From Outlook Express" for the window
    // closing: the converter run in progress is given a moment to end and then
    // ended, no further file is converted, what was written is deleted, and no
    // box is shown. A command that is not running is not affected.
    void stop() { extract_.stop(); }
    bool isExtracting() const { return extract_.isRunning(); }

private:
    void setAllChecked(core::CheckList& list, bool checked, const QString& procedure);

    core::AppContext& ctx_;
    ExpressWindow& window_;
    core::RunningCommand extract_;
};

// The converter's command line: the converter and the DBX file in their short
// forms, the output folder as it stands, each in double quotes. Raises a Failure
// when a part holds a double quote: the command line would name other files.
QString converterCommandLine(const QString& converter, const QString& dbxFile,
                             const QString& outputFolder);

// Why a converter run failed, from its exit code and what it wrote on its error
// output: the last line it wrote, or the exit code when it wrote nothing.
QString converterFailureReason(int exitCode, const QString& errorOutput);

// The DBX file paths that a pick of the file dialog names: one full path, or the
// folder followed by the names, split at zero characters. A drive root's doubled
// separator (":\\") and a doubled "/" after the root folder are repaired.
QStringList pickedDbxPaths(const QString& dialogFileName);

} // namespace pendrel::express
