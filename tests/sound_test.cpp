// The four effect sounds: their files, and SndPlay and SndStop.
#include <gtest/gtest.h>

#include <cstring>

#include "support/headless.h"

namespace plindor {
namespace {

using test::HeadlessWorld;
using test::RecordingWaves;

// Checks the effect sounds at three levels: the WAVE images byte by byte, the sound module against
// recording fakes, and a whole game whose moves and menu choices request effects. The
// little-endian readers and the chunk walk serve the file checks. The module and game tests
// compare what was requested with what was played, the two differing when an effect is refused
// because another still sounds.
std::uint32_t le32(const std::vector<std::uint8_t>& b, std::size_t at) {
    // Each byte is widened to unsigned 32 bits before its shift, so a top byte of 128 or more
    // cannot overflow a signed int. Bytes 14, 15, 0, 0 give 14 + 15 * 256 = 3854.
    return std::uint32_t(b[at]) | std::uint32_t(b[at + 1]) << 8 | std::uint32_t(b[at + 2]) << 16 |
           std::uint32_t(b[at + 3]) << 24;
}
unsigned le16(const std::vector<std::uint8_t>& b, std::size_t at) { return unsigned(b[at]) | unsigned(b[at + 1]) << 8; }

// `at` is the offset of the first payload byte, past the 8-byte chunk header; `size` leaves out
// any pad byte.
struct Chunk {
    std::string tag;
    std::size_t at, size;
};

// The chunks of a RIFF WAVE image, within the length its header gives.
std::vector<Chunk> chunksOf(const std::vector<std::uint8_t>& b) {
    std::vector<Chunk> chunks;
    // The header's length does not count its own first 8 bytes. The walk is bounded by this value,
    // not by the vector's size, so the image must be at least this long.
    const std::size_t end = 8 + le32(b, 4);
    for (std::size_t at = 12; at + 8 <= end;) {
        const std::size_t size = le32(b, at + 4);
        chunks.push_back({std::string(b.begin() + long(at), b.begin() + long(at) + 4), at + 8, size});
        // Chunks start on even offsets, so an odd payload is followed by a pad byte: 715 bytes of
        // data advance the walk by 8 + 715 + 1 = 724.
        at += 8 + size + (size & 1);
    }
    return chunks;
}

TEST(WaveFiles, HaveTheirFormatsAndSizes) {
    const struct {
        int id;
        unsigned channels, rate;
        std::size_t dataBytes;
        bool fact;
        // 0 means that the file ends exactly where its RIFF header says.
        std::size_t fileBytes;
    } cases[] = {
        {61, 1, 11025, 715, true, 0},
        {62, 1, 11025, 5684, true, 0},
        {63, 1, 11025, 3817, false, 3864},
        {64, 2, 22050, 7924, true, 0},
    };
    for (const auto& c : cases) {
        const auto& b = HeadlessWorld::waveFile(c.id);
        ASSERT_GT(b.size(), 44u) << c.id;
        EXPECT_EQ(std::memcmp(b.data(), "RIFF", 4), 0);
        EXPECT_EQ(std::memcmp(b.data() + 8, "WAVE", 4), 0);
        const std::size_t riffEnd = 8 + le32(b, 4);
        EXPECT_EQ(b.size(), c.fileBytes ? c.fileBytes : riffEnd) << c.id;
        if (c.id == 63) {
            // 12 bytes of RIFF header, 8 + 16 of format, 8 + 3817 + 1 of padded data; the file
            // itself runs two bytes further.
            EXPECT_EQ(riffEnd, 3862u);
        }

        const auto chunks = chunksOf(b);
        std::vector<std::string> tags;
        for (const auto& ch : chunks) tags.push_back(ch.tag);
        EXPECT_EQ(tags, c.fact ? (std::vector<std::string>{"fmt ", "fact", "data"})
                               : (std::vector<std::string>{"fmt ", "data"}))
            << c.id;
        const Chunk& fmt = chunks.front();
        EXPECT_EQ(le16(b, fmt.at), 1u) << "PCM";
        EXPECT_EQ(le16(b, fmt.at + 2), c.channels);
        EXPECT_EQ(le32(b, fmt.at + 4), c.rate);
        EXPECT_EQ(le16(b, fmt.at + 14), 8u) << "8-bit samples";
        EXPECT_EQ(chunks.back().size, c.dataBytes) << c.id;
        if (c.fact) {
            // With one byte per sample, a frame takes one byte per channel: 7924 / 2 = 3962 frames
            // for 64.
            EXPECT_EQ(le32(b, chunks[1].at), c.dataBytes / c.channels) << "fact gives the frames";
        }

        // Audible, and quiet at both ends so that nothing clicks.
        const auto* data = b.data() + chunks.back().at;
        int peak = 0;
        // 8-bit PCM is unsigned with silence at 128, so loudness is the distance from there.
        for (std::size_t i = 0; i < c.dataBytes; ++i) peak = std::max(peak, std::abs(int(data[i]) - 128));
        EXPECT_GT(peak, 40) << c.id;
        EXPECT_LT(std::abs(int(data[0]) - 128), 8) << c.id;
        EXPECT_LT(std::abs(int(data[c.dataBytes - 1]) - 128), 8) << c.id;
    }
}

// Declaration order matters: `waves` and `sound` take references to members that must be built
// before them.
struct Module {
    std::vector<std::string> log;
    HeadlessWorld world;
    RecordingWaves waves{log};
    Sound sound{world, waves};
};

TEST(SndPlay, HandsTheResourceUnchangedToThePlayerThenRunsPendingEvents) {
    Module m;
    bool ran = false;
    m.world.post([&] { ran = true; });
    m.sound.SndPlay(63);
    EXPECT_EQ(m.world.resourceLoads, (std::vector<std::pair<std::string, int>>{{"ATM_SOUND", 63}}));
    EXPECT_EQ(m.sound.sndData(), HeadlessWorld::waveFile(63)) << "all 3864 bytes, the two extra ones too";
    EXPECT_EQ(m.waves.played, std::vector<int>{63});
    EXPECT_TRUE(ran);
}

TEST(SndPlay, IsRefusedWhileAnEffectSoundsAndStillRunsEvents) {
    Module m;
    m.waves.holdsSound = true;
    m.sound.SndPlay(62);
    // Posted only after the first SndPlay, which would otherwise have run it already.
    bool ran = false;
    m.world.post([&] { ran = true; });
    m.sound.SndPlay(61);
    EXPECT_EQ(m.waves.played, std::vector<int>{62});
    EXPECT_EQ(m.waves.requests, (std::vector<int>{62, 61}));
    EXPECT_EQ(m.sound.sndData(), HeadlessWorld::waveFile(61)) << "the latest request is kept all the same";
    EXPECT_TRUE(ran);
}

TEST(SndStop, SilencesAtOnceWithoutRunningEvents) {
    Module m;
    m.waves.holdsSound = true;
    m.sound.SndPlay(62);
    bool ran = false;
    m.world.post([&] { ran = true; });
    m.sound.SndStop();
    EXPECT_FALSE(ran);
    EXPECT_FALSE(m.waves.sounding);
    m.sound.SndPlay(64);
    // 64 is played although effects are held, which shows that SndStop freed the player.
    EXPECT_EQ(m.waves.played, (std::vector<int>{62, 64}));
}

TEST(Effects, PlayWhereTheGameCallsThem) {
    test::Game g;
    g.load();
    g.waves.holdsSound = true;
    // The gap is cell 15, so cell 11 above it can move while cell 10 cannot.
    g.arrange({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 0, 15});
    g.click(g.form.hlp2);     // stop, then 64
    g.press(10);              // the preview takes it: stop, then 64
    g.press(11);              // a move while 64 sounds: refused
    // Ends the held effect by hand, so that the next request is not refused.
    g.waves.sounding = false;
    g.click(g.form.soff);     // 64
    g.takeLog();
    g.click(g.form.ex);
    EXPECT_EQ(g.waves.requests, (std::vector<int>{64, 64, 61, 64}));
    EXPECT_EQ(g.waves.played, (std::vector<int>{64, 64, 64}));
    EXPECT_EQ(g.log.back(), "stop") << "the unload silences the effect last";
}

}  // namespace
}  // namespace plindor
