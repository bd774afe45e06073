// Synthesises the game's four effect sounds and writes them as RIFF WAVE
// files (8-bit PCM) into the folder given on the command line:
//   61.wav  a short click when a tile slides     mono   11025 Hz   715 bytes
//   62.wav  a bright chime for a Normal deal     mono   11025 Hz  5684 bytes
//   63.wav  a lower tone for Super Hard          mono   11025 Hz  3817 bytes
//   64.wav  a stereo blip for the toggles        stereo 22050 Hz  7924 bytes
// 61, 62 and 64 carry a `fact` chunk; 63 does not, and its file holds two
// bytes more than its RIFF image, which players must ignore.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr double pi = 3.14159265358979323846;

struct Wave {
    int channels;
    int rate;
    std::size_t dataBytes;
    bool fact;
    std::size_t trailing;  // bytes after the RIFF image
};

void put16(std::vector<std::uint8_t>& out, unsigned v) {
    out.push_back(std::uint8_t(v));
    out.push_back(std::uint8_t(v >> 8));
}
void put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    put16(out, v & 0xffff);
    put16(out, v >> 16);
}
void putTag(std::vector<std::uint8_t>& out, const char* tag) { out.insert(out.end(), tag, tag + 4); }

// signal(t, channel) gives the sound at time t seconds; it is scaled so
// that its loudest sample reaches `peak` (of full scale), never clipping.
std::vector<std::uint8_t> render(const Wave& w, double peak, const std::function<double(double, int)>& signal) {
    const std::size_t frames = w.dataBytes / w.channels;
    std::vector<double> samples;
    for (std::size_t i = 0; i < frames; ++i)
        for (int c = 0; c < w.channels; ++c) samples.push_back(signal(double(i) / w.rate, c));
    double loudest = 1e-9;
    for (double v : samples) loudest = std::max(loudest, std::abs(v));
    std::vector<std::uint8_t> data;
    std::mt19937 dither(61);
    std::uniform_real_distribution<double> tpdf(-0.5, 0.5);
    for (double v : samples) {
        const double level = v / loudest * peak * 127.0 + tpdf(dither) + tpdf(dither);
        data.push_back(std::uint8_t(std::clamp(std::lround(128.0 + level), 0L, 255L)));
    }
    data.resize(w.dataBytes, 128);  // an odd stereo byte count ends on silence

    std::vector<std::uint8_t> out;
    const bool extended = w.fact;  // files with a fact chunk use the 18-byte format
    putTag(out, "RIFF");
    put32(out, 0);  // filled below
    putTag(out, "WAVE");
    putTag(out, "fmt ");
    put32(out, extended ? 18 : 16);
    put16(out, 1);  // PCM
    put16(out, unsigned(w.channels));
    put32(out, std::uint32_t(w.rate));
    put32(out, std::uint32_t(w.rate * w.channels));  // bytes per second
    put16(out, unsigned(w.channels));                // block align
    put16(out, 8);                                   // bits per sample
    if (extended) put16(out, 0);
    if (w.fact) {
        putTag(out, "fact");
        put32(out, 4);
        put32(out, std::uint32_t(frames));
    }
    putTag(out, "data");
    put32(out, std::uint32_t(w.dataBytes));
    out.insert(out.end(), data.begin(), data.end());
    if (w.dataBytes % 2) out.push_back(0);  // chunks are padded to even length
    const std::uint32_t riff = std::uint32_t(out.size() - 8);
    for (int i = 0; i < 4; ++i) out[4 + i] = std::uint8_t(riff >> (8 * i));
    out.insert(out.end(), w.trailing, 0);
    return out;
}

// Smooth start and end, so that no sound begins or stops with a click.
double edges(double t, double length, double in = 0.002, double out = 0.012) {
    return std::min({1.0, t / in, std::max(0.0, (length - t) / out)});
}

// A bell-like note: a few inharmonic partials, each dying away.
double bell(double t, double f, double decay) {
    if (t < 0) return 0;
    const double partials[][3] = {{1.0, 1.0, 1.0}, {2.0, 0.45, 1.6}, {3.01, 0.22, 2.4}, {4.16, 0.08, 3.5}};
    double v = 0;
    for (const auto& p : partials)
        if (f * p[0] < 5000) v += p[1] * std::sin(2 * pi * f * p[0] * t) * std::exp(-t * decay * p[2]);
    return v;
}

