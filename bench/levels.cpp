// Reads 16-bit stereo PCM at 44.1 kHz (what SDL's disk driver writes, or a
// WAV file, whose header is skipped) and prints its loudness: the median and
// the loudest of its one-second RMS levels, the loudest 50 ms RMS level and
// the peak, all in dBFS, and the largest jump between two samples in a row
// as a fraction of full scale. Seconds of silence (below -70 dBFS) are left
// out of the median, so that a tune's lead-in and ending do not count.
//   levels FILE
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {
constexpr int rate = 44100;

double dbfs(double rms) { return rms > 0 ? 20 * std::log10(rms) : -200; }

// RMS of both channels over frames [from, to).
double rms(const std::vector<std::int16_t>& pcm, std::size_t from, std::size_t to) {
    double sum = 0;
    for (std::size_t i = 2 * from; i < 2 * to; ++i) sum += double(pcm[i]) * pcm[i];
    return to > from ? std::sqrt(sum / double(2 * (to - from))) / 32768.0 : 0;
}
}  // namespace

int main(int argc, char* argv[]) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FILE\n", argv[0]);
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    std::vector<char> bytes{std::istreambuf_iterator<char>(in), {}};
    std::size_t skip = 0;
    if (bytes.size() > 44 && std::memcmp(bytes.data(), "RIFF", 4) == 0) {
        // Walk to the data chunk.
        std::size_t at = 12;
        while (at + 8 <= bytes.size()) {
            std::uint32_t size;
            std::memcpy(&size, bytes.data() + at + 4, 4);
            if (std::memcmp(bytes.data() + at, "data", 4) == 0) {
                skip = at + 8;
                break;
            }
            at += 8 + size + (size & 1);
        }
    }
    std::vector<std::int16_t> pcm((bytes.size() - skip) / 2);
    std::memcpy(pcm.data(), bytes.data() + skip, pcm.size() * 2);
    const std::size_t frames = pcm.size() / 2;

    std::vector<double> seconds;
    for (std::size_t at = 0; at + rate <= frames; at += rate) {
        const double level = dbfs(rms(pcm, at, at + rate));
        if (level > -70) seconds.push_back(level);
    }
    double loudest50 = -200;
    for (std::size_t at = 0; at + rate / 20 <= frames; at += rate / 100)
        loudest50 = std::max(loudest50, dbfs(rms(pcm, at, at + rate / 20)));
    int peak = 0, jump = 0;
    for (std::size_t i = 0; i < 2 * frames; ++i) {
        peak = std::max(peak, std::abs(int(pcm[i])));
        if (i >= 2) jump = std::max(jump, std::abs(int(pcm[i]) - int(pcm[i - 2])));
    }
    double median = -200, loudest = -200;
    if (!seconds.empty()) {
        std::vector<double> sorted = seconds;
        std::sort(sorted.begin(), sorted.end());
        median = sorted[sorted.size() / 2];
        loudest = sorted.back();
    }
    std::printf("seconds %zu  median %.1f dBFS  loudest-1s %.1f  loudest-50ms %.1f  peak %.1f dBFS  jump %.3f\n",
                seconds.size(), median, loudest, loudest50, dbfs(peak / 32768.0), jump / 32768.0);
    return 0;
}
