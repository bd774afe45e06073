// Playing with the arrow keys, and what each cell says to a screen reader.
#include <gtest/gtest.h>

#include "support/headless.h"

namespace plindor {
namespace {

using test::Game;
using Arrow = Form15::Arrow;

using test::boardWithGapAt;

// Cells are numbered 1 to 16 in rows of four, and an arrow names the way the tile travels, so the
// tile comes from the opposite side of the gap. With the gap in 6, Up takes the tile from 6 + 4 =
// 10. With the gap in 4, Left would need cell 5, which lies in the next row, so nothing may move.
TEST(ArrowKeys, PressTheCellBesideTheGapOnTheSideTheArrowComesFrom) {
    const struct {
        int gap;
        Arrow arrow;
        int moved;  // the cell whose tile slides into the gap; 0 for none
    } cases[] = {
        {6, Arrow::Left, 7},  {6, Arrow::Right, 5}, {6, Arrow::Up, 10}, {6, Arrow::Down, 2},
        {4, Arrow::Left, 0},  {13, Arrow::Right, 0}, {16, Arrow::Up, 0}, {1, Arrow::Down, 0},  // at the edges
        {16, Arrow::Left, 0}, {16, Arrow::Right, 15}, {16, Arrow::Down, 12}, {1, Arrow::Up, 5},
    };
    for (const auto& c : cases) {
        Game g;
        g.load();
        g.arrange(boardWithGapAt(c.gap));
        auto expected = g.board();
        // Cells count from 1 and the board array from 0, hence the - 1. Where moved is 0 the
        // expected board stays as it was arranged.
        if (c.moved) std::swap(expected[std::size_t(c.gap - 1)], expected[std::size_t(c.moved - 1)]);
        g.form.arrowKey(c.arrow);
        EXPECT_EQ(g.board(), expected) << "gap " << c.gap << ", arrow " << int(c.arrow);
        // The sound tells a move from a refused key: a move plays wave 61 once, a refused key
        // plays none.
        EXPECT_EQ(g.waves.played, c.moved ? std::vector<int>{61} : std::vector<int>{}) << "gap " << c.gap;
    }
}

TEST(ArrowKeys, AreExactlyThePressWinTestIncluded) {
    Game g;
    g.load();
    g.arrange(test::oneMoveFromSolved());  // the gap in 15, piece 15 in 16
    g.form.arrowKey(Arrow::Left);          // the tile right of the gap moves left
    EXPECT_EQ(g.form.winNum, 1);
    EXPECT_FALSE(g.form.Image(1).enabled());
    const auto board = g.board();
    // The gap is now in 16 with a tile in 15, so Right would be a legal move if the win had not
    // disabled the cells.
    g.form.arrowKey(Arrow::Right);  // locked now
    EXPECT_EQ(g.board(), board);
}

TEST(ArrowKeys, DoNothingWhileThePreviewIsShown) {
    Game g;
    g.load();
    g.arrange(boardWithGapAt(6));
    g.click(g.form.hlp2);
    const auto board = g.board();
    // Cell 6 has a neighbour on each side, so any of the four arrows would move a tile if the
    // preview let it through.
    for (Arrow a : {Arrow::Left, Arrow::Right, Arrow::Up, Arrow::Down}) g.form.arrowKey(a);
    EXPECT_EQ(g.board(), board);
    EXPECT_TRUE(g.form.preview().visible()) << "and the preview stays";
}

TEST(ScreenReader, EachCellSaysWhatItShows) {
    Game g;
    g.world.files["/p.bmp"] = Picture::fromImage(Image(200, 200, 0x123456));
    g.load();
    g.arrange(boardWithGapAt(3));
    EXPECT_EQ(g.form.cellDescription(3), "Gap");
    EXPECT_EQ(g.form.cellDescription(1), "Tile 15");
    EXPECT_EQ(g.form.cellDescription(16), "Tile 1");
    g.world.openAnswers.push_back("/p.bmp");
    g.click(g.form.op);
    EXPECT_EQ(g.form.cellDescription(16), "Gap");
    // The piece in cell 1 is read from the board because opening a picture deals the pieces anew;
    // the gap is expected in cell 16.
    const int piece = g.pieceAt(1);
    EXPECT_EQ(g.form.cellDescription(1), "Piece " + std::to_string(piece));
}

}  // namespace
}  // namespace plindor
