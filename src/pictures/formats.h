#pragma once
// Inside the picture reader: each format's walk, its decoder and what its
// first bytes tell.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "pictures/picture_file.h"
#include "platform/picture.h"

namespace plindor::pictures {

using Bytes = std::span<const std::uint8_t>;

inline std::uint32_t le16(Bytes b, std::size_t at) { return std::uint32_t(b[at]) | std::uint32_t(b[at + 1]) << 8; }
inline std::uint32_t le32(Bytes b, std::size_t at) { return le16(b, at) | le16(b, at + 2) << 16; }
inline std::uint32_t be16(Bytes b, std::size_t at) { return std::uint32_t(b[at]) << 8 | std::uint32_t(b[at + 1]); }

inline PictureFile found(PictureFormat format, long width, long height) {
    if (width <= 0 || height <= 0 || width > 0x7fffffff || height > 0x7fffffff) return {};
    return {format, int(width), int(height)};
}

// The walks: the file's size when it is whole, format None otherwise.
PictureFile inspectBmp(Bytes b);
PictureFile inspectJpeg(Bytes b);
PictureFile inspectGif(Bytes b);

// The decoders, for files their walk found whole: a null image when the
// decoder finds them damaged after all.
Image decodeBmp(Bytes b);
Image decodeJpeg(Bytes b, int width, int height);
Image decodeGif(Bytes b);

// What the file's first bytes (`head`, of a file of `fileSize` bytes) say
// of its size; nullopt when they do not say, and format None when they
// show it is no such picture.
std::optional<PictureFile> probeBmp(Bytes head, std::uint64_t fileSize);
std::optional<PictureFile> probeJpeg(Bytes head, std::uint64_t fileSize);
std::optional<PictureFile> probeGif(Bytes head, std::uint64_t fileSize);

}  // namespace plindor::pictures
