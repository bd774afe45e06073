// The players on the real MIDI device: FluidSynth with the General MIDI
// soundfont, into the audio device captured by SDL's disk driver.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <signal.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "qt/qt_world.h"
#include "sound/fluid_music.h"
#include "sound/mm_control.h"
#include "sound/sdl_audio.h"
#include "support/headless.h"
#include "support/local_server.h"
#include "support/midi_fixtures.h"
#include "support/soundfont_fixtures.h"

namespace plindor {
namespace {

// Runs window events until `done` or `ms` have passed.
void runEvents(int ms, const std::function<bool()>& done = [] { return false; }) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms && !done()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(2);
    }
}

class MidiOnDisk : public ::testing::Test {
protected:
    void SetUp() override {
        if (FluidMusic::findSoundfonts().empty()) GTEST_SKIP() << "no General MIDI soundfont installed";
        dir = std::filesystem::temp_directory_path() / ("plindor-fluid-" + std::to_string(getpid()));
        std::filesystem::create_directories(dir);
        capture = dir / "out.raw";
        music = dir / "out.raw.music";  // where the disk driver writes the music
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIOFILE", capture.c_str(), 1);
        const auto tune = test::oneNoteTune(4, 250000);  // one second
        std::ofstream(dir / "tune.mid", std::ios::binary)
            .write(reinterpret_cast<const char*>(tune.data()), std::streamsize(tune.size()));
    }
    void TearDown() override {
        unsetenv("SDL_AUDIODRIVER");
        unsetenv("SDL_DISKAUDIOFILE");
        std::filesystem::remove_all(dir);
    }
    // Everything written to the music's device.
    std::vector<std::int16_t> musicSamples() const {
        if (!std::filesystem::exists(music)) return {};
        std::ifstream f(music, std::ios::binary);
        std::vector<std::int16_t> s(std::filesystem::file_size(music) / 2);
        f.read(reinterpret_cast<char*>(s.data()), std::streamsize(s.size() * 2));
        return s;
    }
    // Loud samples written to the music's device (none when it was never opened).
    int loudSamples() const {
        if (!std::filesystem::exists(music)) return 0;
        std::ifstream f(music, std::ios::binary);
        std::vector<std::int16_t> s(std::filesystem::file_size(music) / 2);
        f.read(reinterpret_cast<char*>(s.data()), std::streamsize(s.size() * 2));
        int n = 0;
        for (std::int16_t v : s) n += std::abs(int(v)) > 300;
        return n;
    }
    std::filesystem::path dir, capture, music;
    // When the end of a one-second tune is told at the latest, in ms after
    // "play": the tune starts with the music's next buffer, and its end is
    // told once the buffer holding it has gone out; two buffers, and a
    // little for the window's thread.
    static constexpr int latestDone = 1000 + 2 * SdlAudio::musicBufferFrames * 1000 / SdlAudio::sampleRate + 50;
};

// A player on the real device, wired as the game wires it, counting Done.
struct Rig {
    explicit Rig(std::vector<std::string> soundfonts = FluidMusic::findSoundfonts())
        : midi(audio, std::move(soundfonts)) {
        midi.ended = [this](int, std::uint64_t token) { player.tuneEnded(token); };
        player.done = [this](int) { ++done; };
    }
    SdlAudio audio;
    FluidMusic midi;
    MMControl player{1, midi, &QtWorld::post};
    int done = 0;
};

TEST_F(MidiOnDisk, ATuneSoundsAndItsEndIsReportedOnTime) {
    SdlAudio audio;
    FluidMusic midi(audio);
    MMControl player(1, midi, &QtWorld::post);
    midi.ended = [&](int, std::uint64_t token) { player.tuneEnded(token); };
    qint64 doneAt = -1;
    bool onWindowThread = false;
    QElapsedTimer clock;
    player.done = [&](int) {
        doneAt = clock.elapsed();
        onWindowThread = QThread::currentThread() == QCoreApplication::instance()->thread();
    };

    player.setFileName(dir.string() + "\\tune.mid");
    QElapsedTimer opening;
    opening.start();
    player.command("open");
    EXPECT_LT(opening.elapsed(), 50) << "opening a tune must not hold up the window";
    ASSERT_TRUE(player.isOpen());
    ASSERT_TRUE(midi.waitUntilReady());
    ASSERT_TRUE(audio.isOpen());

    clock.start();
    player.command("play");
    runEvents(3000, [&] { return doneAt >= 0; });
    ASSERT_GE(doneAt, 0) << "Done never came";
    RecordProperty("done_ms", int(doneAt));
    EXPECT_TRUE(onWindowThread);
    EXPECT_GE(doneAt, 950) << "the tune lasts a second";
    EXPECT_LE(doneAt, latestDone) << "Done soon after the end";
    EXPECT_GT(loudSamples(), 1000) << "the note was heard";

    // Played again from its start, it ends again.
    doneAt = -1;
    clock.restart();
    player.command("stop");
    player.command("next");
    player.command("play");
    runEvents(3000, [&] { return doneAt >= 0; });
    EXPECT_GE(doneAt, 950);
    EXPECT_LE(doneAt, latestDone);
}

