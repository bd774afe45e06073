// The About box: its layout, and the credit line stepping through the strip.
#include <gtest/gtest.h>

#include "about/about.h"
#include "support/headless.h"

namespace plindor {
namespace {

TEST(AboutBox, IsLaidOutAndCentredOnLoad) {
    test::HeadlessWorld world;
    // Each left is (217 - width) / 2, which keeps the label's middle at 108.5: a width of 180
    // gives 18.5, and 230, wider than 217, gives -6.5 rather than being held at 0.
    const struct {
        int labelWidth;
        double labelLeft;
    } cases[] = {{195, 11}, {180, 18.5}, {217, 0}, {230, -6.5}};
    for (const auto& c : cases) {
        About box(world);
        EXPECT_EQ(box.window.caption(), "Plindor - Version 3.0");
        EXPECT_FALSE(box.Timer1.enabled()) << "the timer waits for the box to be shown";
        EXPECT_EQ(box.Timer1.interval(), 100);
        box.Label2.width = c.labelWidth;  // as the toolkit measured the text
        box.Form_Load();
        EXPECT_DOUBLE_EQ(box.Label2.left, c.labelLeft);
        EXPECT_EQ(box.Image1.left(), 12);
        EXPECT_EQ(box.Command1.left, 60);
        EXPECT_EQ(box.Picture1.left(), 18) << "the credit line is not moved";
        EXPECT_EQ(box.Picture1.top(), 88);
        EXPECT_EQ(box.banNum, 0);
    }
}

TEST(AboutBox, TheBandsTileTheStripExactly) {
    // Tops are 11 rows apart, so the last of the 38 bands starts at 37 * 11 = 407 and ends at 418.
    const struct {
        int band, top;
    } cases[] = {{0, 0}, {1, 11}, {20, 220}, {37, 407}};
    for (const auto& c : cases) EXPECT_EQ(About::bandTop(c.band), c.top) << c.band;
    EXPECT_EQ(About::bandTop(About::bands - 1) + About::bandHeight, 418) << "the last band ends on the last row";
}

TEST(AboutBox, EachTickDrawsTheNextBandAndFrame37IsFollowedBy0) {
    test::HeadlessWorld world;
    About box(world);
    box.Form_Load();
    box.Form_Activate();
    EXPECT_TRUE(box.Timer1.enabled());
    const Image& strip = box.Picture2.picture().image();
    ASSERT_EQ(strip.height(), 418);
    // Forty ticks go past the wrap: ticks 0 to 37 draw each band once, then 38 and 39 draw bands 0
    // and 1 again, which leaves banNum at 2.
    for (int tick = 0; tick < 40; ++tick) {
        const int band = tick % 38;
        // banNum is the band the coming tick will draw, so it is read before the timer runs.
        EXPECT_EQ(box.banNum, band);
        box.Timer1_Timer();
        Image expected(178, 11, 0);
        expected.blit(strip, 0, 11 * band, 178, 11, 0, 0);
        ASSERT_TRUE(box.Picture1.drawing());
        EXPECT_EQ(*box.Picture1.drawing(), expected) << "tick " << tick;
    }
    EXPECT_EQ(box.banNum, 2);
    box.Command1_Click();
    EXPECT_FALSE(box.Timer1.enabled());
    EXPECT_FALSE(box.window.loaded());
}

TEST(AboutBox, EveryShowingStartsAfreshAndChangesNoMenu) {
    test::Game g;
    g.load();
    std::vector<int> firstBands;
    g.world.aboutSession = [&](About& box) {
        box.Form_Load();
        firstBands.push_back(box.banNum);
        box.Form_Activate();
        // Five ticks move the count on to 5, so a second showing that kept it would not begin at
        // 0.
        for (int i = 0; i < 5; ++i) box.Timer1_Timer();
        box.Command1_Click();
    };
    // The log is taken after loading, so the check at the end concerns only the two clicks.
    g.takeLog();
    g.watch();
    g.click(g.form.abo);
    g.click(g.form.abo);
    EXPECT_EQ(g.world.aboutShowings, 2);
    EXPECT_EQ(firstBands, (std::vector<int>{0, 0}));
    EXPECT_TRUE(g.log.empty()) << "no menu, timer or sound changes";
}

}  // namespace
}  // namespace plindor
