#include "pictures/picture_read.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>

#include "pictures/formats.h"
#include "pictures/picture_file.h"

namespace plindor {

namespace {

// Closes the file however the reading ends.
struct File {
    int fd;
    ~File() {
        if (fd >= 0) ::close(fd);
    }
};

}  // namespace

void readAtMost(int fd, std::size_t most, std::vector<std::uint8_t>& into) {
    const std::size_t start = into.size();
    while (into.size() - start < most) {
        const std::size_t want = std::min<std::size_t>(most - (into.size() - start), std::size_t(1) << 20);
        const std::size_t at = into.size();
        into.resize(at + want);
        const ssize_t n = ::read(fd, into.data() + at, want);
        into.resize(at + std::size_t(std::max<ssize_t>(n, 0)));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
    }
}

PictureRead readPicture(const std::string& path) {
    // Not blocking: a named pipe would wait for a writer as it opens.
    const File file{::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK)};
    struct stat about;
    if (file.fd < 0 || ::fstat(file.fd, &about) != 0 || !S_ISREG(about.st_mode)) return {};
    std::vector<std::uint8_t> bytes;
    readAtMost(file.fd, maxPictureFileBytes + 1, bytes);
    if (bytes.size() > maxPictureFileBytes) return {};
    return decodePicture(bytes);
}

PictureRead decodePicture(std::span<const std::uint8_t> bytes) {
    const PictureFile file = inspectPicture(bytes);
    if (file.format == PictureFormat::None) return {};
    PictureRead read;
    read.width = file.width;
    read.height = file.height;
    if (file.width != decodedSide || file.height != decodedSide) {
        read.outcome = PictureRead::Outcome::SizeOnly;
        return read;
    }
    switch (file.format) {
    case PictureFormat::Bmp: read.image = pictures::decodeBmp(bytes); break;
    case PictureFormat::Jpeg: read.image = pictures::decodeJpeg(bytes, file.width, file.height); break;
    case PictureFormat::Gif: read.image = pictures::decodeGif(bytes); break;
    case PictureFormat::None: break;
    }
    if (read.image.width() != file.width || read.image.height() != file.height) return {};
    read.outcome = PictureRead::Outcome::Decoded;
    return read;
}

}  // namespace plindor
