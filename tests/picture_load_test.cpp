// Picture files opened as the game opens them, crafted to show one way of
// going wrong each: the colours they decode to, or their refusal.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <fcntl.h>
#include <fstream>
#include <string>
#include <unistd.h>

#include "pictures/picture_file.h"
#include "pictures/picture_read.h"
#include "qt/qt_world.h"
#include "support/jpeg_writer.h"
#include "support/picture_fixtures.h"

namespace plindor {
namespace {

using test::Bytes;

class PictureLoad : public ::testing::Test {
protected:
    std::string write(const Bytes& bytes) {
        const QString path = dir.filePath(QStringLiteral("picture%1").arg(++written));
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
        return path.toStdString();
    }
    QTemporaryDir dir;
    int written = 0;
    QtWorld world{false};
};

// The 52- and 56-byte info headers hold the colour masks themselves.
TEST_F(PictureLoad, BmpsWithTheLongerInfoHeadersPlayInTheirColours) {
    for (std::uint32_t header : {52u, 56u})
        for (unsigned compression : {0u, 3u}) {
            test::Bmp b;
            b.header = header;
            b.compression = compression;
            b.bits = compression == 3 ? 32 : 24;
            if (compression == 3) {  // blue, red, green from the top byte down
                b.masks[0] = 0xff00, b.masks[1] = 0xff, b.masks[2] = 0xff000000;
                b.value = [](int x, int y) { return std::uint32_t(x << 8 | y | 128u << 24); };
            }
            const std::string what = std::to_string(header) + "-byte header, " + (compression ? "bit fields" : "24 bits");
            Picture p;
            ASSERT_NO_THROW(p = world.loadPicture(write(b.build()))) << what;
            ASSERT_EQ(p.width(), 200) << what;
            ASSERT_EQ(p.height(), 200) << what;
            for (int y = 0; y < 200; ++y)
                for (int x = 0; x < 200; ++x) ASSERT_EQ(p.image().pixel(x, y), 0xff000000u | rgb(x, y, 128)) << what << " at " << x << "," << y;
        }
}

// Inverted CMYK, as printers' programs write it: pure ink is 0.
TEST_F(PictureLoad, CmykAndYcckJpegsShowTheirColours) {
    struct Quadrant {
        std::uint8_t stored[4];
        Rgb shown;
    };
    const Quadrant quadrants[4] = {
        {{255, 0, 0, 255}, rgb(255, 0, 0)},
        {{0, 255, 0, 255}, rgb(0, 255, 0)},
        {{40, 90, 200, 255}, rgb(40, 90, 200)},
        {{255, 255, 255, 128}, rgb(128, 128, 128)},  // half black ink
    };
    Bytes pixels;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 200; ++x) {
            const Quadrant& q = quadrants[(y / 100) * 2 + x / 100];
            pixels.insert(pixels.end(), q.stored, q.stored + 4);
        }
    for (const J_COLOR_SPACE stored : {JCS_CMYK, JCS_YCCK}) {
        const char* what = stored == JCS_CMYK ? "CMYK" : "YCCK";
        Picture p;
        ASSERT_NO_THROW(p = world.loadPicture(write(test::jpegEncode(200, 200, pixels, JCS_CMYK, 4, stored)))) << what;
        ASSERT_EQ(p.width(), 200) << what;
        for (int q = 0; q < 4; ++q) {
            const std::uint32_t got = p.image().pixel(50 + 100 * (q % 2), 50 + 100 * (q / 2));
            for (int shift : {16, 8, 0})
                EXPECT_NEAR(int(got >> shift & 0xff), int(quadrants[q].shown >> shift & 0xff), 3)
                    << what << ", quadrant " << q << ": " << std::hex << got;
        }
    }
}

// Red on the left, blue on the right, coded one component to a scan; then
// the scans of Cb and Cr taken out. libjpeg shows what is left in grey and
// says nothing.
TEST_F(PictureLoad, AColourJpegWithoutItsColourScansIsRefused) {
    Bytes pixels;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 200; ++x) pixels.insert(pixels.end(), {std::uint8_t(x < 100 ? 220 : 20), 30, std::uint8_t(x < 100 ? 20 : 220)});
    const std::vector<jpeg_scan_info> sequential{{1, {0}, 0, 63, 0, 0}, {1, {1}, 0, 63, 0, 0}, {1, {2}, 0, 63, 0, 0}};
    const std::vector<jpeg_scan_info> progressive{{1, {0}, 0, 0, 0, 0},  {1, {1}, 0, 0, 0, 0},  {1, {2}, 0, 0, 0, 0},
                                                  {1, {0}, 1, 63, 0, 0}, {1, {1}, 1, 63, 0, 0}, {1, {2}, 1, 63, 0, 0}};
    for (const auto* script : {&sequential, &progressive}) {
        const char* what = script == &sequential ? "sequential" : "progressive";
        const Bytes whole = test::jpegEncode(200, 200, pixels, JCS_RGB, 3, JCS_YCbCr, *script);
        Picture p;
        ASSERT_NO_THROW(p = world.loadPicture(write(whole))) << what;
        EXPECT_NEAR(int(p.image().pixel(50, 100) >> 16 & 0xff), 220, 8) << what << ": red on the left";
        EXPECT_NEAR(int(p.image().pixel(150, 100) & 0xff), 220, 8) << what << ": blue on the right";
        EXPECT_THROW(world.loadPicture(write(test::withoutScansOf(whole, 1u << 2 | 1u << 3))), WorldError) << what;
        EXPECT_THROW(world.loadPicture(write(test::withoutScansOf(whole, 1u << 3))), WorldError) << what << ", Cr alone missing";
    }
}

