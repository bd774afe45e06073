#pragma once
// Whether the desktop the game would show its window on can be reached.

#include <optional>
#include <string>

namespace plindor {

// The display that cannot be opened (its name, empty when none is set), or
// nothing when the window can be shown: a Wayland compositor or an X server
// answers, or another platform was chosen with QT_QPA_PLATFORM.
std::optional<std::string> missingDisplay();

}  // namespace plindor
