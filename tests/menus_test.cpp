// The states of the menus, the cells and the marquee timer, phase by phase.
#include <gtest/gtest.h>

#include <functional>

#include "support/headless.h"

namespace plindor {
namespace {

using test::Game;

// One row of expectations, in the order in which the table below fills it: five menu entries, the
// checked sound entry, then the help menu, the cells and the marquee timer.
struct States {
    bool fil, rfr, ng, sup, bgs;
    const char* checked;
    bool hlp, cells, marquee;
    // Written out because checked is a C string: a default comparison would compare addresses, not
    // letters.
    bool operator==(const States& o) const {
        return fil == o.fil && rfr == o.rfr && ng == o.ng && sup == o.sup && bgs == o.bgs &&
               std::string(checked) == o.checked && hlp == o.hlp && cells == o.cells && marquee == o.marquee;
    }
};

// The test framework prints a failed comparison through this operator, so the message names each
// state and not just raw bytes.
std::ostream& operator<<(std::ostream& os, const States& s) {
    return os << "fil " << s.fil << " rfr " << s.rfr << " ng " << s.ng << " sup " << s.sup << " bgs " << s.bgs
              << " checked " << s.checked << " hlp " << s.hlp << " cells " << s.cells << " marquee " << s.marquee;
}

States statesOf(const Form15& f) {
    // Sixteen cells are folded into one flag. If only some are enabled, both flags end up false
    // and the check below fails, so the single value returned can stand for the whole board.
    bool allCells = true, noCells = true;
    for (int k = 1; k <= 16; ++k) {
        allCells = allCells && f.Image(k).enabled();
        noCells = noCells && !f.Image(k).enabled();
    }
    EXPECT_TRUE(allCells || noCells) << "the cells are enabled and disabled together";
    EXPECT_NE(f.son.checked(), f.soff.checked()) << "exactly one of Sound on and Sound off is checked";
    // These entries keep their own enabled flag even when the menu above them is disabled. After a
    // win, op is still enabled while fil is not.
    for (const MenuEntry* e : {&f.op, &f.ex, &f.nor, &f.hlp2, &f.abo})
        EXPECT_TRUE(e->enabled()) << e->name() << " never changes";
    return {f.fil.enabled(), f.rfr.enabled(), f.ng.enabled(), f.sup.enabled(), f.bgs.enabled(),
            f.son.checked() ? "son" : "soff", f.hlp.enabled(), allCells, f.Timer1.enabled()};
}

// Wins by a real press: the gap is in 15 and piece 15 in 16, so pressing 16 completes the board
// and runs the game's own win handling.
void win(Game& g) {
    g.arrange(test::oneMoveFromSolved());
    g.press(16);
}

TEST(MenuStates, FollowThePhasesOfPlay) {
    // Rows that click nor or sup begin with a win, because New game is disabled during the first
    // game. Two patterns run through the table. The marquee runs exactly while son is checked, so
    // after a win it stays off in the next game too. And sup, once chosen, stays disabled when a
    // Normal game follows.
    const struct {
        const char* phase;
        std::function<void(Game&)> reach;
        States expected;
    } cases[] = {
        {"at startup", [](Game&) {}, {true, false, false, true, true, "son", true, true, true}},
        {"after a win", win, {false, false, true, true, false, "soff", false, false, false}},
        {"in a Normal game after a win",
         [](Game& g) { win(g); g.click(g.form.nor); },
         {true, false, false, true, true, "soff", true, true, false}},
        {"in a Super Hard game",
         [](Game& g) { win(g); g.click(g.form.sup); },
         {true, false, true, false, true, "soff", true, true, false}},
        {"Super Hard, then Normal",
         [](Game& g) { win(g); g.click(g.form.sup); g.click(g.form.nor); },
         {true, false, false, false, true, "soff", true, true, false}},
        {"preview shown in the first game",
         [](Game& g) { g.click(g.form.hlp2); },
         {false, false, false, true, false, "son", false, true, true}},
        {"preview shown in a Super Hard game",
         [](Game& g) { win(g); g.click(g.form.sup); g.click(g.form.hlp2); },
         {false, false, true, false, false, "soff", false, true, false}},
        {"preview shown, then Normal from the open New game menu",
         [](Game& g) { win(g); g.click(g.form.sup); g.click(g.form.hlp2); g.click(g.form.nor); },
         {true, false, false, false, true, "soff", true, true, false}},
        {"preview shown and hidden again",
         [](Game& g) { g.click(g.form.hlp2); g.press(6); },
         {true, false, false, true, true, "son", true, true, true}},
        {"music switched off", [](Game& g) { g.click(g.form.soff); },
         {true, false, false, true, true, "soff", true, true, false}},
        {"music switched off and on", [](Game& g) { g.click(g.form.soff); g.click(g.form.son); },
         {true, false, false, true, true, "son", true, true, true}},
    };
    for (const auto& c : cases) {
        // Each row gets a fresh game, so the states reached in one phase cannot leak into the
        // next.
        Game g;
        g.load();
        c.reach(g);
        EXPECT_EQ(statesOf(g.form), c.expected) << c.phase;
    }
}

TEST(MenuStates, CommandsOfDisabledMenusDoNothing) {
    Game g;
    g.load();
    win(g);
    const auto board = g.board();
    g.takeLog();
    // After a win the menus that hold these entries are disabled. The click has to respect that,
    // since the entries' own flags are still on.
    for (MenuEntry* e : {&g.form.op, &g.form.ex, &g.form.son, &g.form.hlp2, &g.form.abo}) g.click(*e);
    EXPECT_TRUE(g.log.empty());
    // The window is still loaded, so the exit entry did not act.
    EXPECT_TRUE(g.form.window.loaded());
    EXPECT_EQ(g.board(), board);

    Game first;
    first.load();
    first.takeLog();
    first.click(first.form.nor);  // New game is closed during the first game
    first.click(first.form.sup);
    EXPECT_TRUE(first.log.empty());
}

TEST(MenuStates, ThePreviewTakesThePressesOverTheBoard) {
    Game g;
    g.load();
    // The gap is in 6 and piece 6 in 16, so a press on cell 7 is a legal move whenever the board
    // receives it.
    g.arrange({1, 2, 3, 4, 5, 0, 7, 8, 9, 10, 11, 12, 13, 14, 15, 6});
    const auto board = g.board();
    g.click(g.form.hlp2);
    EXPECT_TRUE(g.form.preview().visible());
    g.press(7, 2, 3);  // next to the gap, with the right button and modifiers
    EXPECT_EQ(g.board(), board);
    EXPECT_FALSE(g.form.preview().visible());
    // The same press as before now reaches the board: the tile of cell 7 slides into 6 and the gap
    // moves to 7. Before, it only hid the preview.
    g.press(7);
    EXPECT_EQ(g.gap(), 7);
}

}  // namespace
}  // namespace plindor
