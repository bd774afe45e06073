// BMP: the headers, then every pixel walked once, by the check and by the
// decoder alike, so the two can never disagree about a file.
#include <bit>
#include <cstdlib>

#include "pictures/formats.h"

namespace plindor::pictures {

namespace {

struct Layout {
    long width = 0, height = 0;
    bool topDown = false;
    unsigned bits = 0;
    std::uint32_t compression = 0;
    Bytes palette;          // the colour table, `entry` bytes a colour
    std::size_t entry = 4;
    std::uint32_t masks[4] = {0, 0, 0, 0};  // red, green, blue, alpha: pixels of 16 or 32 bits
    std::uint64_t offset = 0;               // where the pixels start
};

// A mask of one run of bits, within a pixel of `bits` bits.
bool oneRun(std::uint32_t mask, unsigned bits) {
    if (mask == 0 || (bits < 32 && mask >> bits != 0)) return false;
    const std::uint32_t run = mask >> std::countr_zero(mask);
    return (run & (run + 1)) == 0;
}

// The headers of a BMP of `fileSize` bytes whose first bytes are `b`.
std::optional<Layout> layout(Bytes b, std::uint64_t fileSize) {
    if (b.size() < 26) return {};
    Layout l;
    const std::uint32_t header = le32(b, 14);
    l.offset = le32(b, 10);
    std::uint32_t colours = 0;
    if (header == 12) {  // the OS/2 1.x header: 16-bit sizes, 3-byte colours
        l.width = long(le16(b, 18));
        l.height = long(le16(b, 20));
        l.bits = le16(b, 24);
        l.entry = 3;
    } else if (header >= 16 && header <= 124) {  // OS/2 2.x and every Windows header
        if (b.size() < 14 + std::size_t(header)) return {};
        l.width = std::int32_t(le32(b, 18));
        l.height = std::int32_t(le32(b, 22));
        l.bits = le16(b, 28);
        if (header >= 20) l.compression = le32(b, 30);
        if (header >= 36) colours = le32(b, 46);
        if (header == 64 && l.compression >= 3) return {};  // OS/2's Huffman and 24-bit RLE
    } else {
        return {};
    }
    l.topDown = l.height < 0;
    l.height = std::labs(l.height);
    if (l.width <= 0 || l.height == 0) return {};

    // What comes between the headers and the pixels: the colour masks of a
    // plain Windows header, then the colour table.
    std::size_t before = 14 + std::size_t(header);
    switch (l.compression) {
    case 0:  // plain rows
        if (l.bits != 1 && l.bits != 4 && l.bits != 8 && l.bits != 16 && l.bits != 24 && l.bits != 32) return {};
        if (l.bits == 16) l.masks[0] = 0x7c00, l.masks[1] = 0x3e0, l.masks[2] = 0x1f;
        if (l.bits == 32) l.masks[0] = 0xff0000, l.masks[1] = 0xff00, l.masks[2] = 0xff;
        break;
    case 1:  // RLE8
    case 2:  // RLE4
        if (l.bits != (l.compression == 1 ? 8u : 4u) || l.topDown) return {};
        break;
    case 3:  // colour masks: after a 40-byte header, inside the longer ones
        if ((l.bits != 16 && l.bits != 32) || (header != 40 && header < 52)) return {};
        if (header == 40) before += 12;
        if (b.size() < before) return {};
        for (int m = 0; m < 3; ++m) l.masks[m] = le32(b, 54 + 4 * std::size_t(m));
        if (header >= 56) l.masks[3] = le32(b, 66);
        // Each colour one run of the pixel's bits; alpha may have none.
        for (int m = 0; m < 4; ++m)
            if ((l.masks[m] != 0 || m < 3) && !oneRun(l.masks[m], l.bits)) return {};
        break;
    default:  // JPEG or PNG inside, and the rest: no reader for them here
        return {};
    }
    if (l.bits <= 8) {
        const std::uint32_t most = 1u << l.bits;
        if (colours > most) return {};
        const std::size_t bytes = std::size_t(colours ? colours : most) * l.entry;
        if (b.size() < before + bytes) return {};
        l.palette = b.subspan(before, bytes);
        before += bytes;
    }
    if (l.offset < before || l.offset > fileSize) return {};
    return l;
}

// A mask's bits of `pixel`, as 8 bits.
std::uint32_t channel(std::uint32_t pixel, std::uint32_t mask) {
    if (mask == 0) return 0;
    const int shift = std::countr_zero(mask), n = std::popcount(mask);
    const std::uint32_t v = (pixel & mask) >> shift, most = (1u << n) - 1;
    return n >= 8 ? v >> (n - 8) : (v * 255 + most / 2) / most;
}

// Colours as the picture shows them, 0xAARRGGBB.
struct Colours {
    const Layout& l;
    // The palette's colour `index`; nullopt past the palette's end.
    std::optional<std::uint32_t> indexed(unsigned index) const {
        const std::size_t at = std::size_t(index) * l.entry;
        if (at + 3 > l.palette.size()) return {};
        return 0xff000000u | std::uint32_t(l.palette[at + 2]) << 16 | std::uint32_t(l.palette[at + 1]) << 8 | l.palette[at];
    }
    std::uint32_t direct(std::uint32_t pixel) const {
        if (l.bits == 24) return 0xff000000u | pixel;
        const std::uint32_t alpha = l.masks[3] ? channel(pixel, l.masks[3]) : 0xff;
        return alpha << 24 | channel(pixel, l.masks[0]) << 16 | channel(pixel, l.masks[1]) << 8 | channel(pixel, l.masks[2]);
    }
};

// Walks a run-length encoded picture (RLE8, or RLE4 in nibbles), handing
// each pixel's palette index to `put(x, y, index)`, y counted in the file's
// order: whole when every pixel of every row is written before the data or
// the end marker comes. Skipping pixels (an early end of line or of the
// picture, a delta) leaves them as the decoder's memory was, so such a file
// is refused.
template <class Put>
bool walkRle(Bytes data, long width, long height, bool nibbles, Put&& put) {
    long x = 0, y = 0;
    std::size_t at = 0;
    while (y < height) {
        if (at + 2 > data.size()) return false;
        const unsigned count = data[at], code = data[at + 1];
        at += 2;
        if (count > 0) {  // a run of `count` pixels
            if (x + long(count) > width) return false;
            for (unsigned i = 0; i < count; ++i, ++x)
                if (!put(x, y, nibbles ? (i % 2 ? code & 15 : code >> 4) : code)) return false;
            if (x == width && y == height - 1) return true;  // the last pixel: the markers may be left out
            continue;
        }
        switch (code) {
        case 0:  // end of line
            if (x != width) return false;
            x = 0;
            ++y;
            break;
        case 1:  // end of picture
            return x == width && y == height - 1;
        case 2:  // delta: skips pixels
            return false;
        default: {  // `code` pixels as they stand, padded to a 16-bit boundary
            const std::size_t bytes = nibbles ? (code + 1) / 2 : code;
            if (at + ((bytes + 1) & ~std::size_t(1)) > data.size() || x + long(code) > width) return false;
            for (unsigned i = 0; i < code; ++i, ++x) {
                const unsigned byte = data[at + (nibbles ? i / 2 : i)];
                if (!put(x, y, nibbles ? (i % 2 ? byte & 15 : byte >> 4) : byte)) return false;
            }
            at += (bytes + 1) & ~std::size_t(1);
            if (x == width && y == height - 1) return true;
        }
        }
    }
    return true;
}

// Walks every pixel of the BMP, handing its colour to `put(x, y, argb)`
// with y counted from the top; false when any is missing.
template <class Put>
bool walkPixels(Bytes b, const Layout& l, Put&& put) {
    const Colours colours{l};
    const Bytes pixels = b.subspan(std::size_t(l.offset));
    auto row = [&](long y) { return l.topDown ? y : l.height - 1 - y; };
    if (l.compression == 1 || l.compression == 2) {
        return walkRle(pixels, l.width, l.height, l.compression == 2, [&](long x, long y, unsigned index) {
            const auto c = colours.indexed(index);
            if (c) put(x, row(y), *c);
            return c.has_value();
        });
    }
    const std::uint64_t stride = (std::uint64_t(l.width) * l.bits + 31) / 32 * 4;
    if (pixels.size() < stride * std::uint64_t(l.height)) return false;
    for (long y = 0; y < l.height; ++y) {
        const Bytes line = pixels.subspan(std::size_t(stride * std::uint64_t(y)), std::size_t(stride));
        for (long x = 0; x < l.width; ++x) {
            const std::size_t bit = std::size_t(x) * l.bits, at = bit / 8;
            if (l.bits <= 8) {
                const unsigned index = unsigned(line[at] >> (8 - l.bits - bit % 8)) & ((1u << l.bits) - 1);
                const auto c = colours.indexed(index);
                if (!c) return false;  // past the palette: no colour given
                put(x, row(y), *c);
                continue;
            }
            std::uint32_t pixel = 0;
            for (unsigned k = 0; k < l.bits / 8; ++k) pixel |= std::uint32_t(line[at + k]) << (8 * k);
            put(x, row(y), colours.direct(pixel));
        }
    }
    return true;
}

}  // namespace

PictureFile inspectBmp(Bytes b) {
    const auto l = layout(b, b.size());
    if (!l || !walkPixels(b, *l, [](long, long, std::uint32_t) {})) return {};
    return found(PictureFormat::Bmp, l->width, l->height);
}

Image decodeBmp(Bytes b) {
    const auto l = layout(b, b.size());
    if (!l) return {};
    Image image(int(l->width), int(l->height), 0);
    std::uint32_t* bits = image.bits();
    const bool whole = walkPixels(b, *l, [&](long x, long y, std::uint32_t argb) {
        bits[std::size_t(y) * std::size_t(l->width) + std::size_t(x)] = argb;
    });
    return whole ? image : Image();
}

// The headers and the palette lie in the first bytes; plain rows must fit
// in the file's size.
std::optional<PictureFile> probeBmp(Bytes head, std::uint64_t fileSize) {
    const auto l = layout(head, fileSize);
    if (!l) return PictureFile{};
    const std::uint64_t stride = (std::uint64_t(l->width) * l->bits + 31) / 32 * 4;
    if ((l->compression == 0 || l->compression == 3) && stride * std::uint64_t(l->height) > fileSize - l->offset)
        return PictureFile{};
    return found(PictureFormat::Bmp, l->width, l->height);
}

}  // namespace plindor::pictures