// A game started while there is no sound device (a sound server not yet up,
// a headset not yet there): the tune still plays on in silence and ends when
// it would have, so that the next one follows.
TEST_F(MidiOnDisk, WithNoDeviceAtTheStartATuneStillEnds) {
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    Rig rig;
    rig.player.setFileName(dir.string() + "\\tune.mid");
    rig.player.command("open");
    ASSERT_TRUE(rig.midi.waitUntilReady());
    EXPECT_FALSE(rig.audio.isOpen());
    QElapsedTimer clock;
    clock.start();
    rig.player.command("play");
    runEvents(6000, [&] { return rig.done > 0; });
    EXPECT_EQ(rig.done, 1) << "the tune's end was told";
    EXPECT_GE(clock.elapsed(), 950) << "no sooner than the tune lasts";
}

// Tunes with nothing to sound. A second of rest plays in silence and tells
// its end once, when it is over; a tune that ends as it begins is no tune to
// rotate through: it does not open, and nothing follows.
TEST_F(MidiOnDisk, ATuneWithoutNotesPlaysSilentlyForAsLongAsItLasts) {
    struct Case {
        const char* name;
        test::Bytes delta;  // ticks (96 a quarter, four quarters a second) before its end
        bool opens;
    };
    for (const Case& c : {Case{"a second of rest", {0x83, 0x00}, true}, Case{"no time at all", {0x00}, false}}) {
        test::Bytes track{0x00, 0xff, 0x51, 0x03, 0x03, 0xd0, 0x90};  // 250,000 µs a quarter
        track.insert(track.end(), c.delta.begin(), c.delta.end());
        track.insert(track.end(), {0xff, 0x2f, 0x00});
        const auto tune = test::join({test::header(0, 1, 96), test::chunk("MTrk", track)});
        std::ofstream(dir / "rest.mid", std::ios::binary)
            .write(reinterpret_cast<const char*>(tune.data()), std::streamsize(tune.size()));
        std::filesystem::remove(music);
        Rig r;
        r.player.setFileName(dir.string() + "\\rest.mid");
        r.player.command("open");
        ASSERT_EQ(r.player.isOpen(), c.opens) << c.name;
        if (c.opens) {
            ASSERT_TRUE(r.midi.waitUntilReady()) << c.name;
        }
        QElapsedTimer clock;
        clock.start();
        r.player.command("play");
        runEvents(c.opens ? 3000 : 1500, [&] { return r.done > 0; });
        const qint64 doneAt = clock.elapsed();
        if (c.opens) {
            EXPECT_EQ(r.done, 1) << c.name;
            EXPECT_GE(doneAt, 950) << c.name;
            EXPECT_LE(doneAt, latestDone) << c.name;
            runEvents(500);
        }
        EXPECT_EQ(r.done, c.opens ? 1 : 0) << c.name << ": the end is told once, and only for a tune that plays";
        EXPECT_EQ(loudSamples(), 0) << c.name;
    }
}

TEST_F(MidiOnDisk, AStoppedTuneNeverReportsAnEnd) {
    Rig r;
    r.player.setFileName(dir.string() + "\\tune.mid");
    r.player.command("open");
    ASSERT_TRUE(r.midi.waitUntilReady());
    r.player.command("play");
    runEvents(500);
    r.player.command("stop");
    runEvents(1500);
    r.player.command("play");  // on from where it stopped...
    r.player.command("close"); // ...and closed at once
    runEvents(1500);
    EXPECT_EQ(r.done, 0);
}

