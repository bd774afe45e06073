// GIF: the blocks walked to the trailer, and the first frame's LZW codes
// read by one interpreter for the check and for the decoder alike.
#include <array>
#include <cstring>
#include <vector>

#include "pictures/formats.h"

namespace plindor::pictures {

namespace {

struct Frame {
    long left = 0, top = 0, width = 0, height = 0;
    bool interlaced = false;
    Bytes table;           // its colours, three bytes each
    int transparent = -1;  // the index shown as transparent, if any
    unsigned minimumCodeSize = 0;
    std::vector<std::uint8_t> coded;
};

struct Screen {
    long width = 0, height = 0;
    Bytes table;  // the global colours
    unsigned background = 0;
    Frame first;
};

// Interprets an LZW stream up to `wanted` pixels: whole when it reaches
// them before its end code or the end of its data, every pixel one of the
// table's `colours` or the `transparent` index. (Every pixel is a copy of
// a literal code once read, so the literals are the ones to check.) With
// `out`, the pixels' colour indices are written there (`wanted` of them).
bool lzw(Bytes data, unsigned minimumCodeSize, std::uint64_t wanted, unsigned colours, int transparent,
         std::uint8_t* out) {
    if (minimumCodeSize < 1 || minimumCodeSize > 11) return false;
    const unsigned clear = 1u << minimumCodeSize, end = clear + 1;
    // Each code's string: its length, its last pixel and the code of the
    // rest, and its first pixel.
    std::array<std::uint32_t, 4096> length{};
    std::array<std::uint16_t, 4096> prefix{};
    std::array<std::uint8_t, 4096> suffix{}, first{};
    for (unsigned c = 0; c < clear; ++c) length[c] = 1, suffix[c] = first[c] = std::uint8_t(c);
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
        if (code < clear && code >= colours && int(code) != transparent) return false;
        if (previous < 0) {
            if (code >= clear) return false;
        } else {
            if (code > next || (code == next && next >= 4096)) return false;
            if (next < 4096) {
                const auto p = std::size_t(previous);
                length[next] = length[p] + 1;
                prefix[next] = std::uint16_t(previous);
                first[next] = first[p];
                suffix[next] = code == next ? first[p] : first[code];
                ++next;
                if (next == (1u << codeSize) && codeSize < 12) ++codeSize;
            }
        }
        if (out) {  // the string, from its last pixel back, as far as the picture goes
            unsigned c = code;
            for (std::uint64_t i = pixels + length[code]; i-- > pixels; c = prefix[c])
                if (i < wanted) out[i] = suffix[c];
        }
        pixels += length[code];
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
std::optional<Screen> walk(Bytes b) {
    if (b.size() < 13) return {};
    Screen s;
    s.width = long(le16(b, 6));
    s.height = long(le16(b, 8));
    s.background = b[11];
    std::size_t at = 13 + colourTable(b[10]);
    if (at > b.size()) return {};
    s.table = b.subspan(13, at - 13);
    bool first = true;
    int transparent = -1;  // from the latest graphic control block
    while (true) {
        if (at >= b.size()) return {};
        const std::uint8_t block = b[at++];
        if (block == 0x3b) break;  // trailer
        if (block == 0x21) {       // extension: its label, then sub-blocks
            if (at + 1 < b.size() && b[at] == 0xf9 && b[at + 1] >= 4 && at + 6 <= b.size())
                transparent = b[at + 2] & 1 ? b[at + 5] : -1;
            if (++at > b.size() || !subBlocks(b, at, nullptr)) return {};
            continue;
        }
        if (block != 0x2c || at + 9 > b.size()) return {};
        Frame f;
        f.left = long(le16(b, at));
        f.top = long(le16(b, at + 2));
        f.width = long(le16(b, at + 4));
        f.height = long(le16(b, at + 6));
        const std::uint8_t flags = b[at + 8];
        f.interlaced = flags & 0x40;
        at += 9;
        f.table = b.subspan(at, std::min(colourTable(flags), b.size() - at));
        at += colourTable(flags);
        if (at >= b.size() || f.width == 0 || f.height == 0) return {};
        f.minimumCodeSize = b[at++];
        f.transparent = transparent;
        transparent = -1;
        if (!subBlocks(b, at, first ? &f.coded : nullptr)) return {};
        if (first) {
            if (s.width == 0 || s.height == 0) {  // no logical screen: the picture's own
                s.width = f.width, s.height = f.height;
                f.left = f.top = 0;
            }
            // Only what lies on the screen is shown, so a frame reaching
            // past it is refused before its codes are read: a decoder's work
            // stays within the screen's pixels.
            if (f.left + f.width > s.width || f.top + f.height > s.height) return {};
            // Where the frame does not cover the screen, the screen's
            // background colour shows, which only the global table holds.
            const bool covers = f.left == 0 && f.top == 0 && f.width == s.width && f.height == s.height;
            if (!covers && 3 * std::size_t(s.background) + 2 >= s.table.size()) return {};
            // The frame's own colours, or else the global ones; with
            // neither, the file gives no colour at all.
            if (f.table.empty()) f.table = s.table;
            if (f.table.empty()) return {};
            if (!lzw(f.coded, f.minimumCodeSize, std::uint64_t(f.width) * std::uint64_t(f.height),
                     unsigned(f.table.size() / 3), f.transparent, nullptr))
                return {};
            s.first = std::move(f);
            first = false;
        }
    }
    if (first) return {};  // no picture at all
    return s;
}

}  // namespace

PictureFile inspectGif(Bytes b) {
    const auto s = walk(b);
    if (!s) return {};
    return found(PictureFormat::Gif, s->width, s->height);
}

Image decodeGif(Bytes b) {
    const auto s = walk(b);
    if (!s) return {};
    const Frame& f = s->first;
    std::vector<std::uint8_t> indices(std::size_t(f.width) * std::size_t(f.height));
    if (!lzw(f.coded, f.minimumCodeSize, indices.size(), unsigned(f.table.size() / 3), f.transparent, indices.data()))
        return {};
    const Bytes table = f.table;
    auto colour = [&](unsigned index) -> std::uint32_t {
        if (int(index) == f.transparent || 3 * std::size_t(index) + 2 >= table.size()) return 0;
        const std::size_t at = 3 * std::size_t(index);
        return 0xff000000u | std::uint32_t(table[at]) << 16 | std::uint32_t(table[at + 1]) << 8 | table[at + 2];
    };
    Image image(int(s->width), int(s->height), 0);
    std::uint32_t* bits = image.bits();
    std::fill(bits, bits + std::size_t(s->width) * std::size_t(s->height), colour(s->background));
    // Interlaced rows come every 8th from 0, every 8th from 4, every 4th
    // from 2, every 2nd from 1.
    long row = 0, pass = 0;
    static constexpr long starts[] = {0, 4, 2, 1}, steps[] = {8, 8, 4, 2};
    for (long coded = 0; coded < f.height; ++coded) {
        long y = coded;
        if (f.interlaced) {
            while (row >= f.height) row = starts[++pass];
            y = row;
            row += steps[pass];
        }
        for (long x = 0; x < f.width; ++x) {
            const long sx = f.left + x, sy = f.top + y;
            if (sx < s->width && sy < s->height)
                bits[std::size_t(sy) * std::size_t(s->width) + std::size_t(sx)] =
                    colour(indices[std::size_t(coded) * std::size_t(f.width) + std::size_t(x)]);
        }
    }
    return image;
}

std::optional<PictureFile> probeGif(Bytes head, std::uint64_t) {
    if (head.size() < 13) return PictureFile{};
    const long width = long(le16(head, 6)), height = long(le16(head, 8));
    if (width == 0 || height == 0) return std::nullopt;  // the first frame's size, wherever it is
    return found(PictureFormat::Gif, width, height);
}

}  // namespace plindor::pictures
