// Pictures, picture controls and the Windows-style file names.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "platform/controls.h"
#include "platform/paths.h"
#include "platform/picture.h"

namespace plindor {
namespace {

Picture solid(int w, int h, Rgb c) { return Picture::fromImage(Image(w, h, c)); }

TEST(Picture, HandlesFollowObjectsNotPixels) {
    const Picture a = solid(2, 2, 0x123456);
    const Picture sameObject = a;
    const Picture lookAlike = solid(2, 2, 0x123456);
    EXPECT_NE(a.handle(), 0u);
    EXPECT_TRUE(sameTile(a, sameObject));
    EXPECT_FALSE(sameTile(a, lookAlike));
    EXPECT_TRUE(sameTile(Picture(), Picture()));
    EXPECT_EQ(Picture().handle(), 0u);
}

// A 4 × 4 picture with drawings for screens of 1.5 and 2, each made when
// first needed; `made` counts how often each was made.
struct LaterDrawings {
    int made15 = 0, made2 = 0;
    std::function<Image()> make15 = [] { return Image(6, 6, 0x150000); };
    std::function<Image()> make2 = [] { return Image(8, 8, 0x200000); };
    Picture picture() {
        return Picture::withSharper(Image(4, 4, 0x100000),
                                    {{2.0, [this] { ++made2; return make2(); }}, {1.5, [this] { ++made15; return make15(); }}});
    }
};

TEST(Picture, MakesASharperDrawingOnlyWhenAScreenFirstNeedsItAndOnce) {
    LaterDrawings later;
    const Picture p = later.picture();
    EXPECT_EQ(p.width(), 4);
    EXPECT_EQ(p.image().pixel(0, 0), 0xff100000u);
    struct {
        double scale, density;
        int made15, made2;
    } const asks[] = {
        {1.0, 1.0, 0, 0},   // a screen of scale 1 makes nothing
        {1.25, 1.5, 1, 0},  // the least dense drawing at least as dense as the screen
        {1.5, 1.5, 1, 0},   // made once only
        {2.0, 2.0, 1, 1},   // the window moved to a denser screen
        {3.0, 2.0, 1, 1},   // denser than any drawing: the densest there is
        {1.0, 1.0, 1, 1},   // and back
    };
    for (const auto& a : asks) {
        const Picture::Drawing d = p.sharpest(a.scale);
        EXPECT_EQ(d.density, a.density) << "scale " << a.scale;
        EXPECT_EQ(d.image->width(), int(4 * a.density)) << "scale " << a.scale;
        EXPECT_EQ(later.made15, a.made15) << "scale " << a.scale;
        EXPECT_EQ(later.made2, a.made2) << "scale " << a.scale;
    }
    // Every copy of the picture shares what was made.
    const Picture copy = p;
    EXPECT_EQ(copy.sharpest(2.0).image->pixel(0, 0), 0xff200000u);
    EXPECT_EQ(later.made2, 1);
}

TEST(Picture, ADrawingThatCannotBeMadeGivesWayToTheNextBestAndIsNotTriedAgain) {
    LaterDrawings later;
    later.make2 = [] { return Image(); };           // unreadable
    later.make15 = [] { return Image(4, 4, 0); };  // no sharper than the picture
    const Picture p = later.picture();
    for (int twice = 0; twice < 2; ++twice) {
        EXPECT_EQ(p.sharpest(2.0).density, 1.0);
        EXPECT_EQ(p.sharpest(1.5).density, 1.0);
    }
    EXPECT_EQ(later.made2, 1);
    EXPECT_EQ(later.made15, 1);

    LaterDrawings only15;
    only15.make2 = [] { return Image(); };
    const Picture q = only15.picture();
    EXPECT_EQ(q.sharpest(2.0).density, 1.5);
}

TEST(Picture, DrawingsGivenMadeAreChosenByTheirSize) {
    const Picture p = Picture::fromImage(Image(4, 4, 0), {Image(8, 8, 0), Image(6, 6, 0), Image(3, 3, 0)});
    EXPECT_EQ(p.sharpest(1.0).density, 1.0);
    EXPECT_EQ(p.sharpest(1.5).density, 1.5);
    EXPECT_EQ(p.sharpest(1.75).density, 2.0);
    EXPECT_EQ(Picture().sharpest(2.0).image->isNull(), true);
}

TEST(PictureControl, TakingTheDrawnImageMakesANewPictureEachTime) {
    PictureControl c;
    c.place(0, 0, 4, 4);
    c.setPicture(solid(4, 4, 0x00ff00));
    const Picture first = c.takeImage(), second = c.takeImage();
    EXPECT_FALSE(sameTile(first, second));
    EXPECT_FALSE(sameTile(first, c.picture()));
    EXPECT_EQ(first.image(), second.image());
    EXPECT_EQ(first.image(), c.picture().image());
}

TEST(PictureControl, ShowsItsPictureOverItsBackgroundAndKeepsWhatIsDrawn) {
    PictureControl c;
    c.place(0, 0, 3, 2);
    c.setBackColor(0x000080);
    c.setPicture(solid(2, 1, 0xff0000));  // smaller than the control
    Image drawn = c.drawnImage();
    EXPECT_EQ(drawn.pixel(0, 0), 0xffff0000u);
    EXPECT_EQ(drawn.pixel(2, 0), 0xff000080u);
    EXPECT_EQ(drawn.pixel(0, 1), 0xff000080u);

    // Draw the top-left pixel of a blue 2 × 2 at (2, 1).
    c.paintPicture(solid(2, 2, 0x0000ff), 2, 1, 1, 1, 0, 0);
    drawn = c.drawnImage();
    EXPECT_EQ(drawn.pixel(2, 1), 0xff0000ffu);
    EXPECT_EQ(drawn.pixel(0, 0), 0xffff0000u);
    EXPECT_EQ(c.takeImage().image(), drawn);

    // A new picture starts the drawn image afresh.
    c.setPicture(solid(3, 2, 0x00ff00));
    EXPECT_EQ(c.drawnImage(), Image(3, 2, 0x00ff00));
}

// A picture read from a file may be transparent in places: there the
// control's own colour shows, and half-transparent pixels are mixed with it.
TEST(PictureControl, ShowsItsColourThroughATransparentPicture) {
    Image transparent(3, 1, 0);
    transparent.bits()[0] = 0xffff0000u;  // opaque red
    transparent.bits()[1] = 0x00ff0000u;  // red, wholly transparent
    transparent.bits()[2] = 0x80ffffffu;  // white, half transparent
    PictureControl c;
    c.place(0, 0, 3, 1);
    c.setBackColor(0x000080);
    c.setPicture(Picture::fromImage(transparent));
    const Image drawn = c.drawnImage();
    EXPECT_EQ(drawn.pixel(0, 0), 0xffff0000u);
    EXPECT_EQ(drawn.pixel(1, 0), 0xff000080u);
    EXPECT_EQ(drawn.pixel(2, 0), 0xff8080c0u);

    // Painted onto another control, what was drawn is opaque and stays so.
    PictureControl piece;
    piece.place(0, 0, 3, 1);
    piece.setBackColor(0x00ff00);
    piece.paintPicture(c.takeImage(), 0, 0, 3, 1, 0, 0);
    EXPECT_EQ(piece.drawnImage(), drawn);
}

TEST(PictureControl, SizesItselfOnlyWhenAskedTo) {
    PictureControl fixed, sizing;
    fixed.place(8, 8, 200, 200);
    sizing.place(8, 8, 200, 200);
    sizing.setAutoSize(true);
    fixed.setPicture(solid(199, 201, 0));
    sizing.setPicture(solid(199, 201, 0));
    EXPECT_EQ(fixed.width(), 200);
    EXPECT_EQ(sizing.width(), 199);
    EXPECT_EQ(sizing.height(), 201);
    sizing.setPicture(Picture());  // an empty picture leaves the size alone
    EXPECT_EQ(sizing.width(), 199);
}

TEST(Image, BlitClipsToBothImages) {
    Image dst(4, 4, 0);
    const Image src(3, 3, 0xffffff);
    dst.blit(src, 1, 1, 5, 5, -1, 2);  // source (2,1)… lands at (0,2)…
    int lit = 0;
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) lit += dst.pixel(x, y) == 0xffffffffu;
    EXPECT_EQ(lit, 2);  // columns 0 of rows 2 and 3: one source column (x = 2) left after clipping
    EXPECT_EQ(dst.pixel(0, 2), 0xffffffffu);
    EXPECT_EQ(dst.pixel(0, 3), 0xffffffffu);
}

class NativePath : public ::testing::Test {
protected:
    void SetUp() override {
        root = std::filesystem::temp_directory_path() /
               ("plindor-paths-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                std::to_string(reinterpret_cast<std::uintptr_t>(this)));
        std::filesystem::create_directories(root / "BGSound");
        std::ofstream(root / "BGSound" / "bgs01.mid") << "x";
        std::ofstream(root / "BGSound" / "WIN02.MID") << "x";
    }
    void TearDown() override { std::filesystem::remove_all(root); }
    std::filesystem::path root;
};

TEST_F(NativePath, FindsFilesWhateverTheLetterCase) {
    const std::string r = root.string();
    const struct {
        std::string asked, found;
    } cases[] = {
        {r + "\\BGSound\\bgs01.mid", r + "/BGSound/bgs01.mid"},
        {r + "\\bgsound\\bgs01.mid", r + "/BGSound/bgs01.mid"},
        {r + "\\BGSOUND\\BGS01.MID", r + "/BGSound/bgs01.mid"},
        {r + "\\bgsound\\Win02.mid", r + "/BGSound/WIN02.MID"},
        {r + "\\Puzzles", r + "/Puzzles"},                     // missing: left as written
        {r + "\\bgsound\\nothere.mid", r + "/BGSound/nothere.mid"},
    };
    for (const auto& c : cases) EXPECT_EQ(nativePath(c.asked), c.found) << c.asked;
}

TEST_F(NativePath, KeepsABackslashInTheFoldersItIsAppendedTo) {
    // The game installed in a folder whose name holds a backslash.
    const std::filesystem::path install = root / "Games\\Plindor";
    std::filesystem::create_directories(install / "BGSound");
    std::filesystem::create_directories(install / "Puzzles");
    std::ofstream(install / "BGSound" / "bgs03.mid") << "x";
    const std::string i = install.string();
    const struct {
        std::string asked, found;
    } cases[] = {
        {i + "\\BGSound\\bgs03.mid", i + "/BGSound/bgs03.mid"},
        {i + "\\bgsound\\BGS03.MID", i + "/BGSound/bgs03.mid"},
        {i + "\\Puzzles", i + "/Puzzles"},
        {i + "\\bgsound\\nothere.mid", i + "/BGSound/nothere.mid"},
    };
    for (const auto& c : cases) EXPECT_EQ(nativePath(c.asked), c.found) << c.asked;
}

}  // namespace
}  // namespace plindor