// A held organ note, loud and low: stopped or closed in the middle of it,
// the music dies away over some milliseconds instead of dropping to silence
// from wherever its wave was, which a speaker clicks on. With each General
// MIDI soundfont Debian has.
TEST_F(MidiOnDisk, StoppingOrClosingATuneFadesItOut) {
    const auto organ = test::oneNoteTune(8, 500000, 19, 48, 127);  // four seconds of church organ
    std::ofstream(dir / "organ.mid", std::ios::binary)
        .write(reinterpret_cast<const char*>(organ.data()), std::streamsize(organ.size()));
    int tried = 0;
    for (const char* soundfont : {"/usr/share/sounds/sf2/TimGM6mb.sf2", "/usr/share/sounds/sf2/FluidR3_GM.sf2"}) {
        if (!std::filesystem::exists(soundfont)) continue;
        ++tried;
        for (const char* command : {"stop", "close"}) {
            const std::string what = std::string(soundfont) + ", " + command;
            std::filesystem::remove(music);
            {
                Rig r({soundfont});
                r.player.setFileName(dir.string() + "\\organ.mid");
                r.player.command("open");
                ASSERT_TRUE(r.midi.waitUntilReady()) << what;
                r.player.command("play");
                runEvents(1000);
                r.player.command(command);
                runEvents(400);
                EXPECT_EQ(r.done, 0) << what;
            }
            // Left channel, from where the music falls silent for good.
            const auto samples = musicSamples();
            std::vector<int> left;
            for (std::size_t i = 0; i < samples.size(); i += 2) left.push_back(samples[i]);
            std::size_t end = left.size();
            while (end > 0 && left[end - 1] == 0) --end;
            ASSERT_GT(end, 44100u / 2) << what << ": the organ was heard";
            auto peak = [&](std::size_t from, std::size_t to) {
                int p = 0;
                for (std::size_t i = from; i < to; ++i) p = std::max(p, std::abs(left[i]));
                return p;
            };
            const int playing = peak(end - 4410, end - 1323);  // from 100 to 30 ms before
            const int last = peak(end - 44, end);              // the last millisecond
            int jump = 0;
            for (std::size_t i = end - 132; i < std::min(left.size(), end + 10); ++i)  // the last 3 ms
                jump = std::max(jump, std::abs(left[i] - left[i - 1]));
            EXPECT_GT(playing, 2000) << what;
            EXPECT_LT(last, playing / 8) << what << ": the last millisecond is still loud";
            EXPECT_LT(jump, 32768 / 50) << what << ": a jump of " << jump / 32768.0 << " of full scale";
        }
    }
    if (tried == 0) GTEST_SKIP() << "neither TimGM6mb nor FluidR3_GM is installed";
}

