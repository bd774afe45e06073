// Tile moves, the win and the two kinds of new game.
#include <gtest/gtest.h>

#include <cstdlib>

#include "support/headless.h"

namespace plindor {
namespace {

using test::Game;
using Log = std::vector<std::string>;

std::vector<std::string> cells(const char* state) {
    std::vector<std::string> v;
    for (int k = 1; k <= 16; ++k) v.push_back("Image" + std::to_string(k) + " " + state);
    return v;
}

Log concat(std::initializer_list<Log> parts) {
    Log all;
    for (const Log& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

using test::boardWithGapAt;

bool shareAnEdge(int a, int b) {
    const int dr = std::abs((a - 1) / 4 - (b - 1) / 4), dc = std::abs((a - 1) % 4 - (b - 1) % 4);
    return dr + dc == 1;
}

TEST(Moves, ATileMovesExactlyWhenItSharesAnEdgeWithTheGap) {
    for (int gap = 1; gap <= 16; ++gap) {
        for (int pressed = 1; pressed <= 16; ++pressed) {
            Game g;
            g.load();
            g.arrange(boardWithGapAt(gap));
            const auto before = g.board();
            g.takeLog();
            g.press(pressed);
            auto expected = before;
            if (shareAnEdge(gap, pressed)) std::swap(expected[gap - 1], expected[pressed - 1]);
            EXPECT_EQ(g.board(), expected) << "gap " << gap << ", press " << pressed;
            EXPECT_EQ(g.waves.played, shareAnEdge(gap, pressed) ? std::vector<int>{61} : std::vector<int>{})
                << "gap " << gap << ", press " << pressed;
        }
    }
}

TEST(Moves, TheNeighbourTableListsExactlyTheCellsThatShareAnEdge) {
    for (int k = 1; k <= 16; ++k) {
        std::vector<int> expected;
        for (int q = 1; q <= 16; ++q)
            if (shareAnEdge(k, q)) expected.push_back(q);
        auto listed = Form15::neighbours[k];
        std::sort(listed.begin(), listed.end());
        EXPECT_EQ(listed, expected) << "cell " << k;
    }
}

TEST(Moves, AnyButtonAnyModifierAnywhereInTheCellMoves) {
    const struct {
        int button, shift, dx, dy;
    } cases[] = {
        {1, 0, 25, 25}, {2, 0, 0, 0}, {4, 0, 49, 49}, {1, 1, 1, 48}, {2, 2, 48, 1}, {4, 4, 10, 40}, {1, 7, 25, 0}, {0, 0, 30, 30},
    };
    for (const auto& c : cases) {
        Game g;
        g.load();
        g.arrange(boardWithGapAt(6));
        const int piece = g.pieceAt(7);
        g.form.mouseDown(108 + c.dx, 58 + c.dy, c.button, c.shift);  // cell 7
        EXPECT_EQ(g.pieceAt(6), piece) << "button " << c.button << " shift " << c.shift;
        EXPECT_EQ(g.gap(), 7);
    }
}

TEST(Moves, PressingTheMovedTileAgainMovesItBack) {
    Game g;
    g.load();
    g.arrange(boardWithGapAt(2));
    const auto before = g.board();
    g.press(1);
    EXPECT_EQ(g.gap(), 1);
    g.press(2);
    EXPECT_EQ(g.board(), before);
    EXPECT_EQ(g.waves.played, (std::vector<int>{61, 61}));
}

TEST(Moves, MissesOfTheBoardAndDisabledCellsDoNothing) {
    Game g;
    g.load();
    g.arrange(boardWithGapAt(6));
    const auto before = g.board();
    g.form.mouseDown(3, 3, 1, 0);      // the margin
    g.form.mouseDown(208, 100, 1, 0);  // right of the board
    g.form.Image(7).setEnabled(false);
    g.press(7);
    EXPECT_EQ(g.board(), before);
    EXPECT_TRUE(g.waves.played.empty());
}

TEST(Win, TheSolvingMoveRunsTheWinSequenceInOrder) {
    Game g;
    g.load();
    g.arrange(test::oneMoveFromSolved());
    g.takeLog();
    g.watch();
    g.press(16);  // piece 15 slides left into cell 15

    EXPECT_EQ(g.log, concat({
                         {"play 61", "MMControl1.stop", "MMControl1.close",
                          "MMControl2.FileName=/games/plindor\\bgsound\\Win01.mid", "MMControl2.open",
                          "MMControl2.play", "son unchecked", "soff checked", "ng on", "bgs off", "fil off",
                          "hlp off", "Timer1 off", "caption=Plindor"},
                         cells("off"),
                     }));
    EXPECT_EQ(g.form.musState, 2);
    EXPECT_EQ(g.form.winNum, 1);
    EXPECT_TRUE(sameTile(g.form.Image(16).picture(), g.form.pieceHolder(16).picture()));
    // Locked: nothing moves any more.
    g.takeLog();
    g.press(12);
    g.press(15);
    EXPECT_TRUE(g.log.empty());
}

TEST(Win, APressThatMovesNothingStillTestsForTheWin) {
    Game g;
    g.load();
    g.arrange({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 0});
    g.press(1);  // far from the gap
    EXPECT_EQ(g.form.winNum, 1);
    EXPECT_FALSE(g.form.Image(1).enabled());

    Game unsolved;
    unsolved.load();
    unsolved.arrange(test::oneMoveFromSolved());
    unsolved.takeLog();
    unsolved.press(1);
    EXPECT_TRUE(unsolved.log.empty());
}

TEST(Win, VictoryTunesTurnOneToSevenAndRoundAgain) {
    Game g;
    g.load();
    std::vector<int> tunes;
    for (int win = 1; win <= 9; ++win) {
        g.arrange(test::oneMoveFromSolved());
        g.press(16);
        tunes.push_back(g.win.fileName[g.win.fileName.size() - 5] - '0');  // …Win0N.mid
        if (win % 2) g.click(g.form.nor); else g.click(g.form.sup);
    }
    EXPECT_EQ(tunes, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 1, 2}));
}

TEST(NewGame, NormalDealsTheNextPresetInOrder) {
    Game g;
    g.load(0.3, 0.99);  // preset 49
    ASSERT_EQ(g.form.layNum, 49);
    g.arrange({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 0});
    g.press(16);
    g.form.window.move(1, 1);
    g.takeLog();
    g.watch();
    g.click(g.form.nor);

    EXPECT_EQ(g.form.layNum, 0);
    EXPECT_EQ(g.form.reNew, 5);
    EXPECT_EQ(g.board(), (std::vector<int>{4, 1, 5, 7, 2, 15, 10, 8, 9, 3, 12, 6, 13, 11, 14, 0}));
    EXPECT_EQ(g.form.window.left(), halfOf(g.world.screenWidth - g.form.window.width()));
    EXPECT_EQ(g.log, concat({{"ng off", "MMControl2.stop", "MMControl2.close", "bgs on", "fil on", "hlp on"},
                             cells("on"),
                             {"play 62"}}));
    // Music stays off after a win, whatever game follows.
    EXPECT_EQ(g.form.musState, 2);
    EXPECT_TRUE(g.form.soff.checked());

    g.arrange(test::oneMoveFromSolved());
    g.press(16);
    g.click(g.form.nor);
    EXPECT_EQ(g.form.layNum, 1);
}

TEST(NewGame, SuperHardDealsTheFixedLayoutAndKeepsThePresetSequence) {
    Game g;
    g.load(0.3, 0.5);  // preset 24
    g.arrange({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 0});
    g.press(16);
    g.form.window.move(1, 1);
    g.takeLog();
    g.watch();
    g.click(g.form.sup);

    EXPECT_EQ(g.board(), (std::vector<int>{7, 15, 8, 11, 1, 10, 13, 3, 4, 9, 12, 6, 2, 14, 5, 0}));
    EXPECT_EQ(g.log, concat({{"MMControl2.stop", "MMControl2.close", "bgs on", "sup off", "fil on", "hlp on"},
                             cells("on"),
                             {"play 63"}}));
    EXPECT_EQ(g.form.layNum, 24);
    EXPECT_EQ(g.form.window.left(), 1) << "Super Hard leaves the window where it is";
    EXPECT_TRUE(g.form.ng.enabled());

    g.click(g.form.sup);  // disabled now
    EXPECT_EQ(g.waves.played, std::vector<int>{63});

    g.click(g.form.nor);
    EXPECT_EQ(g.form.layNum, 25);
    EXPECT_FALSE(g.form.ng.enabled());
}

TEST(Exit, UnloadsStoppingBothPlayersThenTheEffect) {
    for (bool closeButton : {false, true}) {
        Game g;
        g.load();
        g.takeLog();
        if (closeButton) g.form.closeRequest(); else g.click(g.form.ex);
        EXPECT_FALSE(g.form.window.loaded());
        EXPECT_EQ(g.log, (Log{"MMControl1.stop", "MMControl1.close", "MMControl2.stop", "MMControl2.close", "stop"}));
        g.takeLog();
        g.form.timerTick(g.form.Timer1);
        g.press(15);
        g.form.closeRequest();
        EXPECT_TRUE(g.log.empty()) << "nothing acts after the unload";
    }
}

}  // namespace
}  // namespace plindor
