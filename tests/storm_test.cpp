// A storm of a million random events on the headless game, many of them
// arriving while a handler lets events run, with the game's invariants
// checked after every one.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "support/headless.h"

namespace plindor {
namespace {

using test::Game;

Picture landscape() {
    Image img(200, 200, 0);
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 200; ++x) img.setPixel(x, y, rgb(x, y, x ^ y));
    return Picture::fromImage(img);
}

struct Storm {
    Game g;
    std::mt19937 rng{20261222};
    bool superHard = false;  // a Super Hard game is under way
    int wins = 0;

    Storm() {
        g.world.files["/p/land.bmp"] = landscape();
        g.world.files["/p/wide.jpg"] = Picture::fromImage(Image(240, 160, 0x336699));
        g.load();
        Form15& f = g.form;
        auto wrap = [](MenuEntry& e, std::function<void(const std::function<void()>&)> around) {
            auto inner = e.click;
            e.click = [inner, around] { around(inner); };
        };
        // A new game is dealt before its effect lets other events run, so the
        // kind of game changes before them.
        wrap(f.sup, [this](const std::function<void()>& run) { superHard = true; run(); });
        wrap(f.nor, [this](const std::function<void()>& run) { superHard = false; run(); });
        for (MenuEntry* e : {&f.op, &f.rfr})
            wrap(*e, [this](const std::function<void()>& run) {
                const int before = g.form.layNum;
                run();
                if (g.form.layNum != before) superHard = false;  // a Normal game was dealt
            });
    }

    std::function<void()> randomEvent() {
        Form15& f = g.form;
        static const char* answers[] = {"/p/land.bmp", "/p/wide.jpg", "/p/missing.gif", ""};
        switch (rng() % 10) {
        case 0: {
            MenuEntry* commands[] = {&f.nor, &f.sup, &f.son, &f.soff, &f.hlp2, &f.op, &f.rfr, &f.abo};
            MenuEntry* e = commands[rng() % 8];
            if (e == &f.op) g.world.openAnswers.push_back(answers[rng() % 4]);
            return [this, e] { g.click(*e); };
        }
        case 1: return [this] { g.form.timerTick(g.form.Timer1); };
        case 2: return [this, which = rng() % 2] { (which ? g.win : g.bg).done(1); };
        default: return [this, k = int(rng() % 16) + 1] { g.press(k); };
        }
    }

    void check(long i) {
        const Form15& f = g.form;
        const std::string at = "event " + std::to_string(i);
        ASSERT_TRUE(g.boardIsWhole()) << at << ": " << testing::PrintToString(g.board());
        const bool locked = !f.Image(1).enabled();
        for (int k = 2; k <= 16; ++k) ASSERT_EQ(f.Image(k).enabled(), !locked) << at;

        ASSERT_NE(f.son.checked(), f.soff.checked()) << at;
        ASSERT_FALSE(g.bg.isOpen && g.win.isOpen) << at;
        ASSERT_EQ(f.Timer1.enabled(), f.son.checked()) << at;
        for (const MenuEntry* e : {&f.op, &f.ex, &f.nor, &f.hlp2, &f.abo}) ASSERT_TRUE(e->enabled()) << at;

        const bool picturePuzzle = f.blankHolder().picture().isEmpty();
        if (locked) {
            ASSERT_FALSE(f.fil.enabled() || f.bgs.enabled() || f.hlp.enabled()) << at;
            ASSERT_TRUE(f.ng.enabled() && f.sup.enabled()) << at;
            ASSERT_TRUE(f.soff.checked()) << at;
        } else if (f.preview().visible()) {
            ASSERT_FALSE(f.fil.enabled() || f.bgs.enabled() || f.hlp.enabled()) << at;
            ASSERT_EQ(f.ng.enabled(), superHard) << at;
        } else {
            ASSERT_TRUE(f.fil.enabled() && f.bgs.enabled() && f.hlp.enabled()) << at;
            ASSERT_EQ(f.ng.enabled(), superHard) << at;
            if (superHard) {
                ASSERT_FALSE(f.sup.enabled()) << at;  // in a Normal game it stays as it was
            }
        }
        ASSERT_EQ(f.rfr.enabled(), picturePuzzle) << at;
        ASSERT_EQ(f.clsMark.value_or(0), 0) << at;
        ASSERT_EQ(g.world.busy, 0) << at;
    }
};

TEST(Storm, AMillionEventsKeepTheGameWhole) {
    Storm s;
    const long events = 1000000;
    int lastWinNum = 0;
    for (long i = 0; i < events; ++i) {
        for (int queued = int(s.rng() % 4); queued > 0; --queued) s.g.world.post(s.randomEvent());
        if (i % 3000 == 0 && s.g.form.Image(1).enabled() && !s.g.form.preview().visible())
            s.g.arrange(test::oneMoveFromSolved());  // bring a win within reach
        s.randomEvent()();
        s.g.world.doEvents();
        // Each win opens the next victory tune. No preset is near enough to
        // solved for two wins to come from one event and the few it queued,
        // so two tunes here would be one win run twice.
        const auto log = s.g.takeLog();
        const auto victories = std::count_if(log.begin(), log.end(), [](const std::string& line) {
            return line.rfind("MMControl2.FileName=", 0) == 0;
        });
        ASSERT_LE(victories, 1) << "event " << i;
        if (victories) {
            ++s.wins;
            ASSERT_EQ(s.g.form.winNum, lastWinNum % 7 + 1) << "one step per win, event " << i;
        } else {
            ASSERT_EQ(s.g.form.winNum, lastWinNum) << "no step without a win, event " << i;
        }
        lastWinNum = s.g.form.winNum;
        s.check(i);
        if (::testing::Test::HasFatalFailure()) return;
    }
    EXPECT_GT(s.wins, 50);
    EXPECT_GT(s.g.world.dialogsShown.size(), 1000u);
}

}  // namespace
}  // namespace plindor
