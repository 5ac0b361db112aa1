#pragma once
// The user's printer, kept where it survives a crash: while an export run has
// the PDF writer as the default printer, the printer it saved is recorded beside
// the driver's values, with the process that recorded it. A run that ends gives
// the printer back and removes the record; a run that never ends (the program
// killed, the machine off) leaves it, and the next start gives the printer back.
#include "core/AppContext.h"

namespace pendrel::pdfexport {

// Value names under the driver's key.
inline const QString kSavedPrinterValue = QStringLiteral("SavedDefaultPrinter");
inline const QString kSavedByProcessValue = QStringLiteral("SavedByProcess");

// Records the printer the user has chosen as the default now, or "" when the user
// has chosen none (the print system's default or the PDF writer serves). Records
// nothing when the chosen printer is the PDF writer itself (a record that exists
// already is then kept) or the settings cannot be read. Never fails.
void recordPrinterToRestore(core::AppContext& ctx);

// Removes the record. Never fails.
void forgetPrinterToRestore(core::AppContext& ctx);

// At start-up: when the record was left by a process that is gone, makes the
// recorded printer the default again (for "": leaves no printer chosen) and
// removes the record. A record of a run
// that is still going (another instance of the program) is left alone. Returns
// whether a printer was given back. Never fails.
bool restorePrinterOfUnfinishedRun(core::AppContext& ctx);

// Gives back "no printer chosen": removes the user's setting when it names the
// PDF writer, which only a run put there. Never fails.
void leaveNoPrinterChosen(core::AppContext& ctx);

} // namespace pendrel::pdfexport
