// Plays tunes and effects through the game's own sound path (command-string
// player, FluidSynth, the SDL devices) and keeps what the devices were given:
// run it with SDL's disk driver, which writes each device's output to a
// file, and with SDL_DISKAUDIODELAY=0 it runs faster than real time.
//   capture OUTPUT-FOLDER TUNE.mid... [EFFECT.wav...]
// Each tune's music lands in OUTPUT-FOLDER/NAME.raw.music, each effect in
// OUTPUT-FOLDER/NAME.raw (16-bit stereo, 44.1 kHz).
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "qt/qt_world.h"
#include "sound/fluid_music.h"
#include "sound/mm_control.h"
#include "sound/sdl_audio.h"

namespace {
void runEvents(int ms, const std::function<bool()>& done) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms && !done()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
    }
}
}  // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s OUTPUT-FOLDER TUNE.mid... [EFFECT.wav...]\n", argv[0]);
        return 2;
    }
    const std::filesystem::path out = argv[1];
    std::vector<std::filesystem::path> tunes, effects;
    for (int i = 2; i < argc; ++i) (std::filesystem::path(argv[i]).extension() == ".wav" ? effects : tunes).push_back(argv[i]);
    for (const auto& tune : tunes) {
        const std::string file = (out / tune.stem()).string() + ".raw";
        setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
        plindor::SdlAudio audio;
        plindor::FluidMusic midi(audio);
        plindor::MMControl player(1, midi, &plindor::QtWorld::post);
        bool done = false;
        midi.ended = [&](int, std::uint64_t token) { player.tuneEnded(token); };
        player.done = [&](int) { done = true; };
        player.setFileName(std::filesystem::absolute(tune).string());
        player.command("open");
        if (!midi.waitUntilReady()) {
            std::fprintf(stderr, "%s: no synthesiser or soundfont\n", tune.c_str());
            return 1;
        }
        player.command("play");
        runEvents(10 * 60 * 1000, [&] { return done; });
        player.command("close");
        runEvents(100, [] { return false; });
        std::printf("%s\n", tune.stem().c_str());
    }
    for (const auto& effect : effects) {
        const std::string file = (out / effect.stem()).string() + ".raw";
        setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
        plindor::SdlAudio audio;
        audio.isOpen();
        std::ifstream in(effect, std::ios::binary);
        const std::vector<std::uint8_t> wave{std::istreambuf_iterator<char>(in), {}};
        audio.play(wave);
        QThread::msleep(1000);  // every effect is over by then
        std::printf("%s\n", effect.stem().c_str());
    }
    return 0;
}
