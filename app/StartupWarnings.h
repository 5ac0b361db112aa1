#pragma once
// What the program tells the user once as it starts: the hive files of the
// registry that could not be read, or hold lines that could not be, so that a
// value the user relies on never goes missing without a word.
#include "platform/Registry.h"
#include "platform/UserInterface.h"

namespace pendrel::app {

// One warning box listing every message the registry has collected; none when
// it has nothing to say.
void showRegistryWarnings(platform::Registry& registry, platform::UserInterface& ui,
                          QWidget* owner = nullptr);

} // namespace pendrel::app
