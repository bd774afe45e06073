// Reads 16-bit stereo PCM (a sound server's monitor, recorded raw) and
// counts the breaks in the music: spells of at least a millisecond of
// digital silence (what a sink plays when a stream has nothing ready) with
// music sounding on both sides of it (every 20 ms of the 200 ms before and
// after louder than -50 dBFS: a click in the quiet between two tunes is no
// music on either side), and jumps
// between two samples in a row of more than a quarter of full scale where
// the music around them is far smoother (a piece of music left out).
// Given the presses (where each came in the recording, in bytes, one a
// line, as press_at prints them), a jump within 150 ms after a press is
// counted apart, as at a click: an effect's first wave is such a jump when
// it sounds at once (PulseAudio's monitor shows an effect that the server
// mixed into sound already handed out to it cut into part-way). Prints
// "gaps N lost MS jumps N at-clicks N seconds S music S", the last the
// seconds of it that were louder than -50 dBFS (20 ms at a time): breaks
// count for nothing where no music was heard.
//   gaps FILE [RATE [PRESSES]]         (RATE 48000 unless told)
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <vector>

int main(int argc, char* argv[]) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s FILE [RATE]\n", argv[0]);
        return 2;
    }
    const int rate = argc > 2 ? std::atoi(argv[2]) : 48000;
    std::ifstream f(argv[1], std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    const std::size_t frames = bytes.size() / 4;
    std::vector<int> l(frames), r(frames);
    for (std::size_t i = 0; i < frames; ++i) {
        l[i] = std::int16_t(std::uint8_t(bytes[4 * i]) | std::uint8_t(bytes[4 * i + 1]) << 8);
        r[i] = std::int16_t(std::uint8_t(bytes[4 * i + 2]) | std::uint8_t(bytes[4 * i + 3]) << 8);
    }
    const std::size_t ms = std::size_t(rate) / 1000, slice = 20 * ms, around = 10 * slice;
    std::vector<std::size_t> presses;  // in frames
    if (argc > 3) {
        std::ifstream p(argv[3]);
        for (std::size_t at; p >> at;) presses.push_back(at / 4);
        std::sort(presses.begin(), presses.end());
    }
    auto atClick = [&](std::size_t i) {
        auto after = std::upper_bound(presses.begin(), presses.end(), i);
        return after != presses.begin() && i - *std::prev(after) <= 150 * ms;
    };
    const double loud = 32768 * std::pow(10.0, -50 / 20.0);
    // Whether [from, to) is louder than -50 dBFS.
    auto loudOver = [&](std::size_t from, std::size_t to) {
        double sum = 0;
        for (std::size_t i = from; i < to; ++i) sum += double(l[i]) * l[i] + double(r[i]) * r[i];
        return to > from && std::sqrt(sum / double(2 * (to - from))) > loud;
    };
    // Whether music sounds all through [from, to): each 20 ms of it loud.
    auto music = [&](std::size_t from, std::size_t to) {
        for (std::size_t at = from; at + slice <= to; at += slice)
            if (!loudOver(at, at + slice)) return false;
        return to > from;
    };
    int gaps = 0, jumps = 0, atClicks = 0;
    double lost = 0;
    for (std::size_t i = around; i + around < frames;) {
        if (std::abs(l[i]) > 2 || std::abs(r[i]) > 2) {
            const int jump = std::max(std::abs(l[i] - l[i - 1]), std::abs(r[i] - r[i - 1]));
            if (jump > 8192) {
                int typical = 0;
                for (std::size_t j = i - 10; j < i + 10; ++j)
                    if (j != i) typical = std::max(typical, std::abs(l[j] - l[j - 1]));
                if (jump > 4 * typical) ++(atClick(i) ? atClicks : jumps);
            }
            ++i;
            continue;
        }
        std::size_t end = i;
        while (end < frames && std::abs(l[end]) <= 2 && std::abs(r[end]) <= 2) ++end;
        if (end - i >= ms && end + around < frames && music(i - around, i) && music(end, end + around)) {
            ++gaps;
            lost += double(end - i) * 1000 / rate;
        }
        i = end;
    }
    std::size_t loudSlices = 0;
    for (std::size_t at = 0; at + slice <= frames; at += slice) loudSlices += loudOver(at, at + slice);
    std::printf("gaps %d lost %.1f jumps %d at-clicks %d seconds %.1f music %.1f\n", gaps, lost, jumps, atClicks,
                double(frames) / rate, double(loudSlices * slice) / rate);
    return 0;
}
