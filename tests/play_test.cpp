// Tile moves, the win and the two kinds of new game.
#include <gtest/gtest.h>

#include <algorithm>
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

Log sorted(Log log) {
    std::sort(log.begin(), log.end());
    return log;
}

// A game's log taken apart: each player's commands and the effects, each in
// the order they came, and the watched changes (menus, marquee, caption,
// cells), sorted, since no handler lets anything run between two of them.
struct LogParts {
    Log background, victory, effects, changes;
};
LogParts split(const Log& log) {
    LogParts parts;
    for (const std::string& line : log) {
        if (line.rfind("MMControl1.", 0) == 0) parts.background.push_back(line.substr(11));
        else if (line.rfind("MMControl2.", 0) == 0) parts.victory.push_back(line.substr(11));
        else if (line.rfind("play ", 0) == 0 || line == "stop") parts.effects.push_back(line);
        else parts.changes.push_back(line);
    }
    std::sort(parts.changes.begin(), parts.changes.end());
    return parts;
}

// Whether the two players are ever open at once along the log, given which
// were open when it began.
bool bothOpenAtOnce(const Log& log, bool background, bool victory) {
    for (const std::string& line : log) {
        if (line == "MMControl1.open") background = true;
        if (line == "MMControl1.close") background = false;
        if (line == "MMControl2.open") victory = true;
        if (line == "MMControl2.close") victory = false;
        if (background && victory) return true;
    }
    return false;
}

// What other events see while a new game's effect lets them run: the board
// and everything logged by then.
struct DuringEffect {
    std::vector<int> board;
    Log log;
    bool ran = false;
};
void lookDuringTheEffect(Game& g, DuringEffect& seen) {
    g.world.post([&g, &seen] {
        seen = {g.board(), g.log, true};
    });
}

// What both new games do after a win: deal `board`, stop and close the
// victory player, leave the background music alone, make the watched
// `changes` and play `effect`, all before other events can run.
void expectNewGame(const Game& g, const DuringEffect& seen, const std::string& effect,
                   const std::vector<int>& board, const Log& changes) {
    EXPECT_EQ(g.board(), board);
    const LogParts parts = split(g.log);
    EXPECT_EQ(parts.effects, Log{effect});
    EXPECT_TRUE(parts.background.empty());
    EXPECT_EQ(parts.victory, (Log{"stop", "close"}));
    EXPECT_EQ(parts.changes, sorted(concat({changes, cells("on")})));
    // While the effect sounds, other events find the new game whole.
    ASSERT_TRUE(seen.ran);
    EXPECT_EQ(seen.board, board);
    EXPECT_EQ(seen.log, g.log);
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

TEST(Win, TheSolvingMoveRunsTheWinSequence) {
    Game g;
    g.load();
    g.arrange(test::oneMoveFromSolved());
    g.takeLog();
    g.watch();
    g.press(16);  // piece 15 slides left into cell 15

    const LogParts parts = split(g.log);
    EXPECT_EQ(parts.effects, Log{"play 61"});
    EXPECT_EQ(parts.background, (Log{"stop", "close"}));
    EXPECT_EQ(parts.victory, (Log{"FileName=/games/plindor\\bgsound\\Win01.mid", "open", "play"}));
    EXPECT_FALSE(bothOpenAtOnce(g.log, true, false)) << "the background player closes before the victory one opens";
    EXPECT_EQ(parts.changes, sorted(concat({{"son unchecked", "soff checked", "ng on", "bgs off", "fil off",
                                             "hlp off", "Timer1 off", "caption=Plindor"},
                                            cells("off")})));
    EXPECT_EQ(g.form.musState, 2);
    EXPECT_EQ(g.form.winNum, 1);
    EXPECT_TRUE(sameTile(g.form.Image(16).picture(), g.form.pieceHolder(16).picture()));
    // Locked: nothing moves any more.
    g.takeLog();
    g.press(12);
    g.press(15);
    EXPECT_TRUE(g.log.empty());
}

TEST(Win, TheMusicIsSilencedBeforeTheBackgroundPlayerStops) {
    // A player may raise Done for a tune it is told to stop; the notice must
    // find the music silenced and open no next tune. A press that moves
    // nothing holds no events back, so the notice is handled at once.
    Game g;
    g.load();
    g.bg.doneWhenStopped = true;
    g.arrange({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 0});
    g.takeLog();
    g.press(1);
    EXPECT_EQ(split(g.log).background, (Log{"stop", "close"}));
    EXPECT_FALSE(g.bg.isOpen);
    EXPECT_TRUE(g.win.isOpen);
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
    DuringEffect seen;
    lookDuringTheEffect(g, seen);
    g.click(g.form.nor);

    expectNewGame(g, seen, "play 62", {4, 1, 5, 7, 2, 15, 10, 8, 9, 3, 12, 6, 13, 11, 14, 0},
                  {"ng off", "bgs on", "fil on", "hlp on"});
    EXPECT_EQ(g.form.layNum, 0);
    EXPECT_EQ(g.form.reNew, 5);
    EXPECT_EQ(g.form.window.left(), halfOf(g.world.screenWidth - g.form.window.width()));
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
    DuringEffect seen;
    lookDuringTheEffect(g, seen);
    g.click(g.form.sup);

    expectNewGame(g, seen, "play 63", {7, 15, 8, 11, 1, 10, 13, 3, 4, 9, 12, 6, 2, 14, 5, 0},
                  {"bgs on", "sup off", "fil on", "hlp on"});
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