// SDL_SOUNDFONTS, SDL_mixer's list of soundfonts, names those to try first,
// in its order, those that are there; the system's own come after them.
TEST(Soundfonts, SdlSoundfontsComeFirstInTheirOrderThenTheSystemsOwn) {
    unsetenv("SDL_SOUNDFONTS");
    const std::vector<std::string> system = FluidMusic::findSoundfonts();
    const auto dir = std::filesystem::temp_directory_path() / ("plindor-sf-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    const std::string mine = (dir / "mine.sf2").string(), other = (dir / "other.sf2").string();
    std::ofstream(mine) << "RIFF";
    std::ofstream(other) << "RIFF";
    const std::string missing = (dir / "missing.sf2").string();
    const auto then = [&system](std::vector<std::string> first) {
        for (const std::string& s : system)
            if (std::find(first.begin(), first.end(), s) == first.end()) first.push_back(s);
        return first;
    };
    struct Case {
        std::string list;
        std::vector<std::string> expected;
    };
    for (const Case& c : {Case{mine, then({mine})}, Case{missing + ":" + other + ":" + mine, then({other, mine})},
                          Case{":" + mine + ":" + mine, then({mine})}, Case{missing, system}, Case{"", system},
                          Case{dir.string(), system}}) {
        setenv("SDL_SOUNDFONTS", c.list.c_str(), 1);
        EXPECT_EQ(FluidMusic::findSoundfonts(), c.expected) << "SDL_SOUNDFONTS=" << c.list;
    }
    unsetenv("SDL_SOUNDFONTS");
    std::filesystem::remove_all(dir);
}

// A soundfont that is there but does not load (cut short, or no soundfont
// at all) gives way to the next: the tune sounds.
TEST_F(MidiOnDisk, ASoundfontThatDoesNotLoadGivesWayToTheNext) {
    const std::string good = FluidMusic::findSoundfonts().front();
    std::ifstream in(good, std::ios::binary);
    std::vector<char> head(4096);
    in.read(head.data(), std::streamsize(head.size()));
    const auto cut = dir / "cut.sf2", text = dir / "text.sf2";
    std::ofstream(cut, std::ios::binary).write(head.data(), in.gcount());
    std::ofstream(text) << "RIFF, but not really";
    for (const auto& bad : {cut, text}) {
        std::filesystem::remove(music);
        {
            Rig r({bad.string(), good});
            r.player.setFileName(dir.string() + "\\tune.mid");
            r.player.command("open");
            ASSERT_TRUE(r.midi.waitUntilReady()) << bad;
            r.player.command("play");
            runEvents(3000, [&] { return r.done > 0; });
            EXPECT_EQ(r.done, 1) << bad;
        }
        EXPECT_GT(loudSamples(), 1000) << bad << ": the note was heard";
    }
}

// A soundfont that takes minutes to load: the player is let go at once all
// the same, and nothing of the load is waited for.
TEST_F(MidiOnDisk, NothingWaitsForASoundfontStillLoading) {
    const auto slow = dir / "slow.sf2";
    test::writeSlowSoundfont(slow);
    QElapsedTimer clock;
    {
        Rig r({slow.string()});
        r.player.setFileName(dir.string() + "\\tune.mid");
        r.player.command("open");
        r.midi.prepare();
        r.player.command("play");
        runEvents(500);
        EXPECT_EQ(r.done, 0);
        clock.start();
    }
    EXPECT_LT(clock.elapsed(), 1000) << "the player waited for the soundfont";
    std::filesystem::remove(slow);  // the load, left behind, reads on from what it has open
}

// A tune asked for while its soundfont still loads: the music's device
// stays shut until there is music to render. Opened at once, its first
// buffers went out silent, and the tune started a buffer or more late.
TEST_F(MidiOnDisk, TheMusicDeviceWaitsForTheSoundfont) {
    const auto slow = dir / "slow.sf2";
    test::writeSlowSoundfont(slow);
    {
        Rig r({slow.string()});
        r.player.setFileName(dir.string() + "\\tune.mid");
        r.player.command("open");
        r.player.command("play");
        r.midi.prepare();  // as the game does once its window is drawn
        runEvents(600);
        EXPECT_TRUE(musicSamples().empty()) << "the music's device sent " << musicSamples().size() / 2
                                            << " frames with no soundfont to render them";
    }
    std::filesystem::remove(slow);
}

// A tune that ends by itself rings out: its last note's release and the
// reverberation after it are heard in full, though the player is closed at
// its end (as the background rotation does) or put back to its start (as
// the victory tune's repeat does). Stopping it is what fades it.
TEST_F(MidiOnDisk, ATuneThatEndsByItselfIsNotFaded) {
    const auto strings = test::oneNoteTune(4, 250000, 48, 60, 120);  // a second of strings, released at the end
    std::ofstream(dir / "strings.mid", std::ios::binary)
        .write(reinterpret_cast<const char*>(strings.data()), std::streamsize(strings.size()));
    for (const char* atEnd : {"close", "next"}) {
        std::filesystem::remove(music);
        {
            Rig r;
            r.player.done = [&](int) {
                ++r.done;
                r.player.command(atEnd);
            };
            r.player.setFileName(dir.string() + "\\strings.mid");
            r.player.command("open");
            ASSERT_TRUE(r.midi.waitUntilReady());
            r.player.command("play");
            runEvents(3000, [&] { return r.done > 0; });
            ASSERT_EQ(r.done, 1) << atEnd;
            runEvents(1000);
        }
        const auto samples = musicSamples();
        std::vector<int> left;
        for (std::size_t i = 0; i < samples.size(); i += 2) left.push_back(samples[i]);
        std::size_t onset = 0;
        while (onset < left.size() && std::abs(left[onset]) < 300) ++onset;
        ASSERT_LT(onset, left.size()) << atEnd << ": the note was heard";
        auto peak = [&](double fromS, double toS) {
            int p = 0;
            for (std::size_t i = onset + std::size_t(fromS * 44100); i < std::min(left.size(), onset + std::size_t(toS * 44100)); ++i)
                p = std::max(p, std::abs(left[i]));
            return p;
        };
        const int held = peak(0.5, 0.95);
        const int ringing = peak(1.1, 1.3);  // from 100 ms after the release
        RecordProperty(std::string("held_") + atEnd, held);
        RecordProperty(std::string("ringing_") + atEnd, ringing);
        EXPECT_GT(held, 2000) << atEnd;
        EXPECT_GT(ringing, held / 50) << atEnd << ": the release was cut (" << ringing << " against " << held << ")";
    }
}

TEST_F(MidiOnDisk, WithoutASoundfontNothingOpensAndNothingIsReported) {
    const std::filesystem::path notASoundfont = dir / "broken.sf2";
    std::ofstream(notASoundfont) << "RIFF, but not really";
    for (const std::string& soundfont : {std::string(), notASoundfont.string()}) {
        Rig r({soundfont});
        r.player.setFileName(dir.string() + "\\tune.mid");
        r.player.command("open");
        if (soundfont.empty()) {
            EXPECT_FALSE(r.player.isOpen()) << "no MIDI device without a soundfont";
        }
        EXPECT_FALSE(r.midi.waitUntilReady());
        r.player.command("play");
        runEvents(1500);
        EXPECT_EQ(r.done, 0) << soundfont;
        EXPECT_EQ(loudSamples(), 0) << soundfont;
    }
}

// The effects through a sound server of the test's own, PulseAudio's (from
// its sample cache) or PipeWire's (from streams of the game's own), with a
// null sink, its monitor recorded.
class ServerEffects : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override {
        dir = std::filesystem::temp_directory_path() / ("plindor-effects-" + std::to_string(getpid()));
        std::filesystem::create_directories(dir / "runtime");
        environment.set("XDG_RUNTIME_DIR", (dir / "runtime").string());  // the server's, and no one else's
        environment.set("HOME", dir.string());
        environment.set("SDL_AUDIODRIVER", GetParam());
        server = std::make_unique<test::LocalServer>(GetParam());
        if (!server->start())
            GTEST_SKIP() << "no " << GetParam()
                         << " server could be started (pulseaudio or pipewire, wireplumber, pipewire-pulse and "
                            "dbus-daemon; parec, pulseaudio-utils)";
    }
    void TearDown() override {
        server.reset();
        environment.restore();
        std::filesystem::remove_all(dir);
    }
    static std::vector<std::vector<std::uint8_t>> effects() {
        std::vector<std::vector<std::uint8_t>> waves;
        for (int id = 61; id <= 64; ++id) waves.push_back(test::HeadlessWorld::waveFile(id));
        return waves;
    }
    // Waits until the server plays the effects; false if it never does.
    static bool serverPlays(SdlAudio& audio, int ms = 3000) {
        QElapsedTimer t;
        t.start();
        while (!audio.effectsFromServer() && t.elapsed() < ms) QThread::msleep(10);
        return audio.effectsFromServer();
    }
    // `seconds` of an organ's held note playing through `r`, with the
    // effects at the server (fatal failures when either never comes).
    void playOrgan(Rig& r, int seconds) {
        const auto tune = test::oneNoteTune(4 * seconds, 250000, 19, 60, 110);
        std::ofstream(dir / "organ.mid", std::ios::binary)
            .write(reinterpret_cast<const char*>(tune.data()), std::streamsize(tune.size()));
        r.audio.useServerEffects(effects());
        r.player.setFileName(dir.string() + "\\organ.mid");
        r.player.command("open");
        ASSERT_TRUE(r.midi.waitUntilReady());
        r.player.command("play");
        runEvents(1500);
        ASSERT_TRUE(serverPlays(r.audio)) << "the server never took the effects";
    }
    // How long the RIFF wave `wave` lasts, by its header.
    static double seconds(const std::vector<std::uint8_t>& wave) {
        const auto le = [&](std::size_t at, int bytes) {
            std::uint32_t v = 0;
            for (int i = bytes - 1; i >= 0; --i) v = v << 8 | wave[at + std::size_t(i)];
            return v;
        };
        std::uint32_t byteRate = 0, data = 0;
        for (std::size_t at = 12; at + 8 <= wave.size(); at += 8 + le(at + 4, 4) + (le(at + 4, 4) & 1)) {
            if (std::memcmp(&wave[at], "fmt ", 4) == 0) byteRate = le(at + 16, 4);
            if (std::memcmp(&wave[at], "data", 4) == 0) data = le(at + 4, 4);
        }
        return byteRate ? double(data) / byteRate : 0;
    }
    // The server's streams, as `pactl list sink-inputs` tells of them.
    static std::string sinkInputs() {
        std::string text;
        if (FILE* p = popen("pactl list sink-inputs 2>/dev/null", "r")) {
            char buffer[4096];
            for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, p)) > 0;) text.append(buffer, n);
            pclose(p);
        }
        return text;
    }
    // On PipeWire, every stream's period as PipeWire's pulseaudio service
    // lists it, against `period` (FRAMES/RATE): the music's, and the
    // effects' (one for each format of wave).
    static void expectEveryStreamAsks(const char* period) {
        unsigned periodFrames = 0, periodRate = 0;
        ASSERT_EQ(std::sscanf(period, "%u/%u", &periodFrames, &periodRate), 2);
        const std::string text = sinkInputs();
        int streams = 0;
        for (std::size_t at = 0; (at = text.find("node.latency = \"", at)) != std::string::npos; ++streams) {
            at += 16;
            unsigned frames = 0, rate = 0;
            ASSERT_EQ(std::sscanf(text.c_str() + at, "%u/%u", &frames, &rate), 2);
            EXPECT_NEAR(double(frames) / rate, double(periodFrames) / periodRate, 0.0005)
                << "a stream asks for a period of " << frames << "/" << rate << ", not " << period;
        }
        int effects = 0;
        for (std::size_t at = 0; (at = text.find("media.name = \"Plindor effects\"", at)) != std::string::npos; ++at)
            ++effects;
        EXPECT_EQ(effects, 2) << "the effects' streams: 11025 Hz mono, 22050 Hz stereo";
        EXPECT_EQ(streams, 3);
    }
    // How many of them run (are not corked).
    static int running() {
        const std::string text = sinkInputs();
        int n = 0;
        for (std::size_t at = 0; (at = text.find("Corked: no", at)) != std::string::npos; ++at) ++n;
        return n;
    }
    // From the first loud sample to the last, in seconds, of `samples`.
    static double heardFor(const std::vector<std::int16_t>& samples) {
        std::size_t first = samples.size(), last = 0;
        for (std::size_t i = 0; i < samples.size(); ++i)
            if (std::abs(int(samples[i])) > 300) {
                first = std::min(first, i);
                last = i;
            }
        return first < samples.size() ? double(last - first) / 2 / 44100 : 0;
    }
    std::filesystem::path dir;
    test::ScopedEnvironment environment;
    std::unique_ptr<test::LocalServer> server;
};

