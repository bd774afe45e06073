// Loading the main window: first load and the reload that deals a Normal game.
#include <gtest/gtest.h>

#include "support/headless.h"

namespace plindor {
namespace {

using test::Game;
using Log = std::vector<std::string>;

TEST(Rounding, TiesGoToEvenThenHalvingTruncates) {
    const struct {
        double v;
        int rounded, half;
    } cases[] = {
        {0.5, 0, 0}, {1.5, 2, 1}, {2.5, 2, 1}, {-0.5, 0, 0}, {-2.5, -2, -1},
        {999, 999, 499}, {-5, -5, -2}, {1000, 1000, 500}, {4.5, 4, 2}, {5.5, 6, 3}, {-7.4, -7, -3},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(roundEven(c.v), c.rounded) << c.v;
        EXPECT_EQ(halfOf(c.v), c.half) << c.v;
    }
}

TEST(FirstLoad, PreparesTheGame) {
    Game g;
    g.load(0.3, 0.5);  // tune round(2.4) = 2, preset round(24.5) = 24
    const Form15& f = g.form;

    EXPECT_EQ(g.world.chDirs, Log{"/games/plindor\\Puzzles"});
    EXPECT_TRUE(sameTile(f.pieceHolder(16).picture(), f.blankHolder().picture())) << "piece 16 is the blank itself";
    EXPECT_EQ(f.bgsNum, 2);
    EXPECT_EQ(f.layNum, 24);
    EXPECT_EQ(g.world.seeds, 1);
    EXPECT_EQ(g.world.draws, 2);
    EXPECT_EQ(g.log, (Log{"MMControl1.FileName=/games/plindor\\BGSound\\bgs02.mid", "MMControl1.open",
                          "MMControl1.play"}));
    EXPECT_EQ(g.board(), (std::vector<int>{10, 8, 11, 7, 13, 2, 15, 6, 4, 3, 14, 1, 9, 12, 5, 0}));
    EXPECT_FALSE(f.ng.enabled());
    EXPECT_TRUE(f.window.loaded());
    EXPECT_EQ(f.window.caption(), "");
    EXPECT_FALSE(f.preview().visible());
    EXPECT_TRUE(f.Timer1.enabled()) << "the marquee runs from the start";
    EXPECT_EQ(f.Timer1.interval(), 300);
    EXPECT_EQ(f.capNum, 0);
}

TEST(FirstLoad, ComposesTheGoalPictureAndSavesTheDefaults) {
    Game g;
    g.load();
    const Form15& f = g.form;

    // The goal: piece k's picture at its square, the blank in the last one.
    Image expected(200, 200, 0);
    for (int k = 1; k <= 16; ++k)
        expected.blit(f.pieceHolder(k).picture().image(), 0, 0, 50, 50, 50 * ((k - 1) % 4), 50 * ((k - 1) / 4));
    EXPECT_EQ(f.preview().drawnImage(), expected);

    EXPECT_EQ(f.savPic[1].image(), expected);
    EXPECT_TRUE(sameTile(f.savPic[2], f.window.picture())) << "the background itself";
    EXPECT_FALSE(f.savPic[2].isEmpty());
    EXPECT_EQ(f.savPic[3].image(), f.blankHolder().picture().image());
    EXPECT_FALSE(sameTile(f.savPic[3], f.blankHolder().picture())) << "a new picture, only alike";
}

TEST(FirstLoad, DrawsTheFirstTuneAndPresetWithTheRoundingRules) {
    const struct {
        double tune, preset;
        int bgsNum, layNum;
    } cases[] = {
        {0.0, 0.0, 9, 0},          // 8·0 rounds to 0, which becomes 9
        {0.0625, 0.01, 9, 0},      // 8r = 0.5 rounds to even 0; 49r = 0.49
        {0.0626, 0.0103, 1, 1},    // 8r just over 0.5; 49r = 0.5047
        {0.3125, 0.5, 2, 24},      // 8r = 2.5 rounds to even 2; 49r = 24.5 → 24
        {0.9375, 0.99, 8, 49},     // 8r = 7.5 rounds to even 8; 49r = 48.51
        {0.99999, 0.99999, 8, 49}, // the top of the range
    };
    for (const auto& c : cases) {
        Game g;
        g.load(c.tune, c.preset);
        EXPECT_EQ(g.form.bgsNum, c.bgsNum) << c.tune;
        EXPECT_EQ(g.form.layNum, c.layNum) << c.preset;
    }
}

TEST(FirstLoad, CentresTheWindowInTwips) {
    const struct {
        int screen, outer, edge;
    } cases[] = {
        {15360, 3285, 6037},  // 1024 pixels, a window of 219
        {1999, 1000, 499},    // a difference of 999
        {1000, 1005, -2},     // a window 5 twips larger than the screen
        {0, 0, 0},
    };
    for (const auto& c : cases) {
        Game g;
        g.world.screenWidth = c.screen;
        g.world.screenHeight = c.screen;
        g.form.window.setOuterSize(c.outer, c.outer);
        g.form.window.setState(WindowState::Minimized);
        g.load();
        EXPECT_EQ(g.form.window.left(), c.edge);
        EXPECT_EQ(g.form.window.top(), c.edge);
        EXPECT_EQ(g.form.window.state(), WindowState::Normal);
    }
}

TEST(FirstLoad, ASecondCopyUnloadsAtOnce) {
    Game g;
    g.world.otherInstance = true;
    g.load();
    EXPECT_FALSE(g.form.window.loaded());
    EXPECT_TRUE(g.world.chDirs.empty());
    EXPECT_EQ(g.world.draws, 0);
    EXPECT_TRUE(g.form.Image(1).picture().isEmpty()) << "nothing was dealt";
    EXPECT_TRUE(g.waves.played.empty());
    for (const auto& line : g.log) {
        EXPECT_EQ(line.find(".open"), std::string::npos) << "no tune may start";
        EXPECT_EQ(line.find(".play"), std::string::npos) << "no tune may start";
    }
    // An unloaded window acts on nothing.
    g.press(1);
    g.click(g.form.nor);
    EXPECT_TRUE(g.form.Image(1).picture().isEmpty());
}

TEST(Reload, DealsTheNextPresetAndLeavesTheRestAlone) {
    Game g;
    g.load(0.3, 0.5);
    const auto saved = g.form.savPic;
    g.form.window.move(7, 9);  // the player moved the window
    const Picture squareOfAPicture = Picture::fromImage(Image(50, 50, 0xabcdef));
    g.form.pieceHolder(16).setPicture(squareOfAPicture);
    g.takeLog();

    g.form.reNew = 5;
    g.form.layNum = 25;
    g.form.Form_Load();

    EXPECT_EQ(g.world.chDirs.size(), 1u);
    EXPECT_TRUE(sameTile(g.form.pieceHolder(16).picture(), squareOfAPicture));
    for (int i = 1; i <= 3; ++i) EXPECT_TRUE(sameTile(g.form.savPic[i], saved[i]));
    EXPECT_EQ(g.world.seeds, 2);
    EXPECT_EQ(g.world.draws, 2) << "nothing drawn on a reload";
    EXPECT_EQ(g.form.bgsNum, 2);
    EXPECT_EQ(g.form.layNum, 25);
    EXPECT_TRUE(g.log.empty()) << "no music on a reload";
    EXPECT_EQ(g.form.window.left(), halfOf(g.world.screenWidth - g.form.window.width()));
    EXPECT_EQ(g.board()[0], 13);  // preset 25 starts with piece 13
    // The goal is recomposed from the current pieces, the new square included.
    EXPECT_EQ(g.form.preview().drawnImage().pixel(150, 150), 0xffabcdefu);
}

}  // namespace
}  // namespace plindor
