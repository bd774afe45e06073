#include "pictures/picture_file.h"

#include <array>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <utility>
#include <vector>

namespace plindor {

namespace {

using Bytes = std::span<const std::uint8_t>;

std::uint32_t le16(Bytes b, std::size_t at) { return std::uint32_t(b[at]) | std::uint32_t(b[at + 1]) << 8; }
std::uint32_t le32(Bytes b, std::size_t at) { return le16(b, at) | le16(b, at + 2) << 16; }
std::uint32_t be16(Bytes b, std::size_t at) { return std::uint32_t(b[at]) << 8 | std::uint32_t(b[at + 1]); }

PictureFile found(PictureFormat format, long width, long height) {
    if (width <= 0 || height <= 0 || width > 0x7fffffff || height > 0x7fffffff) return {};
    return {format, int(width), int(height)};
}

// ---- BMP -----------------------------------------------------------------

// Walks a run-length encoded picture (RLE8, or RLE4 with `nibbles`): whole
// when every pixel of every row is written before the data or the end
// marker comes. Skipping pixels (an early end of line or of the picture, a
// delta) leaves them as the decoder's memory was, so such a file is refused.
bool wholeRle(Bytes data, long width, long height, bool nibbles) {
    long x = 0, y = 0;
    std::size_t at = 0;
    while (y < height) {
        if (at + 2 > data.size()) return false;
        const unsigned count = data[at], code = data[at + 1];
        at += 2;
        if (count > 0) {  // a run of `count` pixels
            x += count;
            if (x > width) return false;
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
            at += (bytes + 1) & ~std::size_t(1);
            if (at > data.size()) return false;
            x += code;
            if (x > width) return false;
            if (x == width && y == height - 1) return true;
        }
        }
    }
    return true;
}

PictureFile inspectBmp(Bytes b) {
    if (b.size() < 26) return {};
    const std::uint32_t offset = le32(b, 10), header = le32(b, 14);
    long width = 0, height = 0;
    unsigned bits = 0;
    std::uint32_t compression = 0, colours = 0;
    std::size_t entry = 4;  // bytes per colour table entry
    if (header == 12) {     // the OS/2 1.x header: 16-bit sizes, 3-byte colours
        width = long(le16(b, 18));
        height = long(le16(b, 20));
        bits = le16(b, 24);
        entry = 3;
    } else if (header >= 16 && header <= 124) {  // OS/2 2.x and every Windows header
        if (b.size() < 14 + std::size_t(header)) return {};
        width = std::int32_t(le32(b, 18));
        height = std::int32_t(le32(b, 22));
        bits = le16(b, 28);
        if (header >= 20) compression = le32(b, 30);
        if (header >= 36) colours = le32(b, 46);
        if (header == 64 && compression >= 3) return {};  // OS/2's Huffman and 24-bit RLE
    } else {
        return {};
    }
    const bool topDown = height < 0;
    height = std::labs(height);
    if (width <= 0 || height == 0) return {};

    // What comes between the headers and the pixels: the colour masks of a
    // plain Windows header, then the colour table.
    std::size_t before = 14 + std::size_t(header);
    switch (compression) {
    case 0:  // plain rows
        if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) return {};
        break;
    case 1:  // RLE8
    case 2:  // RLE4
        if (bits != (compression == 1 ? 8u : 4u) || topDown) return {};
        break;
    case 3:  // colour masks
        if (bits != 16 && bits != 32) return {};
        if (header == 40) before += 12;
        break;
    default:  // JPEG or PNG inside, and the rest: no reader for them here
        return {};
    }
    if (bits <= 8) {
        const std::uint32_t most = 1u << bits;
        if (colours > most) return {};
        before += std::size_t(colours ? colours : most) * entry;
    }
    if (offset < before || offset > b.size()) return {};

    const Bytes pixels = b.subspan(offset);
    if (compression == 1 || compression == 2) {
        if (!wholeRle(pixels, width, height, compression == 2)) return {};
    } else {
        const std::uint64_t stride = (std::uint64_t(width) * bits + 31) / 32 * 4;
        if (pixels.size() < stride * std::uint64_t(height)) return {};
    }
    return found(PictureFormat::Bmp, width, height);
}

// ---- JPEG ----------------------------------------------------------------

// Walks the JPEG's segments from the start of the file to its end marker:
// segments of their stated lengths (so that a thumbnail inside one is not
// taken for the picture), one frame header, and each scan's coded data
// running to the next marker.
PictureFile inspectJpeg(Bytes b) {
    std::size_t at = 2;  // after the start marker
    std::optional<std::pair<long, long>> size;
    int scans = 0;
    while (true) {
        if (at >= b.size() || b[at] != 0xff) return {};
        while (at < b.size() && b[at] == 0xff) ++at;  // fill bytes
        if (at >= b.size()) return {};
        const std::uint8_t marker = b[at++];
        if (marker == 0xd9) break;                                     // end of picture
        if (marker == 0x01 || (marker >= 0xd0 && marker <= 0xd7)) continue;  // no length
        if (marker == 0xd8 || marker == 0x00) return {};
        if (at + 2 > b.size()) return {};
        const std::size_t length = be16(b, at);
        if (length < 2 || at + length > b.size()) return {};
        const Bytes segment = b.subspan(at + 2, length - 2);
        at += length;
        const bool frame = marker >= 0xc0 && marker <= 0xcf && marker != 0xc4 && marker != 0xc8 && marker != 0xcc;
        if (frame) {
            if (size || segment.size() < 6) return {};
            size = std::pair(long(be16(segment, 3)), long(be16(segment, 1)));
        } else if (marker == 0xda) {
            if (!size || ++scans > maxJpegScans) return {};
            // The coded data: any byte but 0xff, stuffed 0xff 0x00, and
            // restart markers, up to the next marker.
            while (true) {
                const void* ff = std::memchr(b.data() + at, 0xff, b.size() - at);
                if (!ff) return {};
                at = std::size_t(static_cast<const std::uint8_t*>(ff) - b.data());
                if (at + 1 >= b.size()) return {};
                const std::uint8_t next = b[at + 1];
                if (next == 0x00 || (next >= 0xd0 && next <= 0xd7)) {
                    at += 2;
                    continue;
                }
                if (next == 0xff) {
                    ++at;
                    continue;
                }
                break;
            }
        }
    }
    if (!size || scans == 0) return {};
    return found(PictureFormat::Jpeg, size->first, size->second);
}

