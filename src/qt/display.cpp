#include "qt/display.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <xcb/xcb.h>

namespace plindor {

namespace {

std::string env(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

// WAYLAND_DISPLAY names a socket in XDG_RUNTIME_DIR, or gives its full path.
bool waylandAnswers() {
    std::string path = env("WAYLAND_DISPLAY");
    if (path.empty()) return false;
    if (path[0] != '/') {
        const std::string runtime = env("XDG_RUNTIME_DIR");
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

bool x11Answers() {
    if (env("DISPLAY").empty()) return false;
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    const bool ok = c && !xcb_connection_has_error(c);
    if (c) xcb_disconnect(c);
    return ok;
}

}  // namespace

std::optional<std::string> missingDisplay() {
    // The platforms the toolkit will try, in its own order: QT_QPA_PLATFORM
    // when set, else Wayland in a Wayland session (but GNOME's) and X11
    // otherwise.
    std::string platforms = env("QT_QPA_PLATFORM");
    if (platforms.empty()) {
        const bool gnome = env("XDG_CURRENT_DESKTOP").find("GNOME") != std::string::npos;
        platforms = env("XDG_SESSION_TYPE") == "wayland" && !gnome ? "wayland" : "xcb";
    }
    bool wantsWayland = false;
    std::size_t from = 0;
    while (from <= platforms.size()) {
        const std::size_t end = std::min(platforms.find(';', from), platforms.size());
        const std::string name = platforms.substr(from, end - from);
        from = end + 1;
        if (name.rfind("wayland", 0) == 0) {
            wantsWayland = true;
            if (waylandAnswers()) return std::nullopt;
        } else if (name == "xcb") {
            if (x11Answers()) return std::nullopt;
        } else if (!name.empty()) {
            return std::nullopt;  // offscreen, vnc, ...: the toolkit's own business
        }
    }
    return wantsWayland && env("DISPLAY").empty() ? env("WAYLAND_DISPLAY") : env("DISPLAY");
}

}  // namespace plindor
