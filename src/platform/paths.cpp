#include "platform/paths.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>

namespace plindor {

namespace fs = std::filesystem;

namespace {
bool sameIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}
}  // namespace

std::string nativePath(std::string_view windowsPath) {
    // The longest start of the name that is a folder here as written (the
    // game's own folder, say, whose name may hold a backslash) stays as it
    // is; only what follows is a Windows name.
    std::size_t kept = 0;
    std::error_code ec;
    if (fs::exists(fs::path(windowsPath), ec)) return std::string(windowsPath);
    for (std::size_t i = windowsPath.size(); i-- > 1;) {
        if ((windowsPath[i] == '/' || windowsPath[i] == '\\') && fs::is_directory(fs::path(windowsPath.substr(0, i)), ec)) {
            kept = i;
            break;
        }
    }
    std::string path(windowsPath.substr(kept));
    std::replace(path.begin(), path.end(), '\\', '/');

    fs::path resolved(windowsPath.substr(0, kept));
    const fs::path rest = kept > 0 ? fs::path(path).relative_path() : fs::path(path);
    bool found = true;  // whether `resolved` still names something on disk
    for (const fs::path& part : rest) {
        fs::path next = resolved / part;
        if (found && !part.has_root_path() && part != "." && part != ".." &&
            !fs::exists(next, ec)) {
            found = false;
            for (const auto& entry : fs::directory_iterator(resolved.empty() ? "." : resolved, ec)) {
                if (sameIgnoringCase(entry.path().filename().native(), part.native())) {
                    next = resolved / entry.path().filename();
                    found = true;
                    break;
                }
            }
        }
        resolved = std::move(next);
    }
    return resolved.string();
}

}  // namespace plindor
