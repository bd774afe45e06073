#pragma once
// Picture files built byte by byte, whole or damaged in one known way each,
// for the tests of the picture checks and decoders.

#include <algorithm>
#include <cstdint>
#include <vector>

namespace plindor::test {

using Bytes = std::vector<std::uint8_t>;

inline Bytes cut(Bytes b, std::size_t keep) {
    b.resize(keep);
    return b;
}

inline void put16(Bytes& b, unsigned v) {
    b.push_back(std::uint8_t(v));
    b.push_back(std::uint8_t(v >> 8));
}
inline void put32(Bytes& b, std::uint32_t v) {
    put16(b, v & 0xffff);
    put16(b, v >> 16);
}
inline void putBe16(Bytes& b, unsigned v) {
    b.push_back(std::uint8_t(v >> 8));
    b.push_back(std::uint8_t(v));
}

// The BMP file header before an info header of `header` bytes, the pixels
// starting at `offset`.
inline Bytes bmpFileHeader(std::uint32_t offset) {
    Bytes b{'B', 'M'};
    put32(b, 0);  // file size: readers do not rely on it
    put32(b, 0);
    put32(b, offset);
    return b;
}

// A run-length encoded BMP (RLE8, or RLE4 with `bits` 4): row y is `runs`
// runs of colour y % 256 (y % 16 in RLE4) filling the width, each row
// ended, the picture ended. Grey palette of `colours` entries (0: as many
// as the bits can index).
struct Rle8 {
    int width = 200, height = 200, runs = 2;
    unsigned bits = 8;
    std::uint32_t colours = 256;
    bool endOfLines = true, endOfPicture = true;
    bool absolute = false;  // each row's pixels as they stand, not as runs
    int shortRow = -1;  // this row ends one pixel early
    bool delta = false; // a delta that skips a pixel in the first row
    Bytes build() const {
        const std::uint32_t entries = colours ? colours : 1u << bits;
        Bytes b = bmpFileHeader(14 + 40 + entries * 4);
        put32(b, 40);
        put32(b, std::uint32_t(width));
        put32(b, std::uint32_t(height));
        put16(b, 1);
        put16(b, bits);
        put32(b, bits == 8 ? 1 : 2);  // RLE8, RLE4
        put32(b, 0);
        put32(b, 2835);
        put32(b, 2835);
        put32(b, colours);
        put32(b, 0);
        for (std::uint32_t i = 0; i < entries; ++i) {
            const auto g = std::uint8_t(bits == 8 ? i : i * 17);
            b.insert(b.end(), {g, g, g, 0});
        }
        for (int y = 0; y < height; ++y) {
            const auto index = std::uint8_t(bits == 8 ? y % 256 : y % 16 * 17);  // both nibbles in RLE4
            int left = width - (y == shortRow ? 1 : 0);
            if (delta && y == 0) {
                b.insert(b.end(), {0, 2, 1, 0});
                --left;
            }
            if (absolute) {
                b.insert(b.end(), {0, std::uint8_t(left)});
                const std::size_t bytes = bits == 8 ? std::size_t(left) : std::size_t(left + 1) / 2;
                b.insert(b.end(), bytes + (bytes & 1), index);
                left = 0;
            }
            for (int r = 0; r < runs && left > 0; ++r) {
                const int n = r == runs - 1 ? left : std::min(left, width / runs);
                b.push_back(std::uint8_t(n));
                b.push_back(index);
                left -= n;
            }
            if (endOfLines && y < height - 1) b.insert(b.end(), {0, 0});
        }
        if (endOfPicture) b.insert(b.end(), {0, 1});
        return b;
    }
};

// A BMP of plain rows with a Windows info header of `header` bytes (40, or
// 52 and 56 with the colour masks inside it, 108, 124). The value stored
// for pixel (x, y) is `value(x, y)`: a palette index when `bits` ≤ 8 (the
// palette's entry i being red i, green 255 − i, blue 7), else the pixel as
// the file packs it (for 24 bits: 0xRRGGBB). Masks are written when
// `compression` is 3 (bit fields): in the header when it has room, else
// after it. Rows bottom up.
struct Bmp {
    int width = 200, height = 200;
    std::uint32_t header = 40;
    unsigned bits = 24, compression = 0;
    std::uint32_t colours = 0;  // biClrUsed: 0 for as many as the bits index
    std::uint32_t masks[4] = {0xff0000, 0xff00, 0xff, 0};  // red, green, blue, alpha
    std::uint32_t (*value)(int x, int y) = [](int x, int y) { return std::uint32_t(x << 16 | y << 8 | 128); };
    Bytes build() const {
        const std::uint32_t entries = bits <= 8 ? (colours ? colours : 1u << bits) : 0;
        const bool masksAfter = compression == 3 && header == 40;
        const std::uint32_t offset = 14 + header + (masksAfter ? 12 : 0) + entries * 4;
        Bytes b = bmpFileHeader(offset);
        put32(b, header);
        put32(b, std::uint32_t(width));
        put32(b, std::uint32_t(height));
        put16(b, 1);
        put16(b, bits);
        put32(b, compression);
        put32(b, 0);
        put32(b, 2835);
        put32(b, 2835);
        put32(b, colours);
        put32(b, 0);
        const int maskCount = masksAfter ? 3 : header >= 56 ? 4 : header >= 52 ? 3 : 0;
        for (int m = 0; m < maskCount; ++m) put32(b, compression == 3 ? masks[m] : 0);
        while (b.size() < 14 + header) b.push_back(0);  // the rest of a longer header: colour space and so on
        for (std::uint32_t i = 0; i < entries; ++i) b.insert(b.end(), {7, std::uint8_t(255 - i), std::uint8_t(i), 0});
        const std::size_t stride = (std::size_t(width) * bits + 31) / 32 * 4;
        for (int row = 0; row < height; ++row) {
            const int y = height - 1 - row;
            Bytes line(stride, 0);
            for (int x = 0; x < width; ++x) {
                const std::uint32_t v = value(x, y);
                const std::size_t bit = std::size_t(x) * bits;
                if (bits < 8) line[bit / 8] |= std::uint8_t(v << (8 - bits - bit % 8));
                else
                    for (unsigned k = 0; k < bits / 8; ++k) line[bit / 8 + k] = std::uint8_t(v >> (8 * k));
            }
            b.insert(b.end(), line.begin(), line.end());
        }
        return b;
    }
};

// A 24-bit BMP with the old OS/2 header (12 bytes): pixel (x, y) is
// (x, y, 128) in red, green, blue.
inline Bytes bmpOs2(int width, int height) {
    Bytes b = bmpFileHeader(14 + 12);
    put32(b, 12);
    put16(b, unsigned(width));
    put16(b, unsigned(height));
    put16(b, 1);
    put16(b, 24);
    const int stride = (width * 3 + 3) / 4 * 4;
    for (int row = 0; row < height; ++row) {
        const int y = height - 1 - row;  // bottom up
        for (int x = 0; x < width; ++x) b.insert(b.end(), {128, std::uint8_t(y), std::uint8_t(x)});
        for (int pad = width * 3; pad < stride; ++pad) b.push_back(0);
    }
    return b;
}

// A GIF whose one frame lies at (left, top) of its screen and holds
// `pixels` pixels of coded data (all of them when negative), each a literal
// code: the first `blackPixels` colour 0 (black), the rest colour `other`
// (1: white) of a two-colour table, global or the frame's own (or no table
// at all). With `whiteIsTransparent`, colour 1 is the transparent one.
struct Gif {
    int screenWidth = 200, screenHeight = 200;
    int left = 0, top = 0, width = 200, height = 200;
    long pixels = -1, blackPixels = 0;
    unsigned other = 1;
    bool globalTable = true, localTable = false, whiteIsTransparent = false;
    bool interlaced = false;  // rows coded every 8th from 0, every 8th from 4, every 4th from 2, every 2nd from 1
    Bytes build() const {
        Bytes b{'G', 'I', 'F', '8', '9', 'a'};
        put16(b, unsigned(screenWidth));
        put16(b, unsigned(screenHeight));
        const Bytes table{0, 0, 0, 255, 255, 255};  // black, white
        b.insert(b.end(), {std::uint8_t(globalTable ? 0x80 : 0), 0, 0});
        if (globalTable) b.insert(b.end(), table.begin(), table.end());
        if (whiteIsTransparent) b.insert(b.end(), {0x21, 0xf9, 0x04, 0x01, 0, 0, 1, 0});  // graphic control
        b.push_back(0x2c);
        put16(b, unsigned(left));
        put16(b, unsigned(top));
        put16(b, unsigned(width));
        put16(b, unsigned(height));
        b.push_back(std::uint8_t((localTable ? 0x80 : 0) | (interlaced ? 0x40 : 0)));
        if (localTable) b.insert(b.end(), table.begin(), table.end());
        b.push_back(2);  // minimum code size: clear 4, end 5, codes of 3 bits
        // Clear, then two literals, again and again: the table never grows
        // past 3-bit codes.
        Bytes coded;
        std::uint32_t buffer = 0;
        int held = 0;
        auto code = [&](unsigned c) {
            buffer |= c << held;
            held += 3;
            while (held >= 8) {
                coded.push_back(std::uint8_t(buffer));
                buffer >>= 8;
                held -= 8;
            }
        };
        const long count = pixels < 0 ? long(width) * height : pixels;
        for (long i = 0; i < count; ++i) {
            if (i % 2 == 0) code(4);
            code(i < blackPixels ? 0 : other);
        }
        code(5);
        if (held > 0) coded.push_back(std::uint8_t(buffer));
        subBlocks(b, coded);
        b.push_back(0x3b);
        return b;
    }
    static void subBlocks(Bytes& b, const Bytes& coded) {
        for (std::size_t at = 0; at < coded.size(); at += 255) {
            const std::size_t n = std::min<std::size_t>(255, coded.size() - at);
            b.push_back(std::uint8_t(n));
            b.insert(b.end(), coded.begin() + long(at), coded.begin() + long(at + n));
        }
        b.push_back(0);
    }
};

// A GIF of width × height whose coded data holds `pixels` pixels, as Gif
// above with a global table.
inline Bytes gif(int width, int height, long pixels, long blackPixels = 0, bool whiteIsTransparent = false) {
    Gif g;
    g.screenWidth = g.width = width;
    g.screenHeight = g.height = height;
    g.pixels = pixels;
    g.blackPixels = blackPixels;
    g.whiteIsTransparent = whiteIsTransparent;
    return g.build();
}

// A GIF whose screen is 200 × 200 and whose one frame is 65535 × 65535,
// with coded data for every one of its pixels: black, in codes that each
// stand for one pixel more than the last until the table is full, then the
// longest again and again (about 1.6 MB).
inline Bytes gifFrameBomb() {
    Bytes b{'G', 'I', 'F', '8', '9', 'a'};
    put16(b, 200);
    put16(b, 200);
    b.insert(b.end(), {0x80, 0, 0, 0, 0, 0, 255, 255, 255});
    b.push_back(0x2c);
    put16(b, 0);
    put16(b, 0);
    put16(b, 65535);
    put16(b, 65535);
    b.push_back(0);
    b.push_back(2);
    Bytes coded;
    std::uint32_t buffer = 0;
    int held = 0;
    unsigned size = 3, next = 6;
    auto code = [&](unsigned c) {
        buffer |= c << held;
        held += int(size);
        while (held >= 8) {
            coded.push_back(std::uint8_t(buffer));
            buffer >>= 8;
            held -= 8;
        }
    };
    const std::uint64_t wanted = 65535ull * 65535ull;
    std::uint64_t pixels = 1, length = 1;
    code(4);
    code(0);
    while (pixels < wanted) {
        if (next < 4096) {  // the next code: the last string and its first pixel again
            code(next);
            length += 1;
            if (++next == (1u << size) && size < 12) ++size;
        } else {
            code(4095);
        }
        pixels += length;
    }
    code(5);
    if (held > 0) coded.push_back(std::uint8_t(buffer));
    Gif::subBlocks(b, coded);
    b.push_back(0x3b);
    return b;
}

// The skeleton of a JPEG declaring width × height: a frame header of
// `components` components (ids 1, 2, …; progressive unless `sequential`)
// and `scans` scans of one coded byte each, each of the first `scanned`
// components (all when negative). Enough for the walk through its
// segments, not for a decoder.
inline Bytes jpegSkeleton(int width, int height, int scans, int components = 1, int scanned = -1,
                          bool sequential = false) {
    if (scanned < 0) scanned = components;
    Bytes b{0xff, 0xd8};
    b.insert(b.end(), {0xff, std::uint8_t(sequential ? 0xc0 : 0xc2)});
    putBe16(b, unsigned(8 + 3 * components));
    b.push_back(8);
    putBe16(b, unsigned(height));
    putBe16(b, unsigned(width));
    b.push_back(std::uint8_t(components));
    for (int c = 1; c <= components; ++c) b.insert(b.end(), {std::uint8_t(c), 0x11, 0});
    for (int s = 0; s < scans; ++s) {
        b.insert(b.end(), {0xff, 0xda});
        putBe16(b, unsigned(6 + 2 * scanned));
        b.push_back(std::uint8_t(scanned));
        for (int c = 1; c <= scanned; ++c) b.insert(b.end(), {std::uint8_t(c), 0});
        b.insert(b.end(), {0, std::uint8_t(sequential ? 63 : 0), 0});
        b.push_back(0x2a);
    }
    b.insert(b.end(), {0xff, 0xd9});
    return b;
}

}  // namespace plindor::test