INSTANTIATE_TEST_SUITE_P(Servers, ServerEffects, ::testing::Values("pulseaudio", "pipewire"),
                         [](const auto& info) { return info.param; });

TEST_P(ServerEffects, EffectsPlayOneAtATime) {
    SdlAudio audio;
    audio.useServerEffects(effects());
    audio.openInBackground();
    ASSERT_TRUE(serverPlays(audio)) << "the server never took the effects";

    auto at = server->position();
    EXPECT_TRUE(audio.play(test::HeadlessWorld::waveFile(61)));
    QThread::msleep(500);
    EXPECT_GT(server->loudAfter(at), 500) << "no click on the monitor";

    // While the long deal sound plays, a click is refused; it is heard
    // whole, and once it has ended the next one plays.
    at = server->position();
    EXPECT_TRUE(audio.play(test::HeadlessWorld::waveFile(62)));
    QThread::msleep(100);
    EXPECT_FALSE(audio.play(test::HeadlessWorld::waveFile(61))) << "a second effect over the first";
    QThread::msleep(800);
    const double deal = seconds(test::HeadlessWorld::waveFile(62));
    EXPECT_GT(heardFor(server->recordedAfter(at)), deal - 0.1) << "of a deal sound of " << deal << " s";
    EXPECT_TRUE(audio.play(test::HeadlessWorld::waveFile(61))) << "refused after the first had ended";
    QThread::msleep(300);

    // A wave the server was not given plays through SDL's device.
    auto other = test::HeadlessWorld::waveFile(64);
    other.back() ^= 0x40;
    at = server->position();
    EXPECT_TRUE(audio.play(other));
    QThread::msleep(700);
    EXPECT_GT(server->loudAfter(at), 500) << "an effect the server was not given made no sound";
}

