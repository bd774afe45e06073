#pragma once
// The picture files the game opens: BMP, JPEG and GIF. Image decoders make
// the best of a damaged file, filling what is missing with grey or leaving
// it as the memory was; a puzzle cut from such a picture could not be what
// the player chose. So a file is first walked through: it must be one of
// these kinds, and whole, every pixel it declares there to be read. The
// walk also tells the picture's size, and bounds the work that decoding it
// can cost.

#include <cstddef>
#include <cstdint>
#include <optional>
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

// What the first bytes of a file of `fileSize` bytes say of its kind and
// size, without walking the rest: format None when they show it is no
// picture, nullopt when they are not enough to tell.
std::optional<PictureFile> probePicture(std::span<const std::uint8_t> head, std::uint64_t fileSize);

// The only size of picture that is decoded: the puzzle's. Others are known
// by their size alone.
constexpr int decodedSide = 200;
// Files larger than this are no puzzle pictures.
constexpr std::size_t maxPictureFileBytes = 32u << 20;
// How much of a file is read before its header has told its size.
constexpr std::size_t headBytes = 64u << 10;
// A progressive JPEG refines its picture in scans; encoders use a dozen or
// so. Each costs a pass over the whole picture, so files with more are
// refused.
constexpr int maxJpegScans = 100;

}  // namespace plindor
