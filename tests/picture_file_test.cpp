// The walk through a picture file before any decoder sees it: the kind, the
// size, and whether every pixel the file declares is there.
#include <gtest/gtest.h>

#include <string>

#include "pictures/picture_file.h"
#include "support/picture_fixtures.h"

namespace plindor {
namespace {

using test::Bytes;
using test::cut;

// Checks what inspectPicture makes of picture bytes built in memory, without decoding any of them.
// A test builds one well-formed picture, derives damaged variants by cutting bytes or changing a
// field, and lists them as rows holding a label, the bytes and the expected verdict. expectAll
// then inspects the rows in turn and compares kind and size. Accepted rows sit beside refused ones
// that often differ in a single byte, pixel or scan, so a check that is too strict fails as
// visibly as one that is too lax.
struct Case {
    std::string what;
    Bytes bytes;
    PictureFormat format;  // None: refused
    int width = 0, height = 0;
};

// Uses EXPECT rather than ASSERT, so one failing row does not hide the rows after it; the label is
// what tells them apart in the output.
void expectAll(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        const PictureFile f = inspectPicture(c.bytes);
        EXPECT_EQ(f.format, c.format) << c.what;
        // A refused file has no size to rely on, so the width and height reported with None are
        // left unchecked.
        if (c.format != PictureFormat::None) {
            EXPECT_EQ(f.width, c.width) << c.what;
            EXPECT_EQ(f.height, c.height) << c.what;
        }
    }
}

TEST(PictureFile, RunLengthEncodedBmpsMustWriteEveryPixel) {
    const Bytes whole = test::Rle8{}.build();
    test::Rle8 shortRow, delta, noEndOfPicture, noEnds;
    shortRow.shortRow = 17;
    delta.delta = true;
    noEndOfPicture.endOfPicture = false;
    noEnds.endOfLines = false;  // rows run straight on
    noEnds.endOfPicture = false;
    // The end marker may be missing as long as all pixels are written. Cutting at 14 + 40 + 1024 =
    // 1078 bytes keeps the file header, the info header and 256 palette entries of 4 bytes, but
    // not one byte of pixel data.
    std::vector<Case> cases{
        {"whole", whole, PictureFormat::Bmp, 200, 200},
        {"without its end marker", noEndOfPicture.build(), PictureFormat::Bmp, 200, 200},
        {"pixel data missing", cut(whole, 14 + 40 + 1024), PictureFormat::None},
        {"cut in the middle", cut(whole, whole.size() / 2), PictureFormat::None},
        {"a row ended early", shortRow.build(), PictureFormat::None},
        {"a delta skipping a pixel", delta.build(), PictureFormat::None},
        {"rows without their end-of-line markers", noEnds.build(), PictureFormat::None},
    };
    expectAll(cases);
}

TEST(PictureFile, EveryBmpHeaderIsCheckedForItsRows) {
    const Bytes os2 = test::bmpOs2(200, 200);
    Bytes topDown = os2;  // the same rows in a Windows header with a negative height
    {
        Bytes b = test::bmpFileHeader(14 + 40);
        // The fields must follow in this order to fill the 40 bytes: size, width and height of 4
        // bytes each, planes and bits of 2 each, then six more of 4: 12 + 4 + 24 = 40.
        test::put32(b, 40);
        test::put32(b, 200);
        // Stored as two's complement, 0xffffff38. Read as unsigned it would be a height of over
        // four billion, so the sign has to be honoured and then dropped for the reported 200.
        test::put32(b, std::uint32_t(-200));
        test::put16(b, 1);
        test::put16(b, 24);
        for (int i = 0; i < 6; ++i) test::put32(b, 0);
        // The OS/2 file's rows start at 26, after 14 bytes of file header and 12 of info header.
        // At 24 bits a row is 200 * 3 = 600 bytes, already a multiple of 4, so no padding is
        // involved and cutting 600 bytes below removes exactly one row.
        b.insert(b.end(), os2.begin() + 26, os2.end());
        topDown = b;
    }
    Bytes noPalette = test::Rle8{}.build();
    noPalette[10] = 14 + 40;  // the pixels said to start right after the header
    // The offset is little-endian: 1078 is 0x0436, so clearing the 0x04 leaves 0x0036, which is
    // 54. The palette would then have to overlap the pixels.
    noPalette[11] = 0;
    std::vector<Case> cases{
        {"an OS/2 header", os2, PictureFormat::Bmp, 200, 200},
        {"an OS/2 header, cut short", cut(os2, os2.size() - 1), PictureFormat::None},
        {"an OS/2 header, no rows", cut(os2, 26), PictureFormat::None},
        {"top-down rows", topDown, PictureFormat::Bmp, 200, 200},
        {"top-down rows, cut short", cut(topDown, topDown.size() - 600), PictureFormat::None},
        {"no room for its palette", noPalette, PictureFormat::None},
        {"only the file header", cut(os2, 14), PictureFormat::None},
    };
    expectAll(cases);
}

TEST(PictureFile, JpegsAreWalkedSegmentBySegment) {
    const Bytes plain = test::jpegSkeleton(200, 200, 3);
    // A photo cut short whose first segment holds a whole thumbnail: the
    // thumbnail's markers are not the photo's.
    Bytes withThumbnail{0xff, 0xd8, 0xff, 0xe1};
    const Bytes thumbnail = test::jpegSkeleton(20, 20, 1);
    // A segment's length is big-endian and counts its own two bytes but not the marker, hence the
    // + 2. With a wrong length the walk would land inside the thumbnail instead of after it.
    test::putBe16(withThumbnail, unsigned(thumbnail.size() + 2));
    withThumbnail.insert(withThumbnail.end(), thumbnail.begin(), thumbnail.end());
    // Starts at + 2 because the start marker is already in place. A search for markers that
    // ignored segment lengths would find the thumbnail's end marker and take the photo for whole.
    withThumbnail.insert(withThumbnail.end(), plain.begin() + 2, plain.end() - 6);  // no last scan, no end
    Bytes stuffed = plain;  // coded data with a stuffed 0xff and a restart marker
    // Goes in just before the two-byte end marker. A restart marker has no length field: a walk
    // that expected one after 0xff 0xd3 would read 0x22ff, skip 8959 bytes and miss the end.
    stuffed.insert(stuffed.end() - 2, {0xff, 0x00, 0x11, 0xff, 0xd3, 0x22});
    // The scan limit is tried on both sides: maxJpegScans passes and one more is refused, although
    // such a file is otherwise complete.
    std::vector<Case> cases{
        {"whole", plain, PictureFormat::Jpeg, 200, 200},
        {"stuffed bytes and restart markers", stuffed, PictureFormat::Jpeg, 200, 200},
        {"as wide as a camera's", test::jpegSkeleton(6000, 4000, 1), PictureFormat::Jpeg, 6000, 4000},
        {"without its end marker", cut(plain, plain.size() - 2), PictureFormat::None},
        {"cut inside a segment", cut(plain, 10), PictureFormat::None},
        {"cut short, with a whole thumbnail", withThumbnail, PictureFormat::None},
        {"no frame header", Bytes{0xff, 0xd8, 0xff, 0xd9}, PictureFormat::None},
        {"a height left to a later marker", test::jpegSkeleton(200, 0, 1), PictureFormat::None},
        {"the most scans allowed", test::jpegSkeleton(200, 200, maxJpegScans), PictureFormat::Jpeg, 200, 200},
        {"one scan more", test::jpegSkeleton(200, 200, maxJpegScans + 1), PictureFormat::None},
        {"ten thousand scans", test::jpegSkeleton(4096, 4096, 10000), PictureFormat::None},
    };
    expectAll(cases);
}

TEST(PictureFile, GifsMustCodeEveryPixelOfTheirPicture) {
    const Bytes whole = test::gif(200, 200, 200 * 200);
    Bytes atSemicolon = cut(whole, whole.size() / 2);  // cut where the coded data holds a ';'
    // 0x3b is also the trailer byte, so the file seems to end properly. Only following the block
    // lengths shows that this byte still belongs to coded data.
    atSemicolon.back() = 0x3b;
    Bytes padded = cut(whole, whole.size() / 2);
    // Restores the original length, so a size check alone would pass. A zero is also the length
    // that ends a chain of data blocks, so the picture may seem finished while pixels are missing.
    padded.resize(whole.size(), 0);
    Bytes noScreen = whole;  // no logical screen size: the picture's own
    noScreen[6] = noScreen[7] = noScreen[8] = noScreen[9] = 0;
    // Zeros after the trailer are tolerated, but the trailer itself is required. One pixel short,
    // 39999 of 40000, is enough for a refusal.
    std::vector<Case> cases{
        {"whole", whole, PictureFormat::Gif, 200, 200},
        {"zeros after its end", [&] { Bytes b = whole; b.resize(b.size() + 100, 0); return b; }(), PictureFormat::Gif, 200, 200},
        {"no screen size", noScreen, PictureFormat::Gif, 200, 200},
        {"a banner", test::gif(9000, 120, 9000L * 120), PictureFormat::Gif, 9000, 120},
        {"too little coded data", test::gif(200, 200, 200 * 200 - 1), PictureFormat::None},
        {"one pixel of data", test::gif(200, 200, 1), PictureFormat::None},
        {"cut at a ';'", atSemicolon, PictureFormat::None},
        {"cut and padded with zeros", padded, PictureFormat::None},
        {"no trailer", cut(whole, whole.size() - 1), PictureFormat::None},
    };
    expectAll(cases);
}

// Pixels whose colour the file does not define: an index past the palette
// or the colour table, no table at all, a colour mask that picks no bits
// or bits apart, colour components that no scan codes.
TEST(PictureFile, EveryColourShownIsDefinedByTheFile) {
    // The value parameter is a plain function pointer, so the lambdas passed for it cannot capture
    // anything. A colour count of 0 stands for the full palette, 16 entries at 4 bits.
    auto bmp = [](unsigned bits, std::uint32_t colours, std::uint32_t (*value)(int, int)) {
        test::Bmp b;
        b.bits = bits;
        b.colours = colours;
        b.value = value;
        return b.build();
    };
    auto rowIndex = [](int, int y) { return std::uint32_t(y); };       // 0 to 199
    auto nibble = [](int x, int) { return std::uint32_t(x % 16); };   // 0 to 15
    auto rle = [](unsigned bits, std::uint32_t colours, bool absolute) {
        test::Rle8 r;
        r.bits = bits;
        r.colours = colours;
        r.absolute = absolute;
        return r.build();
    };
    // Compression 3 means the masks say which bits of a pixel hold each colour. The values run up
    // to 199 * 200 + 199 = 39999, so they fit in 16 bits.
    auto masks = [](std::uint32_t red, std::uint32_t green, std::uint32_t blue) {
        test::Bmp b;
        b.bits = 16;
        b.compression = 3;
        b.masks[0] = red, b.masks[1] = green, b.masks[2] = blue;
        b.value = [](int x, int y) { return std::uint32_t(x * 200 + y) & 0xffff; };
        return b.build();
    };
    auto gif = [](bool global, bool local, unsigned other) {
        test::Gif g;
        g.globalTable = global;
        g.localTable = local;
        g.other = other;
        return g.build();
    };
    // Palettes are judged by the indexes used, not by the bit depth: 200 entries just cover index
    // 199, while 100 leave rows 100 to 199 undefined. Among the masks, 0x0660 sets bits 5, 6, 9
    // and 10 with a gap between, and 0x1f0000 starts at bit 16, one past the pixel's last.
    std::vector<Case> cases{
        {"8 bits, a palette of the 200 colours used", bmp(8, 200, rowIndex), PictureFormat::Bmp, 200, 200},
        {"8 bits, a palette of 100 colours, 200 used", bmp(8, 100, rowIndex), PictureFormat::None},
        {"4 bits, all 16 colours", bmp(4, 0, nibble), PictureFormat::Bmp, 200, 200},
        {"4 bits, a palette of 10 colours, 16 used", bmp(4, 10, nibble), PictureFormat::None},
        {"1 bit, a palette of 1 colour, 2 used", bmp(1, 1, [](int x, int) { return std::uint32_t(x % 2); }), PictureFormat::None},
        {"RLE8, a palette of the 200 colours used", rle(8, 200, false), PictureFormat::Bmp, 200, 200},
        {"RLE8, a palette of 100 colours, 200 used", rle(8, 100, false), PictureFormat::None},
        {"RLE8 as it stands, a palette of 100 colours", rle(8, 100, true), PictureFormat::None},
        {"RLE4, all 16 colours", rle(4, 0, false), PictureFormat::Bmp, 200, 200},
        {"RLE4 as it stands, all 16 colours", rle(4, 0, true), PictureFormat::Bmp, 200, 200},
        {"RLE4, a palette of 12 colours, 16 used", rle(4, 12, false), PictureFormat::None},
        {"RLE4 as it stands, a palette of 12 colours", rle(4, 12, true), PictureFormat::None},
        {"bit fields of 5, 6 and 5 bits", masks(0xf800, 0x07e0, 0x001f), PictureFormat::Bmp, 200, 200},
        {"bit fields, no bits for blue", masks(0xf800, 0x07e0, 0), PictureFormat::None},
        {"bit fields, green's bits apart", masks(0xf800, 0x0660, 0x001f), PictureFormat::None},
        {"bit fields, red past the pixel's 16 bits", masks(0x1f0000, 0x07e0, 0x001f), PictureFormat::None},
        {"GIF, a colour table of its frame's own", gif(false, true, 1), PictureFormat::Gif, 200, 200},
        {"GIF, no colour table at all", gif(false, false, 1), PictureFormat::None},
        {"GIF, an index past its two colours", gif(true, false, 2), PictureFormat::None},
        {"GIF, an index past its frame's two colours", gif(false, true, 3), PictureFormat::None},
        {"JPEG, three components, one interleaved scan", test::jpegSkeleton(200, 200, 1, 3, 3, true), PictureFormat::Jpeg, 200, 200},
        {"JPEG, three components, only Y scanned", test::jpegSkeleton(200, 200, 1, 3, 1, true), PictureFormat::None},
        {"progressive JPEG, three components, all scanned", test::jpegSkeleton(200, 200, 4, 3, 3), PictureFormat::Jpeg, 200, 200},
        {"progressive JPEG, three components, only Y scanned", test::jpegSkeleton(200, 200, 4, 3, 1), PictureFormat::None},
    };
    expectAll(cases);
}

// Only what a picture of its screen's size can need is decoded: a frame
// must lie within the screen.
TEST(PictureFile, GifFramesLieWithinTheirScreen) {
    auto frame = [](int left, int top, int width, int height) {
        test::Gif g;
        g.left = left, g.top = top, g.width = width, g.height = height;
        return g.build();
    };
    // The size expected is the screen's, even for a 50 × 50 frame. An edge may touch the screen's
    // but not pass it: 150 + 50 = 200 fits, 151 + 50 = 201 does not. The last row shows that
    // complete data does not excuse an oversized frame.
    std::vector<Case> cases{
        {"the whole screen", frame(0, 0, 200, 200), PictureFormat::Gif, 200, 200},
        {"the lower right corner", frame(150, 150, 50, 50), PictureFormat::Gif, 200, 200},
        {"one pixel past the right edge", frame(1, 0, 200, 200), PictureFormat::None},
        {"one pixel past the bottom", frame(150, 151, 50, 50), PictureFormat::None},
        {"far outside", frame(60000, 60000, 100, 100), PictureFormat::None},
        {"65535 × 65535 with every pixel coded", test::gifFrameBomb(), PictureFormat::None},
    };
    expectAll(cases);
}

// BMP info headers of every size Windows writes.
TEST(PictureFile, BmpInfoHeadersOfEverySize) {
    std::vector<Case> cases;
    // Five sizes with two compressions give ten files. With the 40-byte header the three masks
    // come after it, whereas the longer ones hold them inside, so the place to look for them
    // depends on the size.
    for (std::uint32_t header : {40u, 52u, 56u, 108u, 124u})
        for (unsigned compression : {0u, 3u}) {
            test::Bmp b;
            b.header = header;
            // Bit fields are defined for 16 and 32 bits per pixel only, so 24 goes with the
            // uncompressed files.
            b.bits = compression == 3 ? 32 : 24;
            b.compression = compression;
            cases.push_back({std::to_string(header) + "-byte header" + (compression ? ", bit fields" : ""), b.build(),
                             PictureFormat::Bmp, 200, 200});
        }
    expectAll(cases);
}

TEST(PictureFile, OtherBytesAreNoPicture) {
    // The text begins with BM, a BMP's real signature, and the GIF signature is genuine too, so
    // both must be refused for what fails to follow. The empty row requires that a length of 0 is
    // handled before any byte is read.
    std::vector<Case> cases{
        {"nothing", {}, PictureFormat::None},
        {"text", Bytes{'B', 'M', 'P', '?'}, PictureFormat::None},
        {"a PNG signature", Bytes{0x89, 'P', 'N', 'G', 13, 10, 26, 10}, PictureFormat::None},
        {"a GIF signature alone", Bytes{'G', 'I', 'F', '8', '9', 'a'}, PictureFormat::None},
    };
    expectAll(cases);
}

}  // namespace
}  // namespace plindor