// The deal sound cut short a tenth of a second in, against played out: after
// the stop the monitor is quiet, and the next effect is not refused; played
// again, it sounds from its start for its own length, nothing of the one cut
// short before it.
TEST_P(ServerEffects, StopCutsTheEffectShort) {
    SdlAudio audio;
    audio.useServerEffects(effects());
    audio.openInBackground();
    ASSERT_TRUE(serverPlays(audio)) << "the server never took the effects";
    for (const bool stop : {false, true}) {
        EXPECT_TRUE(audio.play(test::HeadlessWorld::waveFile(62))) << stop;
        QThread::msleep(100);
        if (stop) audio.stop();
        QThread::msleep(80);  // the server's answer, and the monitor's own delay
        const auto at = server->position();
        QThread::msleep(300);
        if (stop) {
            EXPECT_EQ(server->loudAfter(at), 0) << "the effect sounded on after the stop";
            const auto again = server->position();
            EXPECT_TRUE(audio.play(test::HeadlessWorld::waveFile(62))) << "refused after the stop";
            const double deal = seconds(test::HeadlessWorld::waveFile(62));
            QThread::msleep(int(deal * 1000) + 400);
            const double heard = heardFor(server->recordedAfter(again));
            EXPECT_GT(heard, deal - 0.1) << "of a deal sound of " << deal << " s";
            EXPECT_LT(heard, deal + 0.1) << "of a deal sound of " << deal << " s";
        } else {
            EXPECT_GT(server->loudAfter(at), 2000) << "the deal sound is not long enough for this test";
        }
        QThread::msleep(600);
    }
}

