#pragma once
// Form15, the main window and the whole game. All game state lives in its
// controls and a handful of variables; every behaviour is an event handler.
// The handlers are defined a file per concern in this folder: startup and
// events (form15.cpp), moves, the win and new games (play.cpp), the preview
// and picture puzzles, the music, the caption marquee, the About command.

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "game/layouts.h"
#include "platform/controls.h"
#include "platform/world.h"
#include "sound/sound.h"

namespace plindor {

class AboutHost;

class Form15 {
public:
    // The client area, in pixels.
    static constexpr int clientWidth = 217;
    static constexpr int clientHeight = 215;
    static constexpr Rgb navy = rgb(0, 0, 128);
    static constexpr const char* title = "Plindor";

    Form15(World& world, AboutHost& aboutHost, Sound& sound, Player& background, Player& victory);
    Form15(const Form15&) = delete;
    Form15& operator=(const Form15&) = delete;

    // ---- Controls -------------------------------------------------------
    Window window;
    // Image(1) … Image(16) are the board cells, Image(17) holds the blank,
    // Image(18) … Image(33) hold pieces 1 to 16, Image(34) holds an opened
    // picture and Image(35) is the goal preview, which lies above the cells.
    PictureControl& Image(int k) { return images_.at(k); }
    const PictureControl& Image(int k) const { return images_.at(k); }
    static constexpr int imageCount = 35;
    // The same controls by what they hold.
    static constexpr int blankIndex = 17, openedIndex = 34, previewIndex = 35;
    static constexpr int pieceIndex(int p) { return blankIndex + p; }
    PictureControl& blankHolder() { return Image(blankIndex); }
    const PictureControl& blankHolder() const { return Image(blankIndex); }
    // Piece p, 1 to 16.
    PictureControl& pieceHolder(int p) { return Image(pieceIndex(p)); }
    const PictureControl& pieceHolder(int p) const { return Image(pieceIndex(p)); }
    PictureControl& openedPicture() { return Image(openedIndex); }
    const PictureControl& openedPicture() const { return Image(openedIndex); }
    PictureControl& preview() { return Image(previewIndex); }
    const PictureControl& preview() const { return Image(previewIndex); }

    MenuEntry op{"op", "&Open"}, rfr{"rfr", "&Close"}, mnLin1{"mnLin1", "-"}, ex{"ex", "&Exit"};
    MenuEntry fil{"fil", "&Puzzle", {&op, &rfr, &mnLin1, &ex}};
    MenuEntry nor{"nor", "&Normal"}, sup{"sup", "&Super Hard"};
    MenuEntry ng{"ng", "Ne&w game", {&nor, &sup}};
    MenuEntry son{"son", "Sound o&n"}, soff{"soff", "Sound o&ff"};
    MenuEntry bgs{"bgs", "&BGSound", {&son, &soff}};
    MenuEntry hlp2{"hlp2", "He&lp"}, mnLin2{"mnLin2", "-"}, abo{"abo", "&About"};
    MenuEntry hlp{"hlp", "&Help", {&hlp2, &mnLin2, &abo}};
    // The menus in display order.
    const std::array<MenuEntry*, 4> menuBar{&fil, &ng, &bgs, &hlp};

    Timer Timer1;  // the caption marquee
    CommonDialog CommonDialog1;
    Player& MMControl1;  // background music
    Player& MMControl2;  // victory music

    // ---- Variables ------------------------------------------------------
    // The values the markers and the music state take.
    static constexpr std::int32_t reloadMarker = 5;   // reNew
    static constexpr std::int32_t closingMarker = 5;  // clsMark
    static constexpr std::int32_t musicOn = 0;        // musState
    static constexpr std::int32_t musicSilenced = 2;  // musState

    std::int32_t layNum = 0;    // preset in use, 0 to 49
    std::int32_t reNew = 0;     // reloadMarker once the first Normal game has been dealt
    std::int32_t bgsNum = 0;    // background tune, 1 to backgroundTunes
    std::int32_t winNum = 0;    // last victory tune, 0 then 1 to victoryTunes
    std::int32_t musState = 0;  // musicOn or musicSilenced
    std::int32_t capNum = 0;    // marquee frame, 0 to 14
    std::array<Picture, 4> savPic;  // 1: goal picture, 2: background, 3: blank
    std::optional<std::int32_t> clsMark;  // closingMarker while Close runs Open's closing path

