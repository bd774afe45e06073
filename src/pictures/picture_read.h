#pragma once
// Reading a picture file: the one way in for every format. The file's
// header is read first; only a picture of the puzzle's size is read whole,
// walked and decoded.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/picture.h"

namespace plindor {

struct PictureRead {
    enum class Outcome {
        Refused,   // no picture, or not whole: nothing to show
        SizeOnly,  // a picture of another size than the puzzle's: its size alone
        Decoded,   // a whole picture of the puzzle's size, in `image`
    };
    Outcome outcome = Outcome::Refused;
    int width = 0, height = 0;
    Image image;
};

PictureRead readPicture(const std::string& path);
// The same for a file's bytes already in memory.
PictureRead decodePicture(std::span<const std::uint8_t> bytes);

// Appends to `into` what `fd` gives, up to `most` bytes, whatever size the
// file claims: a file whose size reads as 0 may never end.
void readAtMost(int fd, std::size_t most, std::vector<std::uint8_t>& into);

}  // namespace plindor