// A 200 × 200 screen whose frame is 65535 × 65535, every pixel coded: a
// decoder would draw four billion pixels to show forty thousand.
TEST_F(PictureLoad, AGifFrameFarLargerThanItsScreenIsRefused) {
    EXPECT_THROW(world.loadPicture(write(test::gifFrameBomb())), WorldError);
}

// A frame smaller than its screen: the rest of the screen is the
// background colour that the screen's global table holds; without one no
// colour is given for it.
TEST_F(PictureLoad, AGifFrameSmallerThanItsScreenShowsTheBackgroundColour) {
    test::Gif g;
    g.left = g.top = 50;
    g.width = g.height = 100;  // white
    Bytes withTable = g.build();
    withTable[11] = 0;  // the background: colour 0, black
    Picture p;
    ASSERT_NO_THROW(p = world.loadPicture(write(withTable)));
    ASSERT_EQ(p.width(), 200);
    EXPECT_EQ(p.image().pixel(10, 10), 0xff000000u) << "the background";
    EXPECT_EQ(p.image().pixel(190, 190), 0xff000000u) << "the background";
    EXPECT_EQ(p.image().pixel(100, 100), 0xffffffffu) << "the frame";
    g.globalTable = false;
    g.localTable = true;
    EXPECT_THROW(world.loadPicture(write(g.build())), WorldError) << "no background colour";
}

// Coded first, the rows of the first pass are black: every 8th from the top.
TEST_F(PictureLoad, AnInterlacedGifsRowsFallInPlace) {
    test::Gif g;
    g.interlaced = true;
    g.blackPixels = 25 * 200;
    Picture p;
    ASSERT_NO_THROW(p = world.loadPicture(write(g.build())));
    ASSERT_EQ(p.width(), 200);
    for (int y = 0; y < 200; ++y)
        EXPECT_EQ(p.image().pixel(y, y), y % 8 == 0 ? 0xff000000u : 0xffffffffu) << "row " << y;
}

long long bytesReadSoFar() {
    std::ifstream io("/proc/self/io");
    std::string key;
    long long value = -1;
    while (io >> key >> value)
        if (key == "rchar:") return value;
    return -1;
}

// Big files, sparse on disk: only the header is read when it tells of
// another size than the puzzle's, or the file is larger than a puzzle
// picture can be.
TEST_F(PictureLoad, OnlyTheHeaderIsReadOfAFileThatCannotBeAPuzzle) {
    auto sparse = [&](Bytes start, std::size_t size) {
        const std::string path = write(start);
        EXPECT_EQ(::truncate(path.c_str(), off_t(size)), 0);
        return path;
    };
    test::Bmp big;
    big.width = 4000, big.height = 3400;
    big.value = [](int, int) { return 0u; };
    const Bytes bigBmp = big.build();
    const Bytes puzzle = test::bmpOs2(200, 200);
    const struct {
        const char* what;
        std::string path;
        bool sizeOnly;
    } cases[] = {
        {"a BMP of 4000 × 3400", sparse(test::cut(bigBmp, 100000), bigBmp.size()), true},
        {"a JPEG of 6000 × 4000", sparse(test::cut(test::jpegSkeleton(6000, 4000, 1), 30), 12u << 20), true},
        {"a puzzle-sized BMP larger than any puzzle picture", sparse(puzzle, maxPictureFileBytes + 1), false},
    };
    for (const auto& c : cases) {
        const long long before = bytesReadSoFar();
        if (c.sizeOnly) {
            Picture p;
            ASSERT_NO_THROW(p = world.loadPicture(c.path)) << c.what;
            EXPECT_TRUE(p.image().isNull()) << c.what;
        } else {
            EXPECT_THROW(world.loadPicture(c.path), WorldError) << c.what;
        }
        EXPECT_LE(bytesReadSoFar() - before, 64 * 1024 + 4096) << c.what;  // the header, and /proc/self/io itself
    }
}

// A device that never ends, like some files whose size reads as 0.
TEST(ReadAtMost, StopsAtItsBoundWhateverTheSizeClaims) {
    const int endless = ::open("/dev/zero", O_RDONLY);
    ASSERT_GE(endless, 0);
    std::vector<std::uint8_t> bytes{1, 2};
    readAtMost(endless, 3000001, bytes);
    ::close(endless);
    EXPECT_EQ(bytes.size(), 3000003u);
    EXPECT_EQ(bytes[1], 2);
    QTemporaryDir dir;
    QFile small(dir.filePath("small"));
    ASSERT_TRUE(small.open(QIODevice::WriteOnly));
    small.write(QByteArray(10, 'y'));
    small.close();
    const int fd = ::open(small.fileName().toLocal8Bit().constData(), O_RDONLY);
    bytes.clear();
    readAtMost(fd, 100000, bytes);
    ::close(fd);
    EXPECT_EQ(bytes, std::vector<std::uint8_t>(10, 'y'));
}

}  // namespace
}  // namespace plindor
