// Events that arrive while an effect lets pending events run: the board
// never loses a tile or shows two gaps, and a win never runs twice. (The
// storm test throws a million random ones at the game.)
#include <gtest/gtest.h>

#include <algorithm>

#include "support/headless.h"

namespace plindor {
namespace {

using test::Game;

void expectWholeBoard(const Game& g, const std::string& when) {
    EXPECT_TRUE(g.boardIsWhole()) << when << ": " << testing::PrintToString(g.board());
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

}  // namespace
}  // namespace plindor
