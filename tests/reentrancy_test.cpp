// Events that arrive while an effect lets pending events run: the board
// never loses a tile or shows two gaps, and a win never runs twice.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "support/headless.h"

namespace plindor {
namespace {

using test::Game;

// Pieces 1 to 15 once each and one gap; or, after a win, pieces 1 to 16.
void expectWholeBoard(const Game& g, const std::string& when) {
    auto b = g.board();
    std::sort(b.begin(), b.end());
    std::vector<int> playing{0}, won;
    for (int p = 1; p <= 15; ++p) playing.push_back(p);
    won = playing;
    won.erase(won.begin());
    won.push_back(16);
    const bool locked = !g.form.Image(1).enabled();
    // In the numbered puzzle piece 16 is the blank itself, so it reads as 0.
    const bool numbered = sameTile(g.form.pieceHolder(16).picture(), g.form.blankHolder().picture());
    if (locked && !numbered) EXPECT_EQ(b, won) << when;
    else EXPECT_EQ(b, playing) << when;
}

int count(const std::vector<std::string>& log, const std::string& line) {
    return int(std::count(log.begin(), log.end(), line));
}

TEST(Reentrancy, APressDuringTheClickWaitsForTheMoveToFinish) {
    Game g;
    g.load();
    g.arrange({1, 2, 3, 4, 5, 0, 7, 8, 9, 10, 11, 12, 13, 14, 15, 6});
    // While the click of the first move sounds: a press on the cell that
    // will be the gap, and one on the tile just moved.
    g.world.post([&] { g.press(7); });
    g.world.post([&] { g.press(6); });
    g.press(7);  // 7 slides into 6
    // The second press found the gap in 7 (its own cell): nothing; the
    // third moved 7 back.
    EXPECT_EQ(g.board(), (std::vector<int>{1, 2, 3, 4, 5, 0, 7, 8, 9, 10, 11, 12, 13, 14, 15, 6}));
    EXPECT_EQ(g.waves.played, (std::vector<int>{61, 61}));
}

TEST(Reentrancy, AWinIsNeverRunTwice) {
    Game g;
    g.load();
    g.arrange(test::oneMoveFromSolved());
    for (int k : {16, 15, 12, 16}) g.world.post([&g, k] { g.press(k); });
    g.press(16);
    expectWholeBoard(g, "after the win");
    EXPECT_EQ(g.form.winNum, 1);
    EXPECT_EQ(count(g.log, "MMControl2.open"), 1);
}

TEST(Reentrancy, NewGamesDuringAMoveComeAfterIt) {
    for (int which = 0; which < 2; ++which) {
        Game g;
        g.load();
        g.arrange(test::oneMoveFromSolved());
        g.press(16);  // win: New game opens
        g.click(g.form.sup);
        const int gap = g.gap();
        const int neighbour = Form15::neighbours[gap][0];
        g.world.post([&g, which] { g.click(which ? g.form.nor : g.form.sup); });
        g.world.post([&g, neighbour] { g.press(neighbour); });
        g.press(neighbour);
        expectWholeBoard(g, which ? "Normal during a move" : "Super Hard (disabled) during a move");
    }
}

TEST(Reentrancy, SoundOnInterruptedByAWinLeavesOnlyTheVictoryPlayerOpen) {
    Game g;
    g.load();
    g.click(g.form.soff);
    g.arrange(test::oneMoveFromSolved());
    g.world.post([&] { g.press(16); });
    g.click(g.form.son);  // the winning press arrives during its effect
    EXPECT_FALSE(g.bg.isOpen);
    EXPECT_TRUE(g.win.isOpen);
    EXPECT_TRUE(g.form.soff.checked());
    EXPECT_FALSE(g.form.son.checked());
    EXPECT_EQ(g.form.musState, 2);
}

// Random presses and commands, many of them arriving while a handler lets
// events run, with the board checked after each.
TEST(Reentrancy, RandomStormKeepsTheBoardWhole) {
    std::mt19937 rng(2026);
    Game g;
    g.load();
    MenuEntry* commands[] = {&g.form.nor, &g.form.sup, &g.form.son, &g.form.soff, &g.form.hlp2};
    auto randomEvent = [&]() -> std::function<void()> {
        switch (rng() % 6) {
        case 0: return [&g, e = commands[rng() % 5]] { g.click(*e); };
        case 1: return [&g] { g.form.timerTick(g.form.Timer1); };
        case 2: return [&g] { g.bg.done(0); };
        default: return [&g, k = int(rng() % 16) + 1] { g.press(k); };
        }
    };
    int wins = 0;
    for (int i = 0; i < 20000; ++i) {
        for (int queued = int(rng() % 4); queued > 0; --queued) g.world.post(randomEvent());
        if (i % 500 == 0) g.arrange(test::oneMoveFromSolved());  // make wins happen
        const int before = g.form.winNum;
        randomEvent()();
        g.world.doEvents();
        if (g.form.winNum != before) ++wins;
        expectWholeBoard(g, "event " + std::to_string(i));
        EXPECT_FALSE(g.bg.isOpen && g.win.isOpen) << "event " << i;
        ASSERT_NE(g.form.son.checked(), g.form.soff.checked()) << "event " << i;
        if (HasFailure()) break;
    }
    EXPECT_GT(wins, 0);
}

}  // namespace
}  // namespace plindor
