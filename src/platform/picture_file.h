#pragma once
// The picture files the game opens: BMP, JPEG and GIF. Image decoders make
// the best of a damaged file, filling what is missing with grey; a puzzle
// cut from such a picture could not be what the player chose, so a file is
// first checked to be one of these kinds and whole.

#include <cstdint>
#include <span>

namespace plindor {

enum class PictureFormat { None, Bmp, Jpeg, Gif };

// The file's kind when it is a BMP, JPEG or GIF file that is not cut short;
// None otherwise.
PictureFormat wholePictureFormat(std::span<const std::uint8_t> bytes);

// Files larger than this are no puzzle pictures.
constexpr std::size_t maxPictureFileBytes = 32u << 20;
// Pictures larger than this on either side are not decoded at all.
constexpr int maxPictureSide = 8192;

}  // namespace plindor
