// Picture puzzles: Open on both its paths, Close, and the goal preview.
#include <gtest/gtest.h>

#include "support/headless.h"

namespace plindor {
namespace {

using test::Game;

// A picture whose every pixel tells where it is, so that squares differ.
Picture picture(int w, int h, int salt = 0) {
    Image img(w, h, 0);
    // Red is the column, green the row, and blue numbers the 50-pixel square: the pixel at (60,
    // 110) gets 1 * 40 + 2 * 10 = 60. A salt shifts red and blue, so two 200x200 pictures with
    // different salts differ at each pixel.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) img.setPixel(x, y, rgb(x + salt, y, (x / 50) * 40 + (y / 50) * 10 + salt));
    return Picture::fromImage(img);
}

// The part of `p` that belongs to piece k, cut here without the form's help so that it can serve
// as the expected value. Pieces count row by row from 1: k = 7 starts at x = 50 * 2 = 100, y = 50
// * 1 = 50.
Image square(const Picture& p, int k) {
    Image s(50, 50, 0);
    s.blit(p.image(), 50 * ((k - 1) % 4), 50 * ((k - 1) / 4), 50, 50, 0, 0);
    return s;
}

struct PictureGame : Game {
    Picture tree = picture(200, 200), lake = picture(200, 200, 7);
    PictureGame() {
        world.files["/pictures/tree.bmp"] = tree;
        world.files["/pictures/lake.jpg"] = lake;
        // Three wrong sizes: one pixel too high, one pixel too narrow, and an exact double, which
        // must not be scaled or cropped to fit.
        world.files["/pictures/tall.gif"] = picture(200, 201);
        world.files["/pictures/narrow.bmp"] = picture(199, 200);
        world.files["/pictures/big.jpg"] = picture(400, 400);
        load();
    }
    // The answer is queued before the click, because the dialog takes it while the click is being
    // handled. An empty answer stands for Cancel.
    void open(const std::string& answer) {
        world.openAnswers.push_back(answer);
        click(form.op);
    }
    // Everything a failed or refused Open must leave as it was.
    struct Snapshot {
        // Handles tell a kept picture from an equal one put in its place, which comparing pixels
        // would miss. The last entry is no handle but the preview's corner pixel, red 0 for `tree`
        // and 7 for `lake`.
        std::vector<std::uint64_t> handles;
        bool rfr, ng, fil;
        int layNum;
        bool operator==(const Snapshot&) const = default;
    };
    Snapshot snapshot() const {
        Snapshot s{{}, form.rfr.enabled(), form.ng.enabled(), form.fil.enabled(), form.layNum};
        for (int k = 1; k <= 16; ++k) s.handles.push_back(form.Image(k).picture().handle());
        s.handles.push_back(form.blankHolder().picture().handle());
        for (int p = 1; p <= 16; ++p) s.handles.push_back(form.pieceHolder(p).picture().handle());
        s.handles.push_back(form.window.picture().handle());
        s.handles.push_back(form.preview().drawnImage().pixel(0, 0));
        return s;
    }
    // Whether each cell shows a current piece or is the gap. A tile left over from an earlier
    // picture gives a negative number. It doesn't check that each piece appears just once.
    bool boardIsFromPieces() const {
        for (int k = 1; k <= 16; ++k)
            if (pieceAt(k) < 0) return false;
        return true;
    }
};

TEST(Open, CutsTheChosenPictureIntoTheSixteenPiecesAndDealsAGame) {
    PictureGame g;
    const int layNum = g.form.layNum;
    g.takeLog();
    g.open("/pictures/tree.bmp");

    ASSERT_EQ(g.world.dialogsShown.size(), 1u);
    const CommonDialog& d = g.world.dialogsShown[0];
    EXPECT_TRUE(d.CancelError);
    EXPECT_EQ(d.FileName, "");
    EXPECT_EQ(d.Flags, 4096);
    EXPECT_EQ(d.Filter, "Images - 200x200 pixels (*.bmp,*.jpg,*.gif)|*.bmp;*.jpg;*.gif;*.jpe;*.jpeg");

    for (int k = 1; k <= 16; ++k) EXPECT_EQ(g.form.pieceHolder(k).picture().image(), square(g.tree, k)) << "piece " << k;
    EXPECT_EQ(g.form.preview().drawnImage(), g.tree.image()) << "the preview shows the whole picture";
    // With no picture in the blank holder, the gap has nothing to draw but its own colour, as
    // checked below.
    EXPECT_TRUE(g.form.window.picture().isEmpty());
    EXPECT_TRUE(g.form.blankHolder().picture().isEmpty());
    EXPECT_TRUE(g.form.rfr.enabled());
    // Opening deals the next of the presets 0 to 49, so 49 is followed by 0.
    EXPECT_EQ(g.form.layNum, (layNum + 1) % 50);
    EXPECT_TRUE(g.boardIsFromPieces());
    EXPECT_EQ(g.gap(), 16);
    EXPECT_EQ(g.form.Image(16).drawnImage(), Image(50, 50, Form15::navy)) << "the gap shows the cell's colour";
    EXPECT_EQ(g.world.busy, 0);
    // One change to busy and one back. The zero above would also hold if the pointer had never
    // changed.
    EXPECT_EQ(g.world.busyChanges, 2);
    EXPECT_EQ(g.waves.played, std::vector<int>{62});
    EXPECT_TRUE(g.world.messages.empty());
}

TEST(Open, CancelledOrUnloadableChangesNothing) {
    for (const char* answer : {"", "/pictures/notes.txt"}) {
        PictureGame g;
        g.open("/pictures/lake.jpg");  // a picture puzzle is open: Close is enabled
        const auto before = g.snapshot();
        // The snapshot leaves out the opened picture itself, so it is kept and compared on its
        // own.
        const Picture source = g.form.openedPicture().picture();
        g.takeLog();
        g.open(answer);
        EXPECT_EQ(g.snapshot(), before) << answer;
        EXPECT_TRUE(sameTile(g.form.openedPicture().picture(), source)) << answer;
        EXPECT_TRUE(g.log.empty()) << answer;
        EXPECT_TRUE(g.world.messages.empty()) << answer;
        EXPECT_EQ(g.world.busy, 0);
    }
}

TEST(Open, APictureOfAnotherSizeIsRefusedWithAWarning) {
    for (const char* name : {"/pictures/tall.gif", "/pictures/narrow.bmp", "/pictures/big.jpg"}) {
        PictureGame g;
        const auto before = g.snapshot();
        g.takeLog();
        g.open(name);
        ASSERT_EQ(g.world.messages.size(), 1u) << name;
        EXPECT_EQ(g.world.messages[0].text, "Image size must be: 200 x 200 pixels.  \r\nIMAGE NOT LOADED!");
        EXPECT_EQ(g.world.messages[0].style, 16);
        EXPECT_EQ(g.world.messages[0].title, "Warning!!!");
        // Nothing was opened before, so a refused picture that was kept would show here.
        EXPECT_TRUE(g.form.openedPicture().picture().isEmpty());
        EXPECT_EQ(g.snapshot(), before) << name;
        EXPECT_TRUE(g.log.empty());
    }
}

TEST(Open, ASecondPictureReplacesTheFirst) {
    PictureGame g;
    g.open("/pictures/tree.bmp");
    g.open("/pictures/lake.jpg");
    for (int k = 1; k <= 16; ++k) EXPECT_EQ(g.form.pieceHolder(k).picture().image(), square(g.lake, k));
    EXPECT_TRUE(g.form.rfr.enabled());
    // Fails if a cell still holds a tile cut from the first picture.
    EXPECT_TRUE(g.boardIsFromPieces());
}

TEST(Open, AWonPicturePuzzleShowsTheWholePicture) {
    PictureGame g;
    g.open("/pictures/tree.bmp");
    g.arrange(test::oneMoveFromSolved());
    g.press(16);
    // Cell 16 counts too: the win fills the gap with piece 16, which completes the picture.
    for (int k = 1; k <= 16; ++k) EXPECT_EQ(g.form.Image(k).picture().image(), square(g.tree, k)) << k;
}

TEST(Close, BringsTheNumberedTilesBackHoweverManyPicturesWereOpened) {
    for (int opened = 1; opened <= 3; ++opened) {
        PictureGame plain;  // the look to come back to
        PictureGame g;
        // The pictures alternate, so the last one open is tree, lake, then tree for the counts 1,
        // 2 and 3.
        for (int i = 0; i < opened; ++i) g.open(i % 2 ? "/pictures/lake.jpg" : "/pictures/tree.bmp");
        const int layNum = g.form.layNum;
        // The closing marker as the pieces are cut again.
        std::vector<std::optional<std::int32_t>> marks;
        // The marker is back at 0 once the click returns, so it has to be sampled during Close,
        // each time piece 1 is set.
        g.form.pieceHolder(1).changed = [&] { marks.push_back(g.form.clsMark); };
        g.click(g.form.rfr);

        // Without at least one sample the loop below would pass without checking anything.
        ASSERT_FALSE(marks.empty());
        for (const auto& mark : marks) EXPECT_EQ(mark, 5);
        for (int k = 1; k <= 16; ++k)
            EXPECT_EQ(g.form.pieceHolder(k).picture().image(), plain.form.pieceHolder(k).picture().image()) << k;
        EXPECT_TRUE(sameTile(g.form.blankHolder().picture(), g.form.savPic[3]));
        EXPECT_TRUE(sameTile(g.form.window.picture(), g.form.savPic[2]));
        // Piece 16 looks like the blank but has its own handle, so comparing handles can still
        // tell the placed piece from the gap.
        EXPECT_FALSE(sameTile(g.form.pieceHolder(16).picture(), g.form.blankHolder().picture())) << "alike, not the same";
        EXPECT_EQ(g.form.preview().drawnImage(), plain.form.preview().drawnImage());
        EXPECT_FALSE(g.form.rfr.enabled());
        EXPECT_EQ(g.form.clsMark, 0);
        EXPECT_EQ(g.form.layNum, (layNum + 1) % 50);
        EXPECT_EQ(g.gap(), 16);
        EXPECT_EQ(g.world.dialogsShown.size(), std::size_t(opened)) << "Close shows no dialog";
        EXPECT_EQ(g.world.busy, 0);

        // A win fills the last cell with piece 16, which looks like the blank.
        g.arrange(test::oneMoveFromSolved());
        g.press(16);
        EXPECT_EQ(g.form.Image(16).picture().image(), g.form.blankHolder().picture().image());
        EXPECT_EQ(g.form.winNum, 1);
    }
}

TEST(Close, AFailureLeavesThePicturePuzzleWholeAndTheClosingMarkerReset) {
    PictureGame g;
    g.open("/pictures/tree.bmp");
    const auto before = g.snapshot();
    g.world.randomizeFails = true;  // the new game fails part-way
    g.click(g.form.rfr);
    g.world.randomizeFails = false;
    EXPECT_EQ(g.form.clsMark, 0);
    EXPECT_EQ(g.world.busy, 0) << "the pointer is back";
    // Only the handles and the state of Close are compared with the earlier snapshot; the preset
    // number and the other menus are not.
    const auto after = g.snapshot();
    EXPECT_EQ(after.handles, before.handles) << "the picture puzzle as it was";
    EXPECT_TRUE(after.rfr) << "Close is still offered";
    EXPECT_TRUE(g.boardIsFromPieces());

    // A later Open takes its own path, with the dialog.
    g.open("/pictures/lake.jpg");
    // One dialog for each Open. A marker left at 5 would send this click down the closing path,
    // which shows none.
    EXPECT_EQ(g.world.dialogsShown.size(), 2u);
    EXPECT_EQ(g.form.pieceHolder(1).picture().image(), square(g.lake, 1));
}

TEST(Close, AnOpenArrivingDuringCloseComesAfterIt) {
    PictureGame g;
    g.open("/pictures/tree.bmp");
    g.world.openAnswers.push_back("/pictures/lake.jpg");
    // Posted before the click on Close, it waits until that handler lets other events run.
    g.world.post([&] { g.click(g.form.op); });  // chosen while Close's effect sounds
    g.click(g.form.rfr);
    EXPECT_EQ(g.world.dialogsShown.size(), 2u) << "the Open took its own path";
    EXPECT_EQ(g.form.pieceHolder(1).picture().image(), square(g.lake, 1));
    EXPECT_TRUE(g.form.rfr.enabled());
    EXPECT_EQ(g.form.clsMark, 0);
}

TEST(Preview, ShowsAndHidesWithTheEffectAndTheMenus) {
    PictureGame g;
    g.takeLog();
    g.watch();
    g.click(g.form.hlp2);
    // Compared unsorted, so the order counts: the menus change first, then any sounding effect is
    // stopped before the new one plays.
    EXPECT_EQ(g.log, (std::vector<std::string>{"fil off", "bgs off", "hlp off", "stop", "play 64"}));
    EXPECT_TRUE(g.form.preview().visible());
    g.takeLog();
    // The point also lies over cell 16, which spans 158 to 207 both ways, yet the log shows no
    // tile move: the visible preview takes the press.
    g.form.mouseDown(200, 200, 4, 7);  // anywhere on it, any button, any modifiers
    EXPECT_EQ(g.log, (std::vector<std::string>{"fil on", "bgs on", "hlp on", "stop", "play 64"}));
    EXPECT_FALSE(g.form.preview().visible());
}

}  // namespace
}  // namespace plindor
