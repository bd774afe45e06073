// Starts a program and reports how long it took, from the moment it was
// started, for its first top-level window to be mapped on the X server, or
// for that window to be drawn and settled:
//
//   map_time PROGRAM [ARGS...]             prints "<ms to the map> <pid>"
//   map_time --settled [--quiet MS] PROGRAM [ARGS...]
//                  prints "<ms to the last change> <pid> <ms to the map> <changes>"
//
// With --settled the window's pixels are read back from the X server every
// few milliseconds once it is mapped; the figure is the time of the last read
// that differed from the one before, once they have stayed the same for the
// quiet spell (default 1000 ms). What a player sees is what is timed: a map
// with nothing drawn yet, or a board still being drawn, does not count.
// The program is left running for the caller to measure and stop.
#include <poll.h>
#include <sys/types.h>
#include <sys/wait.h>

#include <csignal>
#include <unistd.h>
#include <xcb/xcb.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point t) { return std::chrono::duration<double, std::milli>(Clock::now() - t).count(); }

// A hash of the window's pixels and size; 0 when they cannot be read (the
// window is gone or changing size).
std::uint64_t pixelsHash(xcb_connection_t* c, xcb_window_t w) {
    xcb_get_geometry_reply_t* g = xcb_get_geometry_reply(c, xcb_get_geometry(c, w), nullptr);
    if (!g) return 0;
    const std::uint16_t width = g->width, height = g->height;
    std::free(g);
    xcb_get_image_reply_t* image =
        xcb_get_image_reply(c, xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, w, 0, 0, width, height, ~0u), nullptr);
    if (!image) return 0;
    // FNV-1a over the size and the pixels.
    std::uint64_t h = 1469598103934665603ull;
    auto mix = [&h](std::uint8_t b) { h = (h ^ b) * 1099511628211ull; };
    for (std::uint8_t b : {std::uint8_t(width), std::uint8_t(width >> 8), std::uint8_t(height), std::uint8_t(height >> 8)})
        mix(b);
    const std::uint8_t* data = xcb_get_image_data(image);
    for (int i = 0, n = xcb_get_image_data_length(image); i < n; ++i) mix(data[i]);
    std::free(image);
    return h | 1;
}

}  // namespace

int main(int argc, char* argv[]) {
    int first = 1;
    bool settled = false;
    int quietMs = 1000;
    while (first < argc && argv[first][0] == '-') {
        const std::string_view a = argv[first];
        if (a == "--settled") settled = true;
        else if (a == "--quiet" && first + 1 < argc) quietMs = std::atoi(argv[++first]);
        else break;
        ++first;
    }
    if (first >= argc) {
        std::fprintf(stderr, "usage: %s [--settled [--quiet MS]] PROGRAM [ARGS...]\n", argv[0]);
        return 2;
    }
    alarm(60);  // a server that never answers ends the measurement, not the benchmark
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) {
        std::fprintf(stderr, "map_time: no X display\n");
        return 1;
    }
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(c, root, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(c);
    xcb_get_input_focus_reply_t* sync = xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr);
    std::free(sync);  // the server has taken the event mask

    const auto started = Clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        execvp(argv[first], argv + first);
        _exit(127);
    }
    // Wait for the map of a window of its own (menus and tooltips are
    // override-redirect), giving up when the program ends first or after ten seconds.
    pollfd x{xcb_get_file_descriptor(c), POLLIN, 0};
    xcb_window_t window = 0;
    double mappedMs = 0;
    while (!window && msSince(started) < 10000) {
        while (xcb_generic_event_t* e = xcb_poll_for_event(c)) {
            if ((e->response_type & 0x7f) == XCB_MAP_NOTIFY) {
                const auto* map = reinterpret_cast<const xcb_map_notify_event_t*>(e);
                if (!map->override_redirect && !window) {
                    window = map->window;
                    mappedMs = msSince(started);
                }
            }
            std::free(e);
        }
        if (window) break;
        if (waitpid(pid, nullptr, WNOHANG) == pid) break;
        poll(&x, 1, 20);
    }
    if (!window) {
        std::fprintf(stderr, "map_time: no window was mapped\n");
        kill(pid, SIGKILL);
        return 1;
    }
    if (!settled) {
        std::printf("%.1f %d\n", mappedMs, int(pid));
        return 0;
    }

    // Read the pixels until they have not changed for the quiet spell.
    std::uint64_t last = 0;
    double changedMs = mappedMs;
    int changes = 0;
    while (msSince(started) < 15000) {
        const std::uint64_t h = pixelsHash(c, window);
        const double now = msSince(started);
        if (h != last) {
            if (h) {
                changedMs = now;
                ++changes;
            }
            last = h;
        } else if (h && now - changedMs >= quietMs) {
            std::printf("%.1f %d %.1f %d\n", changedMs, int(pid), mappedMs, changes);
            return 0;
        }
        if (waitpid(pid, nullptr, WNOHANG) == pid) break;
        while (xcb_generic_event_t* e = xcb_poll_for_event(c)) std::free(e);
        usleep(2000);
    }
    std::fprintf(stderr, "map_time: the window did not settle\n");
    kill(pid, SIGKILL);
    return 1;
}
