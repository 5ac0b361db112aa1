#pragma once
// The select-all and deselect-all commands of both windows' check-lists.
#include "core/CheckList.h"
#include "core/ErrorTrap.h"

namespace pendrel::core {

// Ticks (or unticks) every row of the list, as the procedure of the given trap:
// line 100 counts the rows, line 102 sets their ticks. The views hear of the
// change once, so a list of 100,000 rows ticks at once.
void CheckAllRows(ErrorTrap& trap, CheckList& list, bool checked);

} // namespace pendrel::core
