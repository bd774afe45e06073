#include "pictures/picture_read.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstdint>
#include <optional>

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

namespace {

PictureRead sizeOnly(const PictureFile& f) {
    PictureRead read;
    read.outcome = PictureRead::Outcome::SizeOnly;
    read.width = f.width;
    read.height = f.height;
    return read;
}

bool puzzleSized(const PictureFile& f) { return f.width == decodedSide && f.height == decodedSide; }

// What the file's first bytes decide: a refusal, or a size alone, before
// the rest is read; nullopt when the whole file must be looked at.
std::optional<PictureRead> byHeader(std::span<const std::uint8_t> head, std::uint64_t fileSize) {
    const std::optional<PictureFile> f = probePicture(head, fileSize);
    if (!f) return std::nullopt;
    if (f->format == PictureFormat::None) return PictureRead{};
    if (!puzzleSized(*f)) return sizeOnly(*f);
    return std::nullopt;
}

}  // namespace

PictureRead readPicture(const std::string& path) {
    // Not blocking: a named pipe would wait for a writer as it opens.
    const File file{::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK)};
    struct stat about;
    if (file.fd < 0 || ::fstat(file.fd, &about) != 0 || !S_ISREG(about.st_mode)) return {};
    // A size of 0 may be a file whose size is not known before it is read.
    const std::uint64_t size = about.st_size > 0 ? std::uint64_t(about.st_size) : UINT64_MAX;
    std::vector<std::uint8_t> bytes;
    readAtMost(file.fd, headBytes, bytes);
    if (bytes.size() < headBytes) return decodePicture(bytes);  // all there is
    if (auto decided = byHeader(bytes, size)) return *decided;
    if (size != UINT64_MAX && size > maxPictureFileBytes) return {};
    if (size != UINT64_MAX) bytes.reserve(std::size_t(size) + 1);
    readAtMost(file.fd, maxPictureFileBytes + 1 - bytes.size(), bytes);
    if (bytes.size() > maxPictureFileBytes) return {};
    return decodePicture(bytes);
}

PictureRead decodePicture(std::span<const std::uint8_t> bytes) {
    if (auto decided = byHeader(bytes.first(std::min(bytes.size(), headBytes)), bytes.size())) return *decided;
    const PictureFile file = inspectPicture(bytes);
    if (file.format == PictureFormat::None) return {};
    if (!puzzleSized(file)) return sizeOnly(file);
    PictureRead read;
    read.width = file.width;
    read.height = file.height;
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