// Under the disk driver, chosen by the user, the server is left alone.
TEST_P(ServerEffects, NotUsedWhereAnotherDriverIsNamed) {
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", (dir / "out.raw").c_str(), 1);
    {
        SdlAudio audio;
        audio.useServerEffects(effects());
        ASSERT_TRUE(audio.isOpen());
        const auto at = server->position();
        EXPECT_TRUE(audio.play(test::HeadlessWorld::waveFile(61)));
        QThread::msleep(500);
        EXPECT_FALSE(audio.effectsFromServer());
        EXPECT_EQ(server->loudAfter(at), 0) << "the click went to the server";
    }
    unsetenv("SDL_DISKAUDIOFILE");
    std::ifstream f(dir / "out.raw", std::ios::binary);
    std::vector<std::int16_t> s(std::filesystem::file_size(dir / "out.raw") / 2);
    f.read(reinterpret_cast<char*>(s.data()), std::streamsize(s.size() * 2));
    EXPECT_GT(std::count_if(s.begin(), s.end(), [](std::int16_t v) { return std::abs(int(v)) > 300; }), 500)
        << "the click is not in the disk driver's file";
}

// With a tune playing and the effects at the server, one stream of the
// game's runs, the music's, through clicks and after them; the music never
// breaks for an effect (no spell of digital silence in an organ's held
// note); and on PipeWire every stream of the game's asks for the short
// period, the music's included. (There the monitor's recorder asks for
// 20 ms pieces, which runs the graph at 512 frames, shorter than the
// game's own period: the music is held to more than the game asks.)
TEST_P(ServerEffects, WithMusicOnlyTheMusicStreamRunsAndNeverBreaks) {
    if (FluidMusic::findSoundfonts().empty()) GTEST_SKIP() << "no General MIDI soundfont installed";
    Rig r;
    ASSERT_NO_FATAL_FAILURE(playOrgan(r, 12));
    EXPECT_EQ(running(), 1) << "the music's stream, and nothing else";
    const auto at = server->position();
    for (int i = 0; i < 12; ++i) {
        EXPECT_TRUE(r.audio.play(test::HeadlessWorld::waveFile(61))) << "click " << i;
        runEvents(450);
        EXPECT_EQ(running(), 1) << "after click " << i;
    }
    const auto recorded = server->recordedAfter(at);
    r.player.command("close");

    std::size_t longest = 0, loud = 0;
    for (std::size_t i = 0, run = 0; i + 1 < recorded.size(); i += 2) {
        run = recorded[i] == 0 && recorded[i + 1] == 0 ? run + 1 : 0;
        longest = std::max(longest, run);
        loud += std::abs(int(recorded[i])) > 300;
    }
    EXPECT_GT(loud, recorded.size() / 4) << "the organ is not on the monitor";
    EXPECT_LT(longest, std::size_t(SdlAudio::sampleRate / 1000)) << "a millisecond or more of the music lost";

    // On PipeWire each asks for the short period, which a click waits for:
    // the music no longer one, and the effects none shorter.
    if (GetParam() == "pipewire") expectEveryStreamAsks(SdlAudio::pipeWirePeriod);
}

// The period a player has set for PipeWire (for quicker clicks, say) is the
// one every stream of the game's asks for.
TEST_P(ServerEffects, APeriodThePlayerSetIsTheOneAsked) {
    if (GetParam() != "pipewire") GTEST_SKIP() << "PipeWire's own setting";
    if (FluidMusic::findSoundfonts().empty()) GTEST_SKIP() << "no General MIDI soundfont installed";
    ASSERT_STRNE(SdlAudio::pipeWirePeriod, "512/48000") << "the player's value must not be the game's own";
    environment.set("PIPEWIRE_LATENCY", "512/48000");
    SdlAudio::askShortPipeWirePeriod();  // as at the game's start: the player's value stays
    Rig r;
    ASSERT_NO_FATAL_FAILURE(playOrgan(r, 4));
    expectEveryStreamAsks("512/48000");
    r.player.command("close");
}

// Clicks a third of a second apart, whatever period the server runs at (on
// PipeWire, forced to 4096 and 8192 frames as well as left to itself): each
// is taken and heard, and nothing of the game's runs at the server a moment
// after the last. (A click is shorter than a long period: the server never
// tells of its stream running dry then, and its drain ends a couple of
// periods after the click has sounded.)
TEST_P(ServerEffects, ClicksInQuickSuccessionAtAnyPeriod) {
    SdlAudio audio;
    audio.useServerEffects(effects());
    audio.openInBackground();
    ASSERT_TRUE(serverPlays(audio)) << "the server never took the effects";
    const std::vector<int> periods = GetParam() == "pipewire" ? std::vector<int>{0, 4096, 8192} : std::vector<int>{0};
    for (const int period : periods) {
        if (GetParam() == "pipewire") {
            ASSERT_EQ(std::system(("pw-metadata -n settings 0 clock.force-quantum " + std::to_string(period) +
                                   " >/dev/null 2>&1").c_str()),
                      0);
        }
        QThread::msleep(300);
        const auto at = server->position();
        for (int i = 0; i < 6; ++i) {
            EXPECT_TRUE(audio.play(test::HeadlessWorld::waveFile(61))) << "click " << i << " at period " << period;
            QThread::msleep(330);
        }
        QThread::msleep(700);  // three periods of 8192 frames, and a little
        EXPECT_EQ(running(), 0) << "after the clicks at period " << period;
        // The clicks heard: sound after a tenth of a second of quiet.
        const auto recorded = server->recordedAfter(at);
        int heard = 0;
        for (std::size_t i = 0, quiet = 4410; i + 1 < recorded.size(); i += 2) {
            const bool loud = std::abs(int(recorded[i])) > 300 || std::abs(int(recorded[i + 1])) > 300;
            if (loud && quiet >= 4410) ++heard;
            quiet = loud ? 0 : quiet + 1;
        }
        EXPECT_EQ(heard, 6) << "clicks heard at period " << period;
    }
}

