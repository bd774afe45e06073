#pragma once
// The game names its files the Windows way: backslashes, and letter case
// that need not match the names on disk. nativePath turns such a name into
// the path of the file it means here.

#include <string>
#include <string_view>

namespace plindor {

// Backslashes become slashes, and each part of the path that does not exist
// as written is matched against the names in its folder without regard to
// letter case (ASCII). Parts that match nothing are left as written.
std::string nativePath(std::string_view windowsPath);

}  // namespace plindor
