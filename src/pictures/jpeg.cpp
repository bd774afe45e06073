// JPEG: the segments walked here, the pixels decoded by libjpeg, whose
// warnings tell of data it had to make up.
#include <bit>
#include <csetjmp>
#include <cstdio>
#include <cstring>

#include <jpeglib.h>

#include "pictures/formats.h"

namespace plindor::pictures {

namespace {

bool isFrame(std::uint8_t marker) {
    return marker >= 0xc0 && marker <= 0xcf && marker != 0xc4 && marker != 0xc8 && marker != 0xcc;
}

}  // namespace

// Walks the JPEG's segments from the start of the file to its end marker:
// segments of their stated lengths (so that a thumbnail inside one is not
// taken for the picture), one frame header, and each scan's coded data
// running to the next marker.
PictureFile inspectJpeg(Bytes b) {
    std::size_t at = 2;  // after the start marker
    std::optional<std::pair<long, long>> size;
    int scans = 0;
    // The frame's components, by id, and those that some scan codes: a
    // component no scan codes is left at its middle value (colour
    // components missing show the picture grey), and libjpeg says nothing.
    std::uint32_t components[8] = {}, scanned[8] = {};
    while (true) {
        if (at >= b.size() || b[at] != 0xff) return {};
        while (at < b.size() && b[at] == 0xff) ++at;  // fill bytes
        if (at >= b.size()) return {};
        const std::uint8_t marker = b[at++];
        if (marker == 0xd9) break;                                     // end of picture
        if (marker == 0x01 || (marker >= 0xd0 && marker <= 0xd7)) continue;  // no length
        if (marker == 0xd8 || marker == 0x00) return {};
        if (at + 2 > b.size()) return {};
        const std::size_t length = be16(b, at);
        if (length < 2 || at + length > b.size()) return {};
        const Bytes segment = b.subspan(at + 2, length - 2);
        at += length;
        if (isFrame(marker)) {
            if (size || segment.size() < 6) return {};
            size = std::pair(long(be16(segment, 3)), long(be16(segment, 1)));
            for (std::size_t c = 0; c < segment[5] && 6 + 3 * c < segment.size(); ++c)
                components[segment[6 + 3 * c] / 32] |= 1u << segment[6 + 3 * c] % 32;
        } else if (marker == 0xda) {
            if (!size || ++scans > maxJpegScans) return {};
            for (std::size_t c = 0; !segment.empty() && c < segment[0] && 1 + 2 * c < segment.size(); ++c)
                scanned[segment[1 + 2 * c] / 32] |= 1u << segment[1 + 2 * c] % 32;
            // The coded data: any byte but 0xff, stuffed 0xff 0x00, and
            // restart markers, up to the next marker.
            while (true) {
                const void* ff = std::memchr(b.data() + at, 0xff, b.size() - at);
                if (!ff) return {};
                at = std::size_t(static_cast<const std::uint8_t*>(ff) - b.data());
                if (at + 1 >= b.size()) return {};
                const std::uint8_t next = b[at + 1];
                if (next == 0x00 || (next >= 0xd0 && next <= 0xd7)) {
                    at += 2;
                    continue;
                }
                if (next == 0xff) {
                    ++at;
                    continue;
                }
                break;
            }
        }
    }
    if (!size || scans == 0) return {};
    for (int i = 0; i < 8; ++i)
        if ((components[i] & ~scanned[i]) != 0) return {};
    return found(PictureFormat::Jpeg, size->first, size->second);
}

// The frame header tells the size; what comes before it (tables, comments,
// a camera's notes) is skipped by its stated lengths.
std::optional<PictureFile> probeJpeg(Bytes head, std::uint64_t fileSize) {
    std::size_t at = 2;
    while (true) {
        while (at < head.size() && head[at] == 0xff && at + 1 < head.size() && head[at + 1] == 0xff) ++at;
        if (at + 4 > head.size()) break;
        if (head[at] != 0xff) return PictureFile{};
        const std::uint8_t marker = head[at + 1];
        if (marker == 0xda || marker == 0xd9 || marker == 0xd8 || marker == 0x00) return PictureFile{};  // no frame before
        if (marker == 0x01 || (marker >= 0xd0 && marker <= 0xd7)) {
            at += 2;
            continue;
        }
        const std::size_t length = be16(head, at + 2);
        if (length < 2) return PictureFile{};
        if (isFrame(marker)) {
            if (at + 9 > head.size()) break;
            return found(PictureFormat::Jpeg, long(be16(head, at + 7)), long(be16(head, at + 5)));
        }
        at += 2 + length;
    }
    if (head.size() >= fileSize) return PictureFile{};  // the whole file, and no frame in it
    return std::nullopt;
}

namespace {

// libjpeg reports errors by calling back; the decoder jumps out of it.
struct JpegErrors {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

void jpegFailed(j_common_ptr info) { std::longjmp(reinterpret_cast<JpegErrors*>(info->err)->jump, 1); }

// Warnings (data missing or corrupt, filled in by the decoder) are counted;
// nothing is printed.
void jpegMessage(j_common_ptr info, int level) {
    if (level < 0) ++info->err->num_warnings;
}

// Decodes into `image`, which has the size the frame header gives. False
// when the decoder fails or warns that it made up any of the pixels. (Only
// plain data lives here: the decoder's errors jump back into it.)
bool decodeInto(Bytes bytes, Image& image) {
    jpeg_decompress_struct info;
    JpegErrors errors;
    info.err = jpeg_std_error(&errors.manager);
    errors.manager.error_exit = jpegFailed;
    errors.manager.emit_message = jpegMessage;
    jpeg_create_decompress(&info);
    if (setjmp(errors.jump)) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_mem_src(&info, bytes.data(), static_cast<unsigned long>(bytes.size()));
    jpeg_read_header(&info, TRUE);
    const bool cmyk = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
    // Straight into the picture's rows, four bytes a pixel as 0xAARRGGBB
    // lies in memory.
    info.out_color_space = cmyk ? JCS_CMYK : std::endian::native == std::endian::little ? JCS_EXT_BGRX : JCS_EXT_XRGB;
    jpeg_start_decompress(&info);
    if (int(info.output_width) != image.width() || int(info.output_height) != image.height() ||
        info.output_components != 4) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    while (info.output_scanline < info.output_height) {
        std::uint32_t* out = image.bits() + std::size_t(info.output_scanline) * std::size_t(image.width());
        JSAMPROW rows[] = {reinterpret_cast<JSAMPROW>(out)};
        jpeg_read_scanlines(&info, rows, 1);
        const auto* p = reinterpret_cast<const unsigned char*>(out);
        for (int x = 0; x < image.width(); ++x, p += 4) {
            if (cmyk) {  // inverted CMYK, as Adobe's programs write it
                const std::uint32_t k = p[3];
                out[x] = 0xff000000u | (p[0] * k / 255) << 16 | (p[1] * k / 255) << 8 | (p[2] * k / 255);
            } else {
                out[x] |= 0xff000000u;
            }
        }
    }
    jpeg_finish_decompress(&info);
    const bool whole = errors.manager.num_warnings == 0;
    jpeg_destroy_decompress(&info);
    return whole;
}

}  // namespace

Image decodeJpeg(Bytes b, int width, int height) {
    Image image(width, height, 0);
    if (image.isNull() || !decodeInto(b, image)) return {};
    return image;
}

}  // namespace plindor::pictures
