#pragma once
// Whether the desktop the game would show its window on can be reached.

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace plindor {

// An environment variable's value, or nothing when it is not set.
using Environment = std::function<std::optional<std::string>(const char* name)>;
// The process's own environment.
std::optional<std::string> processEnvironment(const char* name);

// The platforms Qt 6.4 tries, in the order it tries them: QT_QPA_PLATFORM's
// list when it is set; else Wayland first where WAYLAND_DISPLAY is set or
// the session type is wayland (whatever the desktop), then X11.
std::vector<std::string> toolkitPlatforms(const Environment& env);

// The display that cannot be opened (its name, empty when none is set), or
// nothing when the window can be shown: one of the platforms Qt tries
// answers, or one of them is no desktop of ours to check (offscreen, vnc…).
std::optional<std::string> missingDisplay(const Environment& env = processEnvironment);

}  // namespace plindor
