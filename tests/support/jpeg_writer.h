#pragma once
// JPEGs written with libjpeg for the decoding tests: in the colour spaces
// printers' programs use, and with scans taken out afterwards.

#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include <jpeglib.h>

#include "support/picture_fixtures.h"

namespace plindor::test {

// Encodes width × height pixels of `in`'s components each (row by row), as
// `stored` (JCS_YCbCr, JCS_CMYK, JCS_YCCK…), with `script`'s scans when it
// has any.
inline Bytes jpegEncode(int width, int height, const Bytes& pixels, J_COLOR_SPACE in, int components,
                        J_COLOR_SPACE stored, const std::vector<jpeg_scan_info>& script = {}, int quality = 95) {
    jpeg_compress_struct info;
    jpeg_error_mgr errors;
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &out, &size);
    info.image_width = JDIMENSION(width);
    info.image_height = JDIMENSION(height);
    info.input_components = components;
    info.in_color_space = in;
    jpeg_set_defaults(&info);
    jpeg_set_colorspace(&info, stored);
    jpeg_set_quality(&info, quality, TRUE);
    if (!script.empty()) {
        info.scan_info = script.data();
        info.num_scans = int(script.size());
    }
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(pixels.data() + std::size_t(info.next_scanline) * std::size_t(width * components));
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    Bytes bytes(out, out + size);
    std::free(out);
    return bytes;
}

// The JPEG without the scans that code any of the components numbered
// `dropped` (a mask of ids 1 to 7).
inline Bytes withoutScansOf(const Bytes& jpeg, unsigned dropped) {
    Bytes kept(jpeg.begin(), jpeg.begin() + 2);
    std::size_t at = 2;
    while (at + 4 <= jpeg.size()) {
        const std::uint8_t marker = jpeg[at + 1];
        if (marker == 0xd9) break;
        const std::size_t length = std::size_t(jpeg[at + 2]) << 8 | jpeg[at + 3];
        std::size_t end = at + 2 + length;
        bool drop = false;
        if (marker == 0xda) {
            for (unsigned c = 0; c < jpeg[at + 4]; ++c) drop |= (dropped >> jpeg[at + 5 + 2 * c] & 1) != 0;
            while (end + 1 < jpeg.size() && !(jpeg[end] == 0xff && jpeg[end + 1] != 0 && (jpeg[end + 1] < 0xd0 || jpeg[end + 1] > 0xd7)))
                ++end;
        }
        if (!drop) kept.insert(kept.end(), jpeg.begin() + long(at), jpeg.begin() + long(end));
        at = end;
    }
    kept.insert(kept.end(), {0xff, 0xd9});
    return kept;
}

}  // namespace plindor::test
