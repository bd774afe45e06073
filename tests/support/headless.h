#pragma once
// The headless double of the outside world, and a game built on it.
//
// Window events are queued with post() and run when the game lets pending
// events run (SndPlay does), or when a test calls doEvents() itself, so a
// test can put presses and commands exactly where a handler yields.

#include <algorithm>
#include <deque>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "game/form15.h"
#include "about/about.h"
#include "platform/world.h"
#include "sound/sound.h"

namespace plindor::test {

class HeadlessWorld : public World, public AboutHost {
public:
    // ---- the event queue
    std::deque<std::function<void()>> pending;
    void post(std::function<void()> event) { pending.push_back(std::move(event)); }
    int pumps = 0;
    void doEvents() override {
        ++pumps;
        while (!pending.empty()) {
            auto event = std::move(pending.front());
            pending.pop_front();
            event();
        }
    }

    // ---- the process
    bool otherInstance = false;
    bool prevInstance() override { return otherInstance; }
    std::string folder = "/games/plindor";
    std::string appPath() override { return folder; }
    std::vector<std::string> chDirs;
    void chDir(const std::string& path) override { chDirs.push_back(path); }
    int screenWidth = 1024 * 15, screenHeight = 768 * 15;
    int screenWidthTwips() override { return screenWidth; }
    int screenHeightTwips() override { return screenHeight; }

    // ---- chance: scripted fractions, 0 when the script runs out
    std::deque<double> fractions;
    int seeds = 0, draws = 0;
    bool randomizeFails = false;  // to make a new game fail part-way
    void randomize() override {
        if (randomizeFails) throw std::runtime_error("no clock");
        ++seeds;
    }
    double rnd() override {
        ++draws;
        if (fractions.empty()) return 0.0;
        const double r = fractions.front();
        fractions.pop_front();
        return r;
    }

    // ---- built-in pictures: a distinct plain colour for each name
    Picture builtInPicture(std::string_view name) override {
        std::uint32_t hash = 2166136261u;
        for (char c : name) hash = (hash ^ std::uint8_t(c)) * 16777619u;
        const struct { const char* name; int w, h; } sizes[] = {{"background", 217, 215}, {"logo", 189, 91}, {"credits", 178, 418}};
        int w = 50, h = 50;
        for (const auto& s : sizes)
            if (name == s.name) { w = s.w; h = s.h; }
        Image img(w, h, hash & 0xffffff);
        for (int y = 0; y < h; ++y) img.setPixel(0, y, rgb(y, y >> 8, 0));  // every row its own
        return Picture::fromImage(img);
    }

    // ---- resources: the game's own wave files
    std::vector<std::uint8_t> loadResData(int id, std::string_view type) override {
        resourceLoads.push_back({std::string(type), id});
        return waveFile(id);
    }
    std::vector<std::pair<std::string, int>> resourceLoads;

    // ---- dialogs: the next answer of the Open dialog ("" cancels), pictures
    // by file name (a missing name cannot be loaded), message boxes seen
    std::deque<std::string> openAnswers;
    std::vector<CommonDialog> dialogsShown;
    void showOpen(CommonDialog& d) override {
        dialogsShown.push_back(d);
        const std::string answer = openAnswers.empty() ? "" : openAnswers.front();
        if (!openAnswers.empty()) openAnswers.pop_front();
        if (answer.empty()) {
            if (d.CancelError) throw WorldError("cancelled");
            return;
        }
        d.FileName = answer;
    }
    std::map<std::string, Picture> files;
    Picture loadPicture(const std::string& path) override {
        const auto it = files.find(path);
        if (it == files.end()) throw WorldError("no picture");
        return it->second;
    }
    struct Message {
        std::string text, title;
        int style;
    };
    std::vector<Message> messages;
    void msgBox(const std::string& text, int style, const std::string& title) override {
        messages.push_back({text, title, style});
    }
    int busy = 0, busyChanges = 0;
    void setBusyPointer(bool b) override {
        busy += b ? 1 : -1;
        ++busyChanges;
    }

