// The time from an effect's start to its first sound on a sound server's
// monitor while music plays (a tune of rest, so that nothing but the click
// is heard), through the game's own sound path: the devices are open, as
// they are while a tune plays in the game, and the effect is in the sound
// server's cache where it has one.
//   click_over_music MONITOR WAVE [COUNT]
// MONITOR is a raw 16-bit stereo 48 kHz recording of the sink's monitor,
// being written (parec); WAVE the effect. Prints each delay in ms, "none"
// for an effect not heard within 300 ms, then the median.
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <thread>
#include <vector>

#include "sound/fluid_music.h"
#include "sound/sdl_audio.h"

namespace {
long long sizeOf(const char* path) {
    struct stat st {};
    return stat(path, &st) == 0 ? st.st_size : -1;
}

// Milliseconds from byte `from` of the recording to its first sample louder
// than 300 of 32768; negative when there is none.
double onsetAfter(const char* path, long long from) {
    std::ifstream f(path, std::ios::binary);
    f.seekg(from);
    std::vector<char> b((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    for (std::size_t i = 0; i + 1 < b.size(); i += 2) {
        const int v = std::int16_t(std::uint8_t(b[i]) | std::uint8_t(b[i + 1]) << 8);
        if (std::abs(v) > 300) return double(i / 4) / 48.0;
    }
    return -1;
}
}  // namespace

int main(int argc, char* argv[]) {
    using namespace std::chrono_literals;
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s MONITOR WAVE [COUNT]\n", argv[0]);
        return 2;
    }
    const int count = argc > 3 ? std::atoi(argv[3]) : 30;
    std::ifstream w(argv[2], std::ios::binary);
    const std::vector<std::uint8_t> wave((std::istreambuf_iterator<char>(w)), std::istreambuf_iterator<char>());
    // Ten minutes of rest: 96 ticks a quarter, a quarter a second.
    const std::uint32_t ticks = 96 * 600;
    std::vector<std::uint8_t> tune{'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0, 96, 'M', 'T', 'r', 'k', 0, 0, 0, 13,
                                   0, 0xff, 0x51, 3, 0x0f, 0x42, 0x40};
    tune.insert(tune.end(), {std::uint8_t(0x80 | (ticks >> 14)), std::uint8_t(0x80 | ((ticks >> 7) & 0x7f)),
                             std::uint8_t(ticks & 0x7f), 0xff, 0x2f, 0x00});
    plindor::SdlAudio audio;
    audio.useServerEffects({wave});  // as the game does where a sound server serves
    plindor::FluidMusic midi(audio);
    midi.prepare();
    if (!midi.load(1, tune, ticks) || !midi.waitUntilReady()) {
        std::fprintf(stderr, "click_over_music: no music\n");
        return 1;
    }
    midi.play(1, 1);
    std::this_thread::sleep_for(3s);
    std::vector<double> heard;
    for (int i = 0; i < count; ++i) {
        std::this_thread::sleep_for(400ms);
        const long long at = sizeOf(argv[1]);
        audio.play(wave);
        std::this_thread::sleep_for(400ms);
        const double d = onsetAfter(argv[1], at);
        if (d >= 0 && d < 300) {
            heard.push_back(d);
            std::printf("%.1f ", d);
        } else {
            std::printf("none ");
        }
    }
    std::sort(heard.begin(), heard.end());
    std::printf("\nmedian %.1f ms over %zu of %d effects\n", heard.empty() ? -1.0 : heard[heard.size() / 2],
                heard.size(), count);
    midi.unload(1);
    return 0;
}
