// The preset scrambles and the Super Hard layout, and dealing them.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "game/layouts.h"
#include "support/headless.h"

namespace plindor {
namespace {

// With the gap in the last cell a layout can be solved exactly when its
// pieces are an even permutation.
bool solvable(const Layout& l) {
    // An inversion is a pair in which the larger piece comes first. Preset 3 runs from 15 down to
    // 4 and then 1, 2, 3: the twelve falling pieces give 66 inversions, each of them also stands
    // before three smaller ones for 36 more, and 1, 2, 3 add none. The sum is 102, which is even,
    // so it can be solved.
    int inversions = 0;
    for (int i = 0; i < 15; ++i)
        for (int j = i + 1; j < 15; ++j) inversions += l[i] > l[j];
    return inversions % 2 == 0;
}

// Sorting a copy shows repeated, absent and out-of-range pieces alike: with two 3s and no 4, index
// 3 holds 3 where 4 is due.
bool isArrangementOfAllPieces(const Layout& l) {
    Layout sorted = l;
    std::sort(sorted.begin(), sorted.end());
    for (int i = 0; i < 15; ++i)
        if (sorted[i] != i + 1) return false;
    return true;
}

TEST(Layouts, EveryPresetIsADistinctSolvableArrangement) {
    std::set<Layout> seen;
    for (int i = 0; i < presetCount; ++i) {
        EXPECT_TRUE(isArrangementOfAllPieces(presetLayouts[i])) << "preset " << i;
        EXPECT_TRUE(solvable(presetLayouts[i])) << "preset " << i;
        // The set's insert reports false in second when an equal layout is already there.
        EXPECT_TRUE(seen.insert(presetLayouts[i]).second) << "preset " << i << " repeats";
    }
}

// The layout must hold the right pieces and fail on parity alone, or it would be a broken board
// and not a hard one.
TEST(Layouts, SuperHardCannotBeSolvedAndIsNoPreset) {
    EXPECT_TRUE(isArrangementOfAllPieces(superHardLayout));
    EXPECT_FALSE(solvable(superHardLayout));
    for (const Layout& l : presetLayouts) EXPECT_NE(l, superHardLayout);
}

// The expected boards are written out by hand, so that a changed table or a shifted index shows.
// 49 is the last index of the table.
TEST(Dealing, ShowsTheRowWithTheGapInTheLastCell) {
    const struct {
        int index;
        std::vector<int> board;
    } cases[] = {
        {0, {4, 1, 5, 7, 2, 15, 10, 8, 9, 3, 12, 6, 13, 11, 14, 0}},
        {3, {15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 1, 2, 3, 0}},
        {49, {10, 3, 2, 1, 15, 8, 6, 12, 14, 5, 7, 9, 13, 4, 11, 0}},
    };
    for (const auto& c : cases) {
        test::Game g;
        g.load();
        g.arrange({1, 2, 3, 4, 5, 6, 0, 8, 9, 10, 11, 12, 13, 14, 15, 7});  // whatever was there before
        g.form.dealPreset(c.index);
        EXPECT_EQ(g.board(), c.board) << "preset " << c.index;
        // A second deal must give the same board, which it would not if the deal rearranged the
        // tiles it found.
        g.form.dealPreset(c.index);
        EXPECT_EQ(g.board(), c.board) << "preset " << c.index << " dealt twice";
    }
}

// Everything of the game that dealing must leave alone, beside the board:
// the holders' pictures, the preview, the window's picture and place, and
// the variables.
struct Untouched {
    // Pictures are compared by handle, so a holder that was given another picture counts as
    // changed. The preview is compared by what it draws.
    std::vector<std::uint64_t> holders;
    Image preview;
    std::uint64_t background;
    int left, top;
    std::int32_t layNum, bgsNum, winNum, musState;
    bool operator==(const Untouched&) const = default;
};
// Gathers 18 handles in a fixed order: the blank, pieces 1 to 16, then the opened picture. Two
// snapshots can then be compared entry by entry.
Untouched untouched(const Form15& f) {
    Untouched u{{}, f.preview().drawnImage(), f.window.picture().handle(), f.window.left(), f.window.top(),
                f.layNum, f.bgsNum, f.winNum, f.musState};
    u.holders.push_back(f.blankHolder().picture().handle());
    for (int p = 1; p <= 16; ++p) u.holders.push_back(f.pieceHolder(p).picture().handle());
    u.holders.push_back(f.openedPicture().picture().handle());
    return u;
}

TEST(Dealing, AnIndexOutsideTheTableDealsNothing) {
    // -1 and 50 lie just outside either end of the table, 1000 far beyond it.
    for (int index : {-1, 50, 1000}) {
        test::Game g;
        g.load();
        const auto before = g.board();
        const Untouched rest = untouched(g.form);
        g.takeLog();
        g.watch();
        g.form.dealPreset(index);
        EXPECT_EQ(g.board(), before) << index;
        EXPECT_TRUE(untouched(g.form) == rest) << index;
        EXPECT_TRUE(g.log.empty()) << index;
    }
}

TEST(Dealing, SharesTheHoldersPicturesAndTouchesNothingElse) {
    test::Game g;
    g.load();
    // A disabled cell and a moved window are set up before the snapshot, so a deal that enabled
    // the cells or put the window back would be noticed.
    g.form.Image(7).setEnabled(false);
    g.form.window.move(7, 9);
    const Untouched rest = untouched(g.form);
    g.takeLog();
    g.watch();  // menus, the marquee, the caption, the cells' enabled state
    g.form.dealLayout(superHardLayout);
    // Cell k must show the picture of the holder whose number stands at index k - 1 of the layout.
    for (int k = 1; k <= 15; ++k)
        EXPECT_TRUE(sameTile(g.form.Image(k).picture(), g.form.pieceHolder(superHardLayout[k - 1]).picture()));
    EXPECT_TRUE(sameTile(g.form.Image(16).picture(), g.form.blankHolder().picture()));
    EXPECT_FALSE(g.form.Image(7).enabled());
    EXPECT_TRUE(untouched(g.form) == rest);
    EXPECT_TRUE(g.log.empty()) << "changed: " << testing::PrintToString(g.log);
}

}  // namespace
}  // namespace plindor