    // ---- Events ---------------------------------------------------------
    // Everything the outside world does to the window arrives here. An event
    // that arrives while a move or a music switch is half done waits until
    // it is complete; after the window has been unloaded events are dropped.

    // The platform loads the window (before it is first shown).
    void load() { Form_Load(); }
    // A mouse press at (x, y) of the client area, reaching the topmost shown
    // control there; a disabled control takes no presses.
    void mouseDown(int x, int y, int button, int shift);
    // A menu entry chosen; nothing happens unless it and its menu are enabled.
    void menuClick(MenuEntry& entry);
    void timerTick(Timer& timer);
    // An arrow key: the press on the cell beside the gap on the side the
    // arrow comes from (Left moves the tile right of the gap into it, and so
    // on). Nothing while the preview is shown or at the board's edge.
    enum class Arrow { Left, Right, Up, Down };
    void arrowKey(Arrow arrow);
    // What cell k shows, in words for a screen reader: "Tile 7" or "Piece 7"
    // (in a picture puzzle), "Gap".
    std::string cellDescription(int k) const;
    // The window's close button.
    void closeRequest();
    // The window's outer size as the desktop frames it, in twips, once the
    // frame is known: a window still where the game centred it is centred
    // again for the size it really has.
    void outerSizeChanged(int widthTwips, int heightTwips);
    // Whether entry can be reached through the menu bar right now.
    bool reachable(const MenuEntry& entry) const;

    // ---- Handlers -------------------------------------------------------
    void Form_Load();
    void Form_Unload();
    void MakeGoal();
    void Image_MouseDown(int cell, int button, int shift, float x, float y);
    void TestWin();
    void nor_Click();
    void sup_Click();
    void ex_Click();
    void son_Click();
    void soff_Click();
    void MMControl1_Done(int notifyCode);
    void MMControl2_Done(int notifyCode);
    void Timer1_Timer();
    void hlp2_Click();
    void op_Click();
    void abo_Click();
    void rfr_Click();
    void Image35_MouseDown(int button, int shift, float x, float y);

    // Dealing: preset i (0 to 49; any other index deals nothing), and the
    // Super Hard layout.
    void dealPreset(int i);
    void dealLayout(const Layout& layout);

    // Music operations. The tunes come round in turn: after the last, the
    // first again.
    static constexpr std::int32_t backgroundTunes = 9, victoryTunes = 7;
    void BgsPlay();
    void BgsStop();
    void WinPlay();
    void WinStop();

    // Unloads the window: runs Form_Unload once; from then on no event is
    // acted on.
    void Unload();

    // The neighbours each cell tests for the gap, in order (index 1 to 16).
    static const std::array<std::vector<int>, 17> neighbours;

private:
    // Keeps events waiting while alive; they run when the last Hold ends.
    class Hold {
    public:
        explicit Hold(Form15& f) : f_(f) { ++f_.holds_; }
        ~Hold();
        Hold(const Hold&) = delete;
        Hold& operator=(const Hold&) = delete;

    private:
        Form15& f_;
    };
    void post(std::function<void()> event);
    // Normal state, centred on the screen by its outer size.
    void centreWindow();
    std::pair<int, int> centredAt_{0, 0};
    // Open's last steps: cut the opened picture into the pieces, show it in
    // the preview, and deal a Normal game with the new pieces.
    void cutAndDeal(bool closing);
    // What a failed Open or Close must put back: the blank, the pieces and the
    // opened picture, the window's background, the preview's picture and
    // whether Close is open.
    struct PuzzleState {
        Picture blank;
        std::array<Picture, 17> pieces;  // 1 to 16
        Picture opened, background, preview;
        bool closeEnabled = false;
    };
    PuzzleState savePuzzle() const;
    // After a failure: unless the board was dealt from the pieces now held,
    // puts the puzzle of `before` back, so that no tile is ever lost.
    void keepPuzzleWhole(const PuzzleState& before);
    void runWaiting();

    World& world_;
    AboutHost& aboutHost_;
    Sound& sound_;
    std::array<PictureControl, imageCount + 1> images_;
    int holds_ = 0;
    bool draining_ = false;
    std::deque<std::function<void()>> waiting_;
};

// Rounds to the nearest whole number, ties to even.
std::int32_t roundEven(double v);
// Half of d for centring: d rounded (ties to even), then halved with integer
// division truncating towards zero.
std::int32_t halfOf(double d);

}  // namespace plindor
