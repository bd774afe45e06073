// Open and Close when memory runs out at any moment: the board never loses
// a tile, and the puzzle on it can always still be solved.
//
// This program replaces the global allocator with one that can be told to
// fail the n-th allocation from now, and tries every n.
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>

#include "support/headless.h"

namespace {
long allocationsBeforeFailure = -1;  // -1: never fail
}

void* operator new(std::size_t size) {
    if (allocationsBeforeFailure == 0) {
        allocationsBeforeFailure = -1;
        throw std::bad_alloc();
    }
    if (allocationsBeforeFailure > 0) --allocationsBeforeFailure;
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace plindor {
namespace {

Picture picture(int salt) {
    Image img(200, 200, 0);
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 200; ++x) img.setPixel(x, y, rgb(x, y, salt + x / 50 * 16 + y / 50 * 4));
    return Picture::fromImage(img);
}

// Every cell shows the blank or one of pieces 1 to 15 as the holders have
// them now, each once: the puzzle can be played on.
bool playable(const test::Game& g) {
    std::vector<int> seen(17, 0);
    for (int k = 1; k <= 16; ++k) {
        const int piece = g.pieceAt(k);
        if (piece < 0 || piece == 16) return false;
        ++seen[std::size_t(piece)];
    }
    for (int p = 0; p <= 15; ++p)
        if (seen[std::size_t(p)] != 1) return false;
    return true;
}

TEST(AllocationFailure, OpenAndCloseNeverLeaveABoardThatCannotBePlayed) {
    for (const bool closing : {false, true}) {
        bool completed = false;
        for (long n = 0; !completed && n < 100000; ++n) {
            test::Game g;
            g.world.files["/a.bmp"] = picture(1);
            g.world.files["/b.bmp"] = picture(2);
            g.load();
            g.world.openAnswers.push_back("/a.bmp");
            g.click(g.form.op);
            ASSERT_TRUE(playable(g));
            const std::uint64_t firstPiece = g.form.pieceHolder(1).picture().handle();
            g.world.openAnswers.push_back("/b.bmp");

            allocationsBeforeFailure = n;
            g.click(closing ? g.form.rfr : g.form.op);
            completed = allocationsBeforeFailure != -1;  // the command ran without meeting the failure
            allocationsBeforeFailure = -1;

            ASSERT_TRUE(playable(g)) << (closing ? "Close" : "Open") << " failing at allocation " << n;
            EXPECT_EQ(g.world.busy, 0) << "the pointer is back, allocation " << n;
            EXPECT_EQ(g.form.clsMark.value_or(0), 0) << "allocation " << n;
            if (!completed && g.form.pieceHolder(1).picture().handle() == firstPiece) {
                EXPECT_TRUE(g.form.rfr.enabled()) << "the first picture is still open, allocation " << n;
            }
        }
        EXPECT_TRUE(completed);
    }
}

}  // namespace
}  // namespace plindor
