/*
 * Picks a picture's format from its opening bytes alone and hands the whole span to that format's
 * full walk or header probe. Both entry points share one signature test, which the JPEG and GIF
 * code relies on: it reads on past the signature without checking it again.
 */
#include "pictures/picture_file.h"

#include <cstring>

#include "pictures/formats.h"

namespace plindor {

namespace {

// Each length test comes before the bytes it guards, since the span may be empty or shorter than a
// signature.
PictureFormat signature(std::span<const std::uint8_t> b) {
    if (b.size() >= 2 && b[0] == 'B' && b[1] == 'M') return PictureFormat::Bmp;
    if (b.size() >= 3 && b[0] == 0xff && b[1] == 0xd8 && b[2] == 0xff) return PictureFormat::Jpeg;
    if (b.size() >= 6 && (std::memcmp(b.data(), "GIF87a", 6) == 0 || std::memcmp(b.data(), "GIF89a", 6) == 0))
        return PictureFormat::Gif;
    return PictureFormat::None;
}

}  // namespace

PictureFile inspectPicture(std::span<const std::uint8_t> b) {
    switch (signature(b)) {
    case PictureFormat::Bmp: return pictures::inspectBmp(b);
    case PictureFormat::Jpeg: return pictures::inspectJpeg(b);
    case PictureFormat::Gif: return pictures::inspectGif(b);
    case PictureFormat::None: break;
    }
    return {};
}

std::optional<PictureFile> probePicture(std::span<const std::uint8_t> head, std::uint64_t fileSize) {
    switch (signature(head)) {
    case PictureFormat::Bmp: return pictures::probeBmp(head, fileSize);
    case PictureFormat::Jpeg: return pictures::probeJpeg(head, fileSize);
    case PictureFormat::Gif: return pictures::probeGif(head, fileSize);
    case PictureFormat::None: break;
    }
    // An unmatched signature is a definite no, not nullopt. Even a head cut to 4 bytes of a GIF
    // ends here, so a longer file needs at least its first 6 bytes passed in.
    return PictureFile{};
}

}  // namespace plindor