    // ---- the About box: what a showing does (by default: load, activate,
    // two ticks, OK)
    int aboutShowings = 0;
    std::function<void(About&)> aboutSession = [](About& box) {
        box.Form_Load();
        box.Form_Activate();
        box.Timer1_Timer();
        box.Timer1_Timer();
        box.Command1_Click();
    };
    void showAbout(About& box) override {
        ++aboutShowings;
        aboutSession(box);
    }

    // The committed file of effect `id`, read once.
    static const std::vector<std::uint8_t>& waveFile(int id) {
        static std::map<int, std::vector<std::uint8_t>> files;
        auto it = files.find(id);
        if (it == files.end()) {
            std::ifstream f(std::string(PLINDOR_SOURCE_DIR) + "/resources/sounds/" + std::to_string(id) + ".wav",
                            std::ios::binary);
            it = files.emplace(id, std::vector<std::uint8_t>(std::istreambuf_iterator<char>(f), {})).first;
        }
        return it->second;
    }
};

// A player that writes down everything it is told, as "FileName=…" or the
// command string, into a log it may share with other recorders.
class RecordingPlayer : public Player {
public:
    RecordingPlayer(std::string name, std::vector<std::string>& log) : name_(std::move(name)), log_(log) {}
    void setFileName(std::string n) override {
        fileName = n;
        log_.push_back(name_ + ".FileName=" + n);
    }
    void command(std::string_view cmd) override {
        log_.push_back(name_ + "." + std::string(cmd));
        if (cmd == "stop" && isOpen && doneWhenStopped && done) done(1);
        if (cmd == "open") isOpen = true;
        if (cmd == "close") isOpen = false;
    }
    std::string fileName;
    bool isOpen = false;
    // Whether "stop" on an open tune raises Done at once, as a player may.
    bool doneWhenStopped = false;

private:
    std::string name_;
    std::vector<std::string>& log_;
};

// A wave device that sounds for as long as a test says: play() is refused
// while `sounding`, and each accepted image is written into the shared log
// as "play 61" and so on (the id found from the image's bytes).
class RecordingWaves : public WaveDevice {
public:
    explicit RecordingWaves(std::vector<std::string>& log) : log_(log) {}
    bool play(std::span<const std::uint8_t> wave) override {
        const int id = idOf(wave);
        requests.push_back(id);
        if (sounding) return false;
        log_.push_back("play " + std::to_string(id));
        played.push_back(id);
        sounding = holdsSound;
        return true;
    }
    void stop() override {
        log_.push_back("stop");
        sounding = false;
    }
    static int idOf(std::span<const std::uint8_t> wave) {
        for (int id = 61; id <= 64; ++id) {
            const auto& file = HeadlessWorld::waveFile(id);
            if (std::equal(wave.begin(), wave.end(), file.begin(), file.end())) return id;
        }
        return 0;
    }
    bool sounding = false;
    bool holdsSound = false;  // whether an accepted sound goes on sounding
    std::vector<int> requests, played;

private:
    std::vector<std::string>& log_;
};

// A whole game on the double. The log interleaves the players' commands and
// the effects in the order they happened.
struct Game {
    std::vector<std::string> log;
    HeadlessWorld world;
    RecordingWaves waves{log};
    Sound sound{world, waves};
    RecordingPlayer bg{"MMControl1", log}, win{"MMControl2", log};
    Form15 form{world, world, sound, bg, win};

    Game() { form.window.setOuterSize(219 * 15, 254 * 15); }

    // Loads the window with the two fractions that pick the first tune and
    // the first preset.
    void load(double tuneFraction = 0.3, double presetFraction = 0.5) {
        world.fractions = {tuneFraction, presetFraction};
        form.load();
    }

