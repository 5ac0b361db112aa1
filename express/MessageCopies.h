#pragma once
// The copies of the user's mail that the Outlook Express window keeps in the work
// folder: the converter's .eml files, the browser's .mht copies, and what a
// stopped converter left of its private folder. They are the user's messages in
// a folder the user may not know, so none may outlive the program: the window
// deletes them when it closes, and a start deletes those that a run which never
// closed its window (killed, crashed, the machine off) left behind.
#include "core/AppContext.h"

namespace pendrel::express {

// Deletes every copy in the work folder. Never fails.
void deleteMessageCopies(const QString& workFolder);

// Notes this process as the one whose copies the work folder holds, before the
// converter writes any. Never fails.
void claimMessageCopies(core::AppContext& ctx);
// Removes that note, once the copies are gone. Never fails.
void releaseMessageCopies(core::AppContext& ctx);

// At start-up: deletes the copies in the work folder unless a process that runs
// now (another instance of the program) noted them as its own. Returns whether
// anything was deleted. Never fails.
bool deleteCopiesOfEndedRun(core::AppContext& ctx);

} // namespace pendrel::express