// ---- GIF -----------------------------------------------------------------

// Counts the pixels that an LZW stream decodes to, up to `wanted`: whole
// when it reaches them before its end code or the end of its data.
bool wholeLzw(Bytes data, unsigned minimumCodeSize, std::uint64_t wanted) {
    if (minimumCodeSize < 1 || minimumCodeSize > 11) return false;
    const unsigned clear = 1u << minimumCodeSize, end = clear + 1;
    std::array<std::uint32_t, 4096> length{};  // decoded length of each code
    for (unsigned c = 0; c < clear; ++c) length[c] = 1;
    unsigned codeSize = minimumCodeSize + 1, next = clear + 2;
    int previous = -1;
    std::uint64_t pixels = 0;
    std::uint32_t buffer = 0;
    unsigned held = 0;
    std::size_t at = 0;
    while (pixels < wanted) {
        while (held < codeSize) {
            if (at >= data.size()) return false;
            buffer |= std::uint32_t(data[at++]) << held;
            held += 8;
        }
        const unsigned code = buffer & ((1u << codeSize) - 1);
        buffer >>= codeSize;
        held -= codeSize;
        if (code == clear) {
            codeSize = minimumCodeSize + 1;
            next = clear + 2;
            previous = -1;
            continue;
        }
        if (code == end) return false;
        if (previous < 0) {
            if (code >= clear) return false;
            pixels += 1;
        } else {
            if (code > next || (code == next && next >= 4096)) return false;
            const std::uint32_t shown = code == next ? length[std::size_t(previous)] + 1 : length[code];
            if (next < 4096) {
                length[next] = length[std::size_t(previous)] + 1;
                ++next;
                if (next == (1u << codeSize) && codeSize < 12) ++codeSize;
            }
            pixels += shown;
        }
        previous = int(code);
    }
    return true;
}

// Reads the sub-blocks that start at `at` up to their empty terminator,
// appending their data to `into` when given; false when they run past the end.
bool subBlocks(Bytes b, std::size_t& at, std::vector<std::uint8_t>* into) {
    while (true) {
        if (at >= b.size()) return false;
        const std::size_t n = b[at++];
        if (n == 0) return true;
        if (at + n > b.size()) return false;
        if (into) into->insert(into->end(), b.begin() + long(at), b.begin() + long(at + n));
        at += n;
    }
}

std::size_t colourTable(std::uint8_t flags) { return flags & 0x80 ? 3u << ((flags & 7) + 1) : 0; }

// Walks the GIF's blocks to its trailer; the first picture's coded data
// must hold all of its pixels.
PictureFile inspectGif(Bytes b) {
    if (b.size() < 13) return {};
    long width = long(le16(b, 6)), height = long(le16(b, 8));
    std::size_t at = 13 + colourTable(b[10]);
    bool first = true;
    while (true) {
        if (at >= b.size()) return {};
        const std::uint8_t block = b[at++];
        if (block == 0x3b) break;  // trailer
        if (block == 0x21) {       // extension: its label, then sub-blocks
            if (++at > b.size() || !subBlocks(b, at, nullptr)) return {};
            continue;
        }
        if (block != 0x2c || at + 9 > b.size()) return {};
        const long w = long(le16(b, at + 4)), h = long(le16(b, at + 6));
        const std::uint8_t flags = b[at + 8];
        at += 9 + colourTable(flags);
        if (at >= b.size() || w == 0 || h == 0) return {};
        const unsigned minimumCodeSize = b[at++];
        std::vector<std::uint8_t> coded;
        if (!subBlocks(b, at, first ? &coded : nullptr)) return {};
        if (first) {
            if (!wholeLzw(coded, minimumCodeSize, std::uint64_t(w) * std::uint64_t(h))) return {};
            if (width == 0 || height == 0) width = w, height = h;  // no logical screen: the picture's own
            first = false;
        }
    }
    if (first) return {};  // no picture at all
    return found(PictureFormat::Gif, width, height);
}

}  // namespace

PictureFile inspectPicture(Bytes b) {
    if (b.size() >= 2 && b[0] == 'B' && b[1] == 'M') return inspectBmp(b);
    if (b.size() >= 3 && b[0] == 0xff && b[1] == 0xd8 && b[2] == 0xff) return inspectJpeg(b);
    if (b.size() >= 6 && (std::memcmp(b.data(), "GIF87a", 6) == 0 || std::memcmp(b.data(), "GIF89a", 6) == 0))
        return inspectGif(b);
    return {};
}

}  // namespace plindor
