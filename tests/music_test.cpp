// The BGSound menu, the players' notices, the tune rotation and the marquee.
#include <gtest/gtest.h>

#include "game/marquee.h"
#include "support/headless.h"

namespace plindor {
namespace {

using test::Game;
using Log = std::vector<std::string>;

TEST(SoundOff, SilencesTheMusicAndStopsTheMarquee) {
    Game g;
    g.load();
    // A tick first takes the caption off the plain title, so the caption=Plindor entry below shows
    // the title being put back.
    g.form.Timer1_Timer();
    g.takeLog();
    g.watch();
    g.click(g.form.soff);
    // The lists are compared entry by entry, so the order counts as well: the player is stopped
    // before it is closed, and the title returns after the timer is off.
    EXPECT_EQ(g.log, (Log{"play 64", "MMControl1.stop", "MMControl1.close", "soff checked", "son unchecked",
                          "Timer1 off", "caption=Plindor"}));
    EXPECT_EQ(g.form.musState, 2);
    g.takeLog();
    g.click(g.form.soff);
    EXPECT_TRUE(g.log.empty()) << "a second Sound off does nothing at all";
}

TEST(SoundOn, StartsTheNextTuneAndTheMarquee) {
    Game g;
    g.load(0.3);  // tune 2
    g.click(g.form.soff);
    // A count other than 0, so that the 0 expected below proves that Sound on starts the marquee's
    // pass afresh.
    g.form.capNum = 6;
    g.takeLog();
    g.watch();
    g.click(g.form.son);
    EXPECT_EQ(g.log, (Log{"play 64", "son checked", "soff unchecked",
                          "MMControl1.FileName=/games/plindor\\BGSound\\bgs03.mid", "MMControl1.open",
                          "MMControl1.play", "Timer1 on"}));
    EXPECT_EQ(g.form.musState, 0);
    EXPECT_EQ(g.form.capNum, 0);
    EXPECT_EQ(g.form.window.caption(), "Plindor") << "the next tick sets the caption";
    g.takeLog();
    g.click(g.form.son);
    EXPECT_TRUE(g.log.empty()) << "a second Sound on does nothing at all";
}

TEST(Rotation, BackgroundTunesTurnOneToNine) {
    const struct {
        int from, to;
    } cases[] = {{1, 2}, {5, 6}, {8, 9}, {9, 1}};
    for (const auto& c : cases) {
        // The end of a tune moves on...
        Game g;
        g.load();
        g.form.bgsNum = c.from;
        g.takeLog();
        g.bg.done(0);
        EXPECT_EQ(g.log, (Log{"MMControl1.close",
                              "MMControl1.FileName=/games/plindor\\BGSound\\bgs0" + std::to_string(c.to) + ".mid",
                              "MMControl1.open", "MMControl1.play"}));
        // ...and so does Sound on.
        Game h;
        h.load();
        h.click(h.form.soff);
        // Set after Sound off, so that Sound on steps from this very number: with 9 it must come
        // round to 1 and open bgs01.mid.
        h.form.bgsNum = c.from;
        h.click(h.form.son);
        EXPECT_EQ(h.form.bgsNum, c.to);
        EXPECT_EQ(h.bg.fileName, "/games/plindor\\BGSound\\bgs0" + std::to_string(c.to) + ".mid");
    }
}

TEST(TuneFiles, TakeTheNumberInTwoDigitsOrMore) {
    // BgsPlay plays the number as it stands, while WinPlay steps it first. The step returns to 1
    // from 7 exactly: 6 gives Win07 and 7 gives Win01, but 9 goes on to Win10. Two digits are a
    // minimum width, so 123 keeps all three.
    const struct {
        int bgsNum;
        const char* background;
        int winNum;  // before WinPlay steps it
        const char* victory;
    } cases[] = {
        {1, "\\BGSound\\bgs01.mid", 0, "\\bgsound\\Win01.mid"},
        {9, "\\BGSound\\bgs09.mid", 6, "\\bgsound\\Win07.mid"},
        {10, "\\BGSound\\bgs10.mid", 9, "\\bgsound\\Win10.mid"},
        {123, "\\BGSound\\bgs123.mid", 7, "\\bgsound\\Win01.mid"},
    };
    for (const auto& c : cases) {
        Game g;
        g.load();
        g.form.bgsNum = c.bgsNum;
        g.form.BgsPlay();
        EXPECT_EQ(g.bg.fileName, g.world.folder + c.background);
        g.form.winNum = c.winNum;
        g.form.WinPlay();
        EXPECT_EQ(g.win.fileName, g.world.folder + c.victory);
    }
}

TEST(Notices, ABackgroundTuneEndingWhileSilencedOpensNothing) {
    Game g;
    g.load();
    g.click(g.form.soff);
    g.takeLog();
    g.bg.done(0);
    EXPECT_TRUE(g.log.empty());
    EXPECT_FALSE(g.bg.isOpen);
}

TEST(Notices, TheVictoryTuneStartsAgainAtItsEnd) {
    Game g;
    g.load();
    g.arrange(test::oneMoveFromSolved());
    // This move solves the puzzle and starts the victory tune. Its entries are dropped, so the log
    // below holds what the tune's end causes.
    g.press(16);
    g.takeLog();
    g.win.done(0);
    EXPECT_EQ(g.log, (Log{"MMControl2.stop", "MMControl2.next", "MMControl2.play"}));
    EXPECT_EQ(g.form.winNum, 1);
}

TEST(Marquee, FramesOfTheTitle) {
    // From frame 2 to frame 8 the title comes in from the right, in seven columns: frame 4 is four
    // spaces and three letters. From frame 9 it loses k - 8 letters on the left, so frame 14 keeps
    // the r alone.
    const char* frames[] = {"",      "",       "      P", "     Pl", "    Pli", "   Plin", "  Plind", " Plindo",
                            "Plindor", "lindor", "indor",  "ndor",   "dor",     "or",      "r"};
    for (int k = 0; k < 15; ++k) EXPECT_EQ(marqueeFrame(k), frames[k]) << k;
}

TEST(Marquee, TicksStepThroughAPassAndWrap) {
    Game g;
    g.load();
    std::vector<int> seen;
    // Fifteen frames make a pass; the sixteenth tick shows that counting goes on after the wrap
    // from 14 to 0.
    for (int i = 0; i < 16; ++i) {
        g.form.timerTick(g.form.Timer1);
        seen.push_back(g.form.capNum);
        EXPECT_EQ(g.form.window.caption(), marqueeFrame(g.form.capNum));
    }
    EXPECT_EQ(seen, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 0, 1}));
    g.click(g.form.soff);
    g.form.timerTick(g.form.Timer1);  // a tick already on its way when the timer stopped
    EXPECT_EQ(g.form.window.caption(), "Plindor");
}

}  // namespace
}  // namespace plindor
