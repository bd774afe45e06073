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

// An 8-bit run-length encoded BMP: row y is `runs` runs of colour y % 256
// filling the width, each row ended, the picture ended. Grey palette.
struct Rle8 {
    int width = 200, height = 200, runs = 2;
    bool endOfLines = true, endOfPicture = true;
    int shortRow = -1;  // this row ends one pixel early
    bool delta = false; // a delta that skips a pixel in the first row
    Bytes build() const {
        Bytes b = bmpFileHeader(14 + 40 + 256 * 4);
        put32(b, 40);
        put32(b, std::uint32_t(width));
        put32(b, std::uint32_t(height));
        put16(b, 1);
        put16(b, 8);
        put32(b, 1);  // RLE8
        put32(b, 0);
        put32(b, 2835);
        put32(b, 2835);
        put32(b, 256);
        put32(b, 0);
        for (int i = 0; i < 256; ++i) b.insert(b.end(), {std::uint8_t(i), std::uint8_t(i), std::uint8_t(i), 0});
        for (int y = 0; y < height; ++y) {
            int left = width - (y == shortRow ? 1 : 0);
            if (delta && y == 0) {
                b.insert(b.end(), {0, 2, 1, 0});
                --left;
            }
            for (int r = 0; r < runs && left > 0; ++r) {
                const int n = r == runs - 1 ? left : std::min(left, width / runs);
                b.push_back(std::uint8_t(n));
                b.push_back(std::uint8_t(y % 256));
                left -= n;
            }
            if (endOfLines && y < height - 1) b.insert(b.end(), {0, 0});
        }
        if (endOfPicture) b.insert(b.end(), {0, 1});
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

// A GIF of width × height whose coded data holds `pixels` pixels, each a
// literal code: the first `blackPixels` colour 0 (black), the rest colour 1
// (white) of a two-colour table; whole when pixels is width × height. With
// `whiteIsTransparent`, colour 1 is the transparent one.
inline Bytes gif(int width, int height, long pixels, long blackPixels = 0, bool whiteIsTransparent = false) {
    Bytes b{'G', 'I', 'F', '8', '9', 'a'};
    put16(b, unsigned(width));
    put16(b, unsigned(height));
    b.insert(b.end(), {0x80, 0, 0});               // a global table of two colours
    b.insert(b.end(), {0, 0, 0, 255, 255, 255});  // black, white
    if (whiteIsTransparent) b.insert(b.end(), {0x21, 0xf9, 0x04, 0x01, 0, 0, 1, 0});  // graphic control
    b.push_back(0x2c);
    put16(b, 0);
    put16(b, 0);
    put16(b, unsigned(width));
    put16(b, unsigned(height));
    b.push_back(0);
    b.push_back(2);  // minimum code size: clear 4, end 5, codes of 3 bits
    // Clear, then two literals, again and again: the table never grows past
    // 3-bit codes.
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
    for (long i = 0; i < pixels; ++i) {
        if (i % 2 == 0) code(4);
        code(i < blackPixels ? 0 : 1);
    }
    code(5);
    if (held > 0) coded.push_back(std::uint8_t(buffer));
    for (std::size_t at = 0; at < coded.size(); at += 255) {
        const std::size_t n = std::min<std::size_t>(255, coded.size() - at);
        b.push_back(std::uint8_t(n));
        b.insert(b.end(), coded.begin() + long(at), coded.begin() + long(at + n));
    }
    b.push_back(0);
    b.push_back(0x3b);
    return b;
}

// The skeleton of a progressive JPEG declaring width × height: a frame
// header and `scans` scans of one coded byte each. Enough for the walk
// through its segments, not for a decoder.
inline Bytes jpegSkeleton(int width, int height, int scans) {
    Bytes b{0xff, 0xd8};
    b.insert(b.end(), {0xff, 0xc2});
    putBe16(b, 11);
    b.push_back(8);
    putBe16(b, unsigned(height));
    putBe16(b, unsigned(width));
    b.insert(b.end(), {1, 1, 0x11, 0});
    for (int s = 0; s < scans; ++s) {
        b.insert(b.end(), {0xff, 0xda});
        putBe16(b, 8);
        b.insert(b.end(), {1, 1, 0, 0, 0, 0});
        b.push_back(0x2a);
    }
    b.insert(b.end(), {0xff, 0xd9});
    return b;
}

}  // namespace plindor::test
