#include "qt/display.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <xcb/xcb.h>

namespace plindor {

std::optional<std::string> processEnvironment(const char* name) {
    const char* value = std::getenv(name);
    if (!value) return std::nullopt;
    return std::string(value);
}

namespace {

std::string valueOf(const Environment& env, const char* name) { return env(name).value_or(std::string()); }

// The compositor's socket as libwayland finds it: WAYLAND_DISPLAY (or
// "wayland-0" when it is not set) in XDG_RUNTIME_DIR, or a full path.
bool waylandAnswers(const Environment& env) {
    std::string path = env("WAYLAND_DISPLAY").value_or("wayland-0");
    if (path.empty()) return false;
    if (path[0] != '/') {
        const std::string runtime = valueOf(env, "XDG_RUNTIME_DIR");
        if (runtime.empty()) return false;
        path = runtime + '/' + path;
    }
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path) return false;
    std::memcpy(address.sun_path, path.data(), path.size());
    const int s = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (s < 0) return false;
    const bool ok = ::connect(s, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    ::close(s);
    return ok;
}

bool x11Answers(const Environment& env) {
    const std::string display = valueOf(env, "DISPLAY");
    if (display.empty()) return false;
    xcb_connection_t* c = xcb_connect(display.c_str(), nullptr);
    const bool ok = c && !xcb_connection_has_error(c);
    if (c) xcb_disconnect(c);
    return ok;
}

}  // namespace

std::vector<std::string> toolkitPlatforms(const Environment& env) {
    std::vector<std::string> platforms;
    const std::string chosen = valueOf(env, "QT_QPA_PLATFORM");
    if (!chosen.empty()) {
        std::size_t from = 0;
        while (from <= chosen.size()) {
            const std::size_t end = std::min(chosen.find(';', from), chosen.size());
            // "name:option=value" keeps its options out of the name.
            std::string name = chosen.substr(from, end - from);
            name = name.substr(0, name.find(':'));
            if (!name.empty()) platforms.push_back(name);
            from = end + 1;
        }
        return platforms;
    }
    // No exception for GNOME in this version: a Wayland session, or a
    // compositor's socket named, puts Wayland first wherever it is.
    if (env("WAYLAND_DISPLAY") || valueOf(env, "XDG_SESSION_TYPE") == "wayland") platforms.push_back("wayland");
    platforms.push_back("xcb");  // where DISPLAY is set, and the built-in default anyway
    return platforms;
}

std::optional<std::string> missingDisplay(const Environment& env) {
    bool waylandTried = false;
    for (const std::string& name : toolkitPlatforms(env)) {
        if (name.rfind("wayland", 0) == 0) {
            waylandTried = true;
            if (waylandAnswers(env)) return std::nullopt;
        } else if (name == "xcb") {
            if (x11Answers(env)) return std::nullopt;
        } else {
            return std::nullopt;  // offscreen, vnc, ...: the toolkit's own business
        }
    }
    const std::string display = valueOf(env, "DISPLAY");
    return waylandTried && display.empty() ? valueOf(env, "WAYLAND_DISPLAY") : display;
}

}  // namespace plindor
