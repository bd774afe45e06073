#include "platform/picture_file.h"

#include <cstdlib>
#include <cstring>

namespace plindor {

namespace {

std::uint32_t le32(std::span<const std::uint8_t> b, std::size_t at) {
    return std::uint32_t(b[at]) | std::uint32_t(b[at + 1]) << 8 | std::uint32_t(b[at + 2]) << 16 |
           std::uint32_t(b[at + 3]) << 24;
}

// An uncompressed BMP holds at least its pixel rows after its header;
// compressed ones are left to the decoder.
bool wholeBmp(std::span<const std::uint8_t> b) {
    if (b.size() < 54) return false;
    const std::uint32_t offset = le32(b, 10), headerSize = le32(b, 14);
    if (headerSize < 40) return b.size() >= offset;  // the old OS/2 header: nothing more to check
    const auto width = std::int32_t(le32(b, 18)), height = std::int32_t(le32(b, 22));
    const unsigned bits = unsigned(b[28]) | unsigned(b[29]) << 8;
    const std::uint32_t compression = le32(b, 30);
    if (width <= 0 || height == 0 || bits == 0) return false;
    if (compression != 0 && compression != 3) return b.size() > offset;  // run-length encoded
    const std::uint64_t stride = (std::uint64_t(width) * bits + 31) / 32 * 4;
    return b.size() >= offset + stride * std::uint64_t(std::llabs(height));
}

// A JPEG file ends its compressed data with an end-of-image marker.
bool wholeJpeg(std::span<const std::uint8_t> b) {
    const std::uint8_t sos[] = {0xff, 0xda}, eoi[] = {0xff, 0xd9};
    const auto* start = static_cast<const std::uint8_t*>(memmem(b.data(), b.size(), sos, 2));
    if (!start) return false;
    const std::size_t from = std::size_t(start - b.data());
    return memmem(b.data() + from, b.size() - from, eoi, 2) != nullptr;
}

// A GIF file ends with its trailer byte, after which nothing but padding.
bool wholeGif(std::span<const std::uint8_t> b) {
    std::size_t end = b.size();
    while (end > 13 && b[end - 1] == 0) --end;
    return end > 13 && b[end - 1] == 0x3b;
}

}  // namespace

PictureFormat wholePictureFormat(std::span<const std::uint8_t> b) {
    if (b.size() >= 2 && b[0] == 'B' && b[1] == 'M') return wholeBmp(b) ? PictureFormat::Bmp : PictureFormat::None;
    if (b.size() >= 3 && b[0] == 0xff && b[1] == 0xd8 && b[2] == 0xff)
        return wholeJpeg(b) ? PictureFormat::Jpeg : PictureFormat::None;
    if (b.size() >= 6 && (std::memcmp(b.data(), "GIF87a", 6) == 0 || std::memcmp(b.data(), "GIF89a", 6) == 0))
        return wholeGif(b) ? PictureFormat::Gif : PictureFormat::None;
    return PictureFormat::None;
}

}  // namespace plindor
