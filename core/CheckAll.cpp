/*
 * Ticks or unticks every row of a check-list in two numbered trap steps.
 */
#include "core/CheckAll.h"

namespace pendrel::core {

void CheckAllRows(ErrorTrap& trap, CheckList& list, bool checked) {
    int n = 0;
    trap.step(100, [&] { n = list.count(); });
    // An empty list skips step 102.
    if (n > 0)
        trap.step(102, [&] { list.setAllChecked(checked); });
}

} // namespace pendrel::core