// The server dies and comes back: a press meanwhile plays through SDL, and
// one a couple of seconds later connects again and hands the waves over
// anew, and the next click plays at the server.
TEST_P(ServerEffects, BackAfterTheServerRestarts) {
    SdlAudio audio;
    audio.useServerEffects(effects());
    audio.openInBackground();
    ASSERT_TRUE(serverPlays(audio)) << "the server never took the effects";
    server->kill();
    QThread::msleep(300);
    EXPECT_FALSE(audio.effectsFromServer());
    ASSERT_TRUE(server->start());
    QElapsedTimer t;
    t.start();
    while (!audio.effectsFromServer() && t.elapsed() < 6000) {
        audio.play(test::HeadlessWorld::waveFile(61));
        QThread::msleep(300);
    }
    ASSERT_TRUE(audio.effectsFromServer()) << "the server never took the effects again";
    QThread::msleep(300);
    const auto at = server->position();
    EXPECT_TRUE(audio.play(test::HeadlessWorld::waveFile(61)));
    QThread::msleep(500);
    EXPECT_GT(server->loudAfter(at), 500) << "no click at the server after the restart";
}

// The sound server dies while a tune plays and comes back: the tune goes on
// in silence and ends, so that the rotation goes on; the music comes back
// within a few seconds by itself, and the next press clicks.
TEST(SoundServer, SoundComesBackAfterItsServerRestarts) {
    if (FluidMusic::findSoundfonts().empty()) GTEST_SKIP() << "no General MIDI soundfont installed";
    const auto dir = std::filesystem::temp_directory_path() / ("plindor-restart-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    const auto runtime = dir / "runtime";
    std::filesystem::create_directories(runtime);
    test::ScopedEnvironment environment;
    environment.set("XDG_RUNTIME_DIR", runtime.string());  // the server's, and no one else's
    environment.set("HOME", dir.string());
    environment.set("SDL_AUDIODRIVER", "pulseaudio");
    test::LocalServer server;
    if (!server.start()) {
        std::filesystem::remove_all(dir);
        GTEST_SKIP() << "no PulseAudio server could be started (pulseaudio and parec, pulseaudio-utils)";
    }
    for (const auto& [name, seconds] : {std::pair{"short.mid", 3}, std::pair{"long.mid", 12}}) {
        const auto tune = test::oneNoteTune(4 * seconds, 250000, 19, 60, 110);  // organ
        std::ofstream(dir / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(tune.data()), std::streamsize(tune.size()));
    }
    {
        Rig r;
        r.player.setFileName(dir.string() + "\\short.mid");
        r.player.command("open");
        ASSERT_TRUE(r.midi.waitUntilReady());
        ASSERT_TRUE(r.audio.isOpen());
        auto at = server.position();
        r.player.command("play");
        runEvents(1000);
        EXPECT_GT(server.loudAfter(at), 10000) << "the music through the server";

        server.kill();
        runEvents(5000, [&] { return r.done > 0; });
        EXPECT_EQ(r.done, 1) << "the tune that played when the server died never ended";

        ASSERT_TRUE(server.start());
        at = server.position();
        EXPECT_TRUE(r.audio.play(test::HeadlessWorld::waveFile(61)));
        runEvents(700);
        EXPECT_GT(server.loudAfter(at), 500) << "the first press after the server came back made no click";

        // Gone again in the middle of a tune, and back a moment later: the
        // music comes back by itself.
        r.player.command("close");
        r.player.setFileName(dir.string() + "\\long.mid");
        r.player.command("open");
        r.player.command("play");
        runEvents(1000);
        server.kill();
        runEvents(300);
        ASSERT_TRUE(server.start());
        at = server.position();
        runEvents(5000);
        EXPECT_GT(server.loudAfter(at), 10000) << "the music did not come back within a few seconds";
        r.player.command("close");
    }
    server.kill();
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace plindor
