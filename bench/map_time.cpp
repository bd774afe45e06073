// Starts a program and reports how long it took, from the moment it was
// started, for its first top-level window to be mapped on the X server:
//   map_time PROGRAM [ARGS...]   prints "<milliseconds> <pid>"
// The program is left running for the caller to measure and stop.
#include <poll.h>
#include <sys/types.h>
#include <sys/wait.h>

#include <csignal>
#include <unistd.h>
#include <xcb/xcb.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

int main(int argc, char* argv[]) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s PROGRAM [ARGS...]\n", argv[0]);
        return 2;
    }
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

    const auto started = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        execvp(argv[1], argv + 1);
        _exit(127);
    }
    // Wait for the map, giving up when the program ends first or after ten seconds.
    pollfd x{xcb_get_file_descriptor(c), POLLIN, 0};
    while (std::chrono::steady_clock::now() - started < std::chrono::seconds(10)) {
        while (xcb_generic_event_t* e = xcb_poll_for_event(c)) {
            const bool mapped = (e->response_type & 0x7f) == XCB_MAP_NOTIFY;
            std::free(e);
            if (mapped) {
                const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
                std::printf("%.1f %d\n", ms, int(pid));
                return 0;
            }
        }
        if (waitpid(pid, nullptr, WNOHANG) == pid) break;
        poll(&x, 1, 20);
    }
    std::fprintf(stderr, "map_time: no window was mapped\n");
    kill(pid, SIGKILL);
    return 1;
}
