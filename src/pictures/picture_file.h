#pragma once
// The picture files the game opens: BMP, JPEG and GIF. Image decoders make
// the best of a damaged file, filling what is missing with grey or leaving
// it as the memory was; a puzzle cut from such a picture could not be what
// the player chose. So a file is first walked through, without decoding its
// pixels: it must be one of these kinds, and whole, every pixel it declares
// there to be read. The walk also tells the picture's size, and bounds the
// work that decoding it can cost.

#include <cstddef>
#include <cstdint>
#include <span>

namespace plindor {

enum class PictureFormat { None, Bmp, Jpeg, Gif };

struct PictureFile {
    PictureFormat format = PictureFormat::None;
    int width = 0, height = 0;  // in pixels, whatever the rows' order in the file
};

// The file's kind and size when it is a whole BMP, JPEG or GIF file; format
// None otherwise.
PictureFile inspectPicture(std::span<const std::uint8_t> bytes);

// Files larger than this are no puzzle pictures.
constexpr std::size_t maxPictureFileBytes = 32u << 20;
// Pictures with more pixels than this are not decoded: the game uses only
// their size (a puzzle picture is 200 × 200).
constexpr long maxDecodedPixels = 1L << 20;
// A progressive JPEG refines its picture in scans; encoders use a dozen or
// so. Each costs a pass over the whole picture, so files with more are
// refused.
constexpr int maxJpegScans = 100;

}  // namespace plindor
