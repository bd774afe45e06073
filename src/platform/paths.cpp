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
    std::string path(windowsPath);
    std::replace(path.begin(), path.end(), '\\', '/');

    fs::path resolved;
    bool found = true;  // whether `resolved` still names something on disk
    for (const fs::path& part : fs::path(path)) {
        fs::path next = resolved / part;
        std::error_code ec;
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