    // The piece number that cell k shows (0 for the gap, -1 for anything else).
    int pieceAt(int k) const {
        const Picture& p = form.Image(k).picture();
        if (sameTile(p, form.blankHolder().picture())) return 0;
        for (int n = 1; n <= 16; ++n)
            if (sameTile(p, form.pieceHolder(n).picture())) return n;
        return -1;
    }
    std::vector<int> board() const {
        std::vector<int> b;
        for (int k = 1; k <= 16; ++k) b.push_back(pieceAt(k));
        return b;
    }
    int gap() const {
        for (int k = 1; k <= 16; ++k)
            if (pieceAt(k) == 0) return k;
        return 0;
    }
    // Whether the board is whole, however events came: pieces 1 to 15 once
    // each and the gap; after a win in a picture puzzle, pieces 1 to 16. (In
    // the numbered puzzle piece 16 is the blank itself and reads as the gap.)
    bool boardIsWhole() const {
        const bool locked = !form.Image(1).enabled();
        const bool numbered = sameTile(form.pieceHolder(16).picture(), form.blankHolder().picture());
        std::vector<int> expected;
        if (!locked || numbered) expected.push_back(0);
        for (int p = 1; p <= 15; ++p) expected.push_back(p);
        if (locked && !numbered) expected.push_back(16);
        std::vector<int> b = board();
        std::sort(b.begin(), b.end());
        return b == expected;
    }
    // A press in the middle of cell k, as the window delivers it.
    void press(int k, int button = 1, int shift = 0) {
        form.mouseDown(8 + 50 * ((k - 1) % 4) + 25, 8 + 50 * ((k - 1) / 4) + 25, button, shift);
    }
    void click(MenuEntry& e) { form.menuClick(e); }
    // Puts pieces on the board directly: cells 1 to 16 get board[k-1]
    // (0 is the gap).
    void arrange(const std::vector<int>& b) {
        for (int k = 1; k <= 16; ++k)
            form.Image(k).setPicture((b[k - 1] == 0 ? form.blankHolder() : form.pieceHolder(b[k - 1])).picture());
    }
    std::vector<std::string> takeLog() { return std::exchange(log, {}); }

    // Writes every change of a menu entry, the marquee timer, the caption
    // and a cell's enabled state into the log, as "ng on", "son checked",
    // "Timer1 off", "caption=Plindor", "Image3 off", in the order they happen.
    void watch() {
        for (MenuEntry* menu : form.menuBar) {
            watchEntry(*menu);
            for (MenuEntry* item : menu->items()) watchEntry(*item);
        }
        form.Timer1.changed = [this] { log.push_back(std::string("Timer1 ") + (form.Timer1.enabled() ? "on" : "off")); };
        form.window.changed = [this] {
            if (form.window.caption() != caption_) log.push_back("caption=" + (caption_ = form.window.caption()));
        };
        caption_ = form.window.caption();
        for (int k = 1; k <= 16; ++k) {
            enabled_[k] = form.Image(k).enabled();
            form.Image(k).changed = [this, k] {
                if (form.Image(k).enabled() != enabled_[k]) {
                    enabled_[k] = form.Image(k).enabled();
                    log.push_back("Image" + std::to_string(k) + (enabled_[k] ? " on" : " off"));
                }
            };
        }
    }

private:
    void watchEntry(MenuEntry& e) {
        e.changed = [this, &e, enabled = e.enabled(), checked = e.checked()]() mutable {
            if (e.enabled() != enabled) log.push_back(e.name() + ((enabled = e.enabled()) ? " on" : " off"));
            if (e.checked() != checked) log.push_back(e.name() + ((checked = e.checked()) ? " checked" : " unchecked"));
        };
    }
    std::string caption_;
    bool enabled_[17] = {};
};

// A board with the gap in cell `gap` and the pieces in reverse order around
// it, far from solved.
inline std::vector<int> boardWithGapAt(int gap) {
    std::vector<int> b;
    int piece = 15;
    for (int k = 1; k <= 16; ++k) b.push_back(k == gap ? 0 : piece--);
    return b;
}

// The board one move before the solved one: the gap in cell 15, piece 15 in
// cell 16.
inline std::vector<int> oneMoveFromSolved() { return {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 0, 15}; }

}  // namespace plindor::test
