/*
 * Sets up the window of a sliding-tile game, deals its layouts and decides when its events run.
 * Mouse presses, menu clicks, timer ticks, close requests, size changes and the players'
 * completions pass through post, which runs them at once or queues them while a Hold lives; when
 * the last Hold goes, runWaiting works through the queue. Form_Load serves both the start and a
 * later new deal, and Unload drops whatever still waits.
 */
#include "game/form15.h"

#include <cmath>
#include <cstdlib>
#include <string>

namespace plindor {

namespace {
constexpr Rgb blue = rgb(0, 0, 255);

// Pads to two digits, so 7 gives "tile07" and 12 gives "tile12".
std::string tileName(int n) {
    return std::string("tile") + char('0' + n / 10) + char('0' + n % 10);
}
}  // namespace

// Halves go to the even neighbour in the default rounding mode: 2.5 gives 2, 3.5 gives 4.
std::int32_t roundEven(double v) { return static_cast<std::int32_t>(std::nearbyint(v)); }

// Rounds before halving, and the integer division then drops a half towards zero: 7.0 gives 3, and
// -7.0 gives -3.
std::int32_t halfOf(double d) { return roundEven(d) / 2; }

Form15::Form15(World& world, AboutHost& aboutHost, Sound& sound, Player& background, Player& victory)
    : MMControl1(background), MMControl2(victory), world_(world), aboutHost_(aboutHost), sound_(sound) {
    window.setBackColor(navy);
    window.setPicture(world_.builtInPicture("background"));

    for (int k = 1; k <= 16; ++k) {
        // Cells run row by row from 1: cell 7 is in column 2, row 1, counted from 0, so it stands
        // at (108, 58).
        Image(k).place(8 + 50 * ((k - 1) % 4), 8 + 50 * ((k - 1) / 4), 50, 50);
        Image(k).setBackColor(navy);
    }
    // The holders lie outside the client area and are never shown.
    for (int k = blankIndex; k <= pieceIndex(16); ++k) {
        Image(k).place(clientWidth + 8, 8, 50, 50);
        Image(k).setVisible(false);
        Image(k).setBackColor(k == blankIndex ? navy : blue);
    }
    blankHolder().setPicture(world_.builtInPicture("blank"));
    for (int p = 1; p <= 15; ++p) pieceHolder(p).setPicture(world_.builtInPicture(tileName(p)));

    openedPicture().place(8, 8, 200, 200);
    openedPicture().setBackColor(rgb(192, 192, 255));
    openedPicture().setAutoSize(true);
    openedPicture().setVisible(false);
    preview().place(8, 8, 200, 200);
    preview().setBackColor(rgb(255, 192, 255));
    preview().setAutoSize(true);
    preview().setVisible(false);

    Timer1.setInterval(300);
    Timer1.setEnabled(true);

    rfr.setEnabled(false);
    son.setChecked(true);

    // The handlers capture this, so they hold only while the form stays at the same address.
    ex.click = [this] { ex_Click(); };
    nor.click = [this] { nor_Click(); };
    sup.click = [this] { sup_Click(); };
    son.click = [this] { son_Click(); };
    soff.click = [this] { soff_Click(); };
    hlp2.click = [this] { hlp2_Click(); };
    op.click = [this] { op_Click(); };
    abo.click = [this] { abo_Click(); };
    rfr.click = [this] { rfr_Click(); };

    MMControl1.done = [this](int code) { post([this, code] { MMControl1_Done(code); }); };
    MMControl2.done = [this](int code) { post([this, code] { MMControl2_Done(code); }); };
}

// ---- Events ------------------------------------------------------------

Form15::Hold::~Hold() {
    // Holds may nest; only the release that brings the count to zero runs what waited.
    if (--f_.holds_ == 0) f_.runWaiting();
}

void Form15::post(std::function<void()> event) {
    // An event for an unloaded window is dropped, not kept for later.
    if (!window.loaded()) return;
    if (holds_ > 0) {
        waiting_.push_back(std::move(event));
        return;
    }
    event();
}

void Form15::runWaiting() {
    if (draining_) return;  // the loop further up the stack goes on
    draining_ = true;
    // Tested again before each event, since the one just run may have unloaded the window or left
    // a Hold in place; in the latter case that Hold's release resumes the queue.
    while (holds_ == 0 && !waiting_.empty() && window.loaded()) {
        // Taken off the queue before it runs, because the event may itself add to the queue or,
        // through Unload, clear it.
        auto event = std::move(waiting_.front());
        waiting_.pop_front();
        event();
    }
    draining_ = false;
}

void Form15::mouseDown(int x, int y, int button, int shift) {
    post([=, this] {
        // The preview lies above the cells; hidden controls take no presses.
        for (int k : {previewIndex, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}) {
            PictureControl& c = Image(k);
            if (!c.visible() || !c.contains(x, y)) continue;
            // A disabled control that is visible still swallows the press; nothing beneath it is
            // tried.
            if (!c.enabled()) return;
            const float cx = float(x - c.left()), cy = float(y - c.top());
            if (k == previewIndex) Image35_MouseDown(button, shift, cx, cy);
            else Image_MouseDown(k, button, shift, cx, cy);
            return;
        }
    });
}

bool Form15::reachable(const MenuEntry& entry) const {
    for (const MenuEntry* menu : menuBar) {
        // An entry on the bar needs only its own enabled state, while an item also needs its menu
        // enabled.
        if (menu == &entry) return menu->enabled();
        for (const MenuEntry* item : menu->items())
            if (item == &entry) return menu->enabled() && item->enabled() && !item->isSeparator();
    }
    return false;
}

void Form15::menuClick(MenuEntry& entry) {
    post([this, &entry] {
        // Checked when the event runs, not when it was posted: a move that held the click back may
        // have won the game and disabled the entry meanwhile.
        if (reachable(entry) && entry.click) entry.click();
    });
}

void Form15::timerTick(Timer& timer) {
    post([this, &timer] {
        // A tick that waited behind a Hold is ignored if the timer was stopped in the meantime.
        if (!timer.enabled()) return;
        if (&timer == &Timer1) Timer1_Timer();
    });
}

void Form15::closeRequest() {
    post([this] { Unload(); });
}

void Form15::Unload() {
    // Makes a second call harmless, so Form_Unload runs once per loading.
    if (!window.loaded()) return;
    Form_Unload();
    waiting_.clear();
    window.setLoaded(false);
}

// ---- Startup -----------------------------------------------------------

void Form15::Form_Load() {
    if (world_.prevInstance()) {
        Unload();
        return;
    }
    // nor_Click sets reNew and advances layNum before it calls here, so a reload keeps that layout
    // and skips the tune, the folder and the saved pictures.
    const bool firstLoad = reNew != reloadMarker;
    if (firstLoad) {
        world_.chDir(world_.appPath() + "\\Puzzles");
        // Must come before MakeGoal, which paints holder 16 as the last cell of the goal.
        pieceHolder(16).setPicture(blankHolder().picture());
    }
    MakeGoal();
    if (firstLoad) {
        // Taken after MakeGoal, so that the image includes the goal just painted.
        savPic[1] = preview().takeImage();
        savPic[2] = window.picture();
        savPic[3] = blankHolder().takeImage();
    }
    centreWindow();
    ng.setEnabled(false);
    world_.randomize();
    if (firstLoad) {
        // Rounding to the nearest makes the two ends half as likely as the
        // rest: 8 · r gives tune 8 only from 7.5 up and 0 (tune 9) only below
        // 0.5, 1/16 each against 1/8 for tunes 1 to 7; 49 · r gives presets 0
        // and 49 1/98 each against 1/49. The game has always drawn them so.
        bgsNum = roundEven((backgroundTunes - 1) * world_.rnd());
        if (bgsNum == 0) bgsNum = backgroundTunes;
        BgsPlay();
        layNum = roundEven((presetCount - 1) * world_.rnd());
    }
    dealPreset(layNum);
}

void Form15::centreWindow() {
    window.setState(WindowState::Normal);
    window.move(halfOf(world_.screenWidthTwips() - window.width()),
                halfOf(world_.screenHeightTwips() - window.height()));
    // Read back from the window after the move, for outerSizeChanged to tell whether it has been
    // moved since.
    centredAt_ = {window.left(), window.top()};
}

void Form15::outerSizeChanged(int widthTwips, int heightTwips) {
    post([this, widthTwips, heightTwips] {
        if (widthTwips == window.width() && heightTwips == window.height()) return;
        // Within a pixel: the screen places whole pixels, the game twips.
        const bool stillCentred = window.placements() > 0 &&
                                  std::abs(window.left() - centredAt_.first) < Window::twipsPerPixel &&
                                  std::abs(window.top() - centredAt_.second) < Window::twipsPerPixel;
        // The new size must be set before centring, which works from the window's width and
        // height. A window moved by a pixel or more keeps its place.
        window.setOuterSize(widthTwips, heightTwips);
        if (stillCentred) centreWindow();
    });
}

void Form15::MakeGoal() {
    for (int k = 1; k <= 16; ++k)
        preview().paintPicture(pieceHolder(k).picture(), 50 * ((k - 1) % 4), 50 * ((k - 1) / 4), 50, 50,
                               0, 0);
}

// ---- Dealing -----------------------------------------------------------

void Form15::dealLayout(const Layout& layout) {
    // Cells count from 1 and the layout from 0: a 12 in layout[0] puts piece 12 in cell 1. The gap
    // starts in cell 16 whatever the layout.
    for (int k = 1; k <= 15; ++k) Image(k).setPicture(pieceHolder(layout[k - 1]).picture());
    Image(16).setPicture(blankHolder().picture());
}

void Form15::dealPreset(int i) {
    // An index out of range leaves the board as it stands.
    if (i < 0 || i >= presetCount) return;
    dealLayout(presetLayouts[i]);
}

}  // namespace plindor