bool write(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream f(path, std::ios::binary);
    f.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return bool(f);
}

}  // namespace

int main(int argc, char* argv[]) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT-FOLDER\n", argv[0]);
        return 2;
    }
    const std::string dir = argv[1];

    // 61: a dry tap: a low knock with a little filtered noise on its attack.
    const Wave click{1, 11025, 715, true, 0};
    std::mt19937 noise(7);
    std::normal_distribution<double> gauss(0.0, 1.0);
    double lowpassed = 0;
    const double clickLength = 715.0 / 11025;
    auto tap = [&](double t, int) {
        lowpassed += 0.35 * (gauss(noise) - lowpassed);
        const double knock = std::sin(2 * pi * 880 * t) * std::exp(-t * 90) +
                             0.5 * std::sin(2 * pi * 1760 * t) * std::exp(-t * 140);
        return 0.8 * edges(t, clickLength, 0.0005) * (knock + 0.6 * lowpassed * std::exp(-t * 260));
    };

    // 62: a bright rising chime, C6 E6 G6 C7.
    const Wave chime{1, 11025, 5684, true, 0};
    const double chimeLength = 5684.0 / 11025;
    auto deal = [&](double t, int) {
        const double notes[] = {1046.5, 1318.5, 1568.0, 2093.0};
        double v = 0;
        for (int i = 0; i < 4; ++i) v += bell(t - 0.06 * i, notes[i], 6.0 + i);
        return 0.42 * edges(t, chimeLength, 0.001, 0.04) * v;
    };

    // 63: a low two-note fall, A3 then E3, with a reedy timbre.
    const Wave low{1, 11025, 3817, false, 2};
    const double lowLength = 3817.0 / 11025;
    auto reed = [](double t, double f) {
        return std::sin(2 * pi * f * t) + 0.5 * std::sin(2 * pi * 2 * f * t) +
               0.33 * std::sin(2 * pi * 3 * f * t) + 0.2 * std::sin(2 * pi * 5 * f * t);
    };
    // A note from `start` to `end` seconds: quick attack, decay, short release.
    auto note = [](double t, double start, double end) {
        const double local = t - start;
        if (local < 0 || t > end) return 0.0;
        return std::min({1.0, local / 0.004, (end - t) / 0.012}) * std::exp(-local * 7);
    };
    auto hard = [&](double t, int) {
        return edges(t, lowLength, 0.002, 0.03) *
               (note(t, 0, 0.16) * reed(t, 220.0) + note(t, 0.15, lowLength) * reed(t, 164.8));
    };

    // 64: a blip that glides up in pitch while it moves from left to right.
    const Wave blip{2, 22050, 7924, true, 0};
    const double blipLength = 7924.0 / 2 / 22050;
    double phase = 0, lastT = -1;
    auto toggle = [&](double t, int channel) {
        if (t != lastT) {
            const double f = 700 + 900 * (t / blipLength);
            phase += 2 * pi * f / 22050;
            lastT = t;
        }
        const double pan = t / blipLength;  // 0 left … 1 right
        const double gain = channel == 0 ? std::cos(pan * pi / 2) : std::sin(pan * pi / 2);
        const double tone = std::sin(phase) + 0.25 * std::sin(2 * phase);
        return 0.6 * edges(t, blipLength, 0.003, 0.05) * gain * tone;
    };

    // Peaks chosen so that each effect stands some 3 to 7 dB above the music
    // under it (at about -20 dBFS), by its loudest 50 ms: heard, not startling.
    const bool ok = write(dir + "/61.wav", render(click, 0.75, tap)) &&
                    write(dir + "/62.wav", render(chime, 0.55, deal)) &&
                    write(dir + "/63.wav", render(low, 0.4, hard)) &&
                    write(dir + "/64.wav", render(blip, 0.45, toggle));
    return ok ? 0 : 1;
}
