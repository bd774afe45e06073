// Press → repaint as a player has it: a mouse press on a cell beside the gap
// made through XTEST, to the moment the window's pixels read back from the
// X server show the cell changed.
//
//   repaint WINDOW BLANK.png PRESSES [IDLE_PRESSES IDLE_SECONDS]
//
// WINDOW is the game's top-level window (its client area at the bottom, 217
// × 215); BLANK.png the gap's picture, to find the gap. The presses go to
// two cells by turns, each moving a tile into the gap the other left. Then
// IDLE_PRESSES more, each after IDLE_SECONDS with nothing done. Prints every
// time, then "median", "min" and "max" and the presses that changed nothing
// within a second (counted, never left out of the figures silently).
#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <QImage>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct Connection {
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    ~Connection() { xcb_disconnect(c); }
};

// The pixels of the rectangle of `w`, as 32-bit words; empty when unreadable.
std::vector<std::uint32_t> pixels(xcb_connection_t* c, xcb_window_t w, int x, int y, int width, int height) {
    xcb_get_image_reply_t* r = xcb_get_image_reply(
        c, xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, w, std::int16_t(x), std::int16_t(y), std::uint16_t(width),
                         std::uint16_t(height), ~0u),
        nullptr);
    if (!r) return {};
    const auto* data = reinterpret_cast<const std::uint32_t*>(xcb_get_image_data(r));
    std::vector<std::uint32_t> out(data, data + xcb_get_image_data_length(r) / 4);
    std::free(r);
    for (auto& p : out) p &= 0xffffff;
    return out;
}

void fake(xcb_connection_t* c, std::uint8_t type, std::uint8_t detail, xcb_window_t root, int x, int y) {
    xcb_test_fake_input(c, type, detail, XCB_CURRENT_TIME, root, std::int16_t(x), std::int16_t(y), 0);
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    if (v.empty()) return 0;
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

}  // namespace

int main(int argc, char* argv[]) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s WINDOW BLANK.png PRESSES [IDLE_PRESSES IDLE_SECONDS]\n", argv[0]);
        return 2;
    }
    const auto window = xcb_window_t(std::strtoul(argv[1], nullptr, 0));
    const QImage blankImage = QImage(QString::fromLocal8Bit(argv[2])).convertToFormat(QImage::Format_RGB32);
    const int presses = std::atoi(argv[3]);
    const int idlePresses = argc > 5 ? std::atoi(argv[4]) : 0;
    const int idleSeconds = argc > 5 ? std::atoi(argv[5]) : 0;
    Connection conn;
    xcb_connection_t* c = conn.c;
    if (xcb_connection_has_error(c) || blankImage.width() != 50) {
        std::fprintf(stderr, "repaint: no X display, or no 50 × 50 gap picture\n");
        return 1;
    }
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    xcb_get_geometry_reply_t* g = xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr);
    xcb_translate_coordinates_reply_t* at =
        xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, window, root, 0, 0), nullptr);
    if (!g || !at) {
        std::fprintf(stderr, "repaint: no such window\n");
        return 1;
    }
    const int top = g->height - 215;  // the menu bar above the client area
    const int rootX = at->dst_x, rootY = at->dst_y;
    std::free(g);
    std::free(at);
    auto cellX = [](int k) { return 8 + 50 * (k % 4); };
    auto cellY = [top](int k) { return top + 8 + 50 * (k / 4); };
    auto cell = [&](int k) { return pixels(c, window, cellX(k), cellY(k), 50, 50); };

    // The gap, and a cell beside it.
    std::vector<std::uint32_t> blank(2500);
    for (int y = 0; y < 50; ++y)
        for (int x = 0; x < 50; ++x) blank[std::size_t(y * 50 + x)] = blankImage.pixel(x, y) & 0xffffff;
    int gap = -1;
    for (int k = 0; k < 16 && gap < 0; ++k)
        if (cell(k) == blank) gap = k;
    if (gap < 0) {
        std::fprintf(stderr, "repaint: no gap on the board\n");
        return 1;
    }
    int other = gap % 4 < 3 ? gap + 1 : gap - 1;

    std::vector<double> times, idleTimes;
    int unchanged = 0;
    for (int i = 0; i < presses + idlePresses; ++i) {
        const bool idle = i >= presses;
        if (idle) std::this_thread::sleep_for(std::chrono::seconds(idleSeconds));
        else std::this_thread::sleep_for(std::chrono::milliseconds(250));
        const std::vector<std::uint32_t> before = cell(other);
        const int x = rootX + cellX(other) + 25, y = rootY + cellY(other) + 25;
        fake(c, XCB_MOTION_NOTIFY, 0, root, x, y);
        xcb_flush(c);
        std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));  // the pointer is there
        const auto pressed = Clock::now();
        fake(c, XCB_BUTTON_PRESS, 1, root, x, y);
        xcb_flush(c);
        double ms = -1;
        while (Clock::now() - pressed < std::chrono::seconds(1)) {
            if (cell(other) != before) {
                ms = std::chrono::duration<double, std::milli>(Clock::now() - pressed).count();
                break;
            }
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        fake(c, XCB_BUTTON_RELEASE, 1, root, x, y);
        xcb_flush(c);
        if (ms < 0) {
            ++unchanged;
            std::printf("press %d%s: no change\n", i + 1, idle ? " (after an idle spell)" : "");
            continue;
        }
        std::printf("press %d%s: %.2f ms\n", i + 1, idle ? " (after an idle spell)" : "", ms);
        (idle ? idleTimes : times).push_back(ms);
        std::swap(gap, other);  // the tile moved: the gap is where it was
    }
    if (!times.empty())
        std::printf("median %.2f min %.2f max %.2f over %zu presses\n", median(times),
                    *std::min_element(times.begin(), times.end()), *std::max_element(times.begin(), times.end()),
                    times.size());
    if (!idleTimes.empty())
        std::printf("after idle median %.2f min %.2f max %.2f over %zu presses\n", median(idleTimes),
                    *std::min_element(idleTimes.begin(), idleTimes.end()),
                    *std::max_element(idleTimes.begin(), idleTimes.end()), idleTimes.size());
    std::printf("unchanged %d\n", unchanged);
    return 0;
}
