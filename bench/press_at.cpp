// Presses the first mouse button at a point of a window, as a player's
// click does (the XTEST extension, which the X server treats as real input),
// or a key, and prints where in FILE, a recording of what the speakers play,
// the press came (in bytes; see recording_clock.h), free of the time this
// program took to start.
//   press_at FILE WINDOW X Y
//   press_at FILE WINDOW key KEYCODE      (the window has the focus)
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include "recording_clock.h"

int main(int argc, char* argv[]) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: %s FILE WINDOW X Y | FILE WINDOW key KEYCODE\n", argv[0]);
        return 2;
    }
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) {
        std::fprintf(stderr, "press_at: no X display\n");
        return 1;
    }
    const auto window = xcb_window_t(std::strtoul(argv[2], nullptr, 0));
    const bool key = std::string_view(argv[3]) == "key";
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    std::uint8_t detail = 1;  // the first button
    if (key) {
        detail = std::uint8_t(std::atoi(argv[4]));
    } else {
        // The pointer to the point first, and the server done with it.
        const auto x = std::int16_t(std::atoi(argv[3])), y = std::int16_t(std::atoi(argv[4]));
        xcb_warp_pointer(c, XCB_NONE, window, 0, 0, 0, 0, x, y);
    }
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    usleep(50000);

    // The recording's last mark first, then the moment of the press itself.
    const bench::Mark mark = bench::lastMark(argv[1]);
    const long long before = bench::positionAt(mark, bench::monotonicNs());
    xcb_test_fake_input(c, key ? XCB_KEY_PRESS : XCB_BUTTON_PRESS, detail, XCB_CURRENT_TIME, root, 0, 0, 0);
    xcb_flush(c);
    if (before >= 0) {
        std::printf("%lld\n", before);
        std::fflush(stdout);
    } else {
        std::fprintf(stderr, "press_at: %s cannot be read\n", argv[1]);
    }
    usleep(20000);
    xcb_test_fake_input(c, key ? XCB_KEY_RELEASE : XCB_BUTTON_RELEASE, detail, XCB_CURRENT_TIME, root, 0, 0, 0);
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    xcb_disconnect(c);
    return before >= 0 ? 0 : 1;
}
