// What opening a picture file costs the game, through the world's
// loadPicture as Open calls it: the time (median and slowest of the runs,
// the file in the page cache) and the bytes read (the process's rchar in
// /proc/self/io), for pictures far larger than a puzzle's and for the
// costliest file that a puzzle-sized header lets through.
//   picture_open [FOLDER] [RUNS]
// FOLDER (default: a new temporary folder) receives the generated files.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "pictures/picture_file.h"
#include "support/jpeg_writer.h"
#include "support/picture_fixtures.h"
#include "qt/qt_world.h"

namespace {

using plindor::test::Bytes;
using plindor::test::put16;
using plindor::test::put32;

// A 24-bit BMP of width × height noisy pixels.
Bytes bmp(int width, int height) {
    const std::size_t stride = (std::size_t(width) * 3 + 3) / 4 * 4;
    Bytes b{'B', 'M'};
    put32(b, std::uint32_t(54 + stride * std::size_t(height)));
    put32(b, 0);
    put32(b, 54);
    put32(b, 40);
    put32(b, std::uint32_t(width));
    put32(b, std::uint32_t(height));
    put16(b, 1);
    put16(b, 24);
    for (int i = 0; i < 6; ++i) put32(b, 0);
    std::mt19937 random(1);
    b.resize(b.size() + stride * std::size_t(height));
    for (std::size_t i = 54; i < b.size(); ++i) b[i] = std::uint8_t(random());
    return b;
}

// A JPEG of width × height pixels of noise at `quality`: what a camera's
// photo of fine detail weighs.
Bytes jpeg(int width, int height, int quality) {
    std::mt19937 random(2);
    Bytes pixels(std::size_t(width) * std::size_t(height) * 3);
    for (auto& s : pixels) s = std::uint8_t(random() % 96 + 80);
    return plindor::test::jpegEncode(width, height, pixels, JCS_RGB, 3, JCS_YCbCr, {}, quality);
}

// A GIF whose header says 200 × 200, with one whole frame and then
// comment blocks up to `size` bytes: every byte of it is read and walked.
Bytes paddedGif(std::size_t size) {
    Bytes b{'G', 'I', 'F', '8', '9', 'a'};
    put16(b, 200);
    put16(b, 200);
    b.insert(b.end(), {0x80, 0, 0, 0, 0, 0, 255, 255, 255, 0x2c, 0, 0, 0, 0, 200, 0, 200, 0, 0, 8});
    // 40000 black pixels as literal codes of 9 bits, a clear code before
    // every 254 of them.
    Bytes coded;
    std::uint32_t buffer = 0;
    int held = 0;
    auto code = [&](unsigned c) {
        buffer |= c << held;
        for (held += 9; held >= 8; held -= 8, buffer >>= 8) coded.push_back(std::uint8_t(buffer));
    };
    for (int i = 0; i < 40000; ++i) {
        if (i % 254 == 0) code(256);
        code(0);
    }
    code(257);
    if (held > 0) coded.push_back(std::uint8_t(buffer));
    for (std::size_t at = 0; at < coded.size(); at += 255) {
        const std::size_t n = std::min<std::size_t>(255, coded.size() - at);
        b.push_back(std::uint8_t(n));
        b.insert(b.end(), coded.begin() + long(at), coded.begin() + long(at + n));
    }
    b.push_back(0);
    while (b.size() + 3 + 256 + 2 < size) {
        b.insert(b.end(), {0x21, 0xfe, 255});
        b.insert(b.end(), 255, 'x');
        b.push_back(0);
    }
    b.push_back(0x3b);
    return b;
}

// A 200 × 200 JPEG with comments after its start marker up to `size`
// bytes: every segment is walked, and skipped by libjpeg.
Bytes paddedJpeg(std::size_t size) {
    const Bytes picture = jpeg(200, 200, 90);
    Bytes b(picture.begin(), picture.begin() + 2);
    while (b.size() + 65537 + picture.size() < size) {
        b.insert(b.end(), {0xff, 0xfe, 0xff, 0xff});
        b.insert(b.end(), 65533, 'x');
    }
    b.insert(b.end(), picture.begin() + 2, picture.end());
    return b;
}

std::string save(const std::string& folder, const std::string& name, const Bytes& bytes) {
    const std::string path = folder + "/" + name;
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return path;
}

long long readChars() {
    std::ifstream io("/proc/self/io");
    std::string key;
    long long value = 0;
    while (io >> key >> value)
        if (key == "rchar:") return value;
    return -1;
}

}  // namespace

int main(int argc, char* argv[]) {
    std::string folder = argc > 1 ? argv[1] : "";
    if (folder.empty()) {
        char name[] = "/tmp/picture_open.XXXXXX";
        if (!mkdtemp(name)) return 1;
        folder = name;
    }
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 21;
    const struct {
        const char* what;
        std::string path;
    } files[] = {
        {"BMP 4000 x 3400, 24 bits", save(folder, "big.bmp", bmp(4000, 3400))},
        {"JPEG 6000 x 4000, noise", save(folder, "big.jpg", jpeg(6000, 4000, 86))},
        {"BMP 200 x 200 (a puzzle)", save(folder, "puzzle.bmp", bmp(200, 200))},
        {"GIF 200 x 200 padded to the cap", save(folder, "padded.gif", paddedGif(plindor::maxPictureFileBytes))},
        {"JPEG 200 x 200 padded to the cap", save(folder, "padded.jpg", paddedJpeg(plindor::maxPictureFileBytes))},
        {"GIF frame of 65535 x 65535 on 200 x 200", save(folder, "frames.gif", plindor::test::gifFrameBomb())},
    };
    plindor::QtWorld world(false);
    std::printf("%-34s %12s %10s %10s %12s  %s\n", "file", "bytes", "median ms", "max ms", "bytes read", "outcome");
    for (const auto& f : files) {
        std::vector<double> times;
        long long read = 0;
        std::string outcome;
        for (int r = 0; r < runs; ++r) {
            const long long before = readChars();
            const auto start = std::chrono::steady_clock::now();
            try {
                const plindor::Picture p = world.loadPicture(f.path);
                outcome = p.image().isNull() ? "size only: " + std::to_string(p.width()) + " x " + std::to_string(p.height())
                                             : "decoded";
            } catch (const plindor::WorldError&) {
                outcome = "refused";
            }
            times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
            read = readChars() - before;
        }
        std::sort(times.begin(), times.end());
        std::ifstream in(f.path, std::ios::binary | std::ios::ate);
        std::printf("%-34s %12lld %10.3f %10.3f %12lld  %s\n", f.what, static_cast<long long>(in.tellg()),
                    times[times.size() / 2], times.back(), read, outcome.c_str());
    }
    if (argc <= 1) std::printf("(files in %s)\n", folder.c_str());
}
