// The effects on the real audio device, captured by SDL's disk driver.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include "sound/sdl_audio.h"
#include "support/headless.h"
#include "support/scoped_environment.h"

namespace plindor {
namespace {

using namespace std::chrono_literals;

class DiskAudio : public ::testing::Test {
protected:
    void SetUp() override {
        file = std::filesystem::temp_directory_path() / ("plindor-audio-" + std::to_string(getpid()) + ".raw");
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
    }
    void TearDown() override {
        unsetenv("SDL_AUDIODRIVER");
        unsetenv("SDL_DISKAUDIOFILE");
        std::filesystem::remove(file);
    }
    // The 16-bit samples written to the device so far.
    std::vector<std::int16_t> captured() const {
        std::ifstream f(file, std::ios::binary);
        std::vector<std::int16_t> s(std::filesystem::file_size(file) / 2);
        f.read(reinterpret_cast<char*>(s.data()), std::streamsize(s.size() * 2));
        return s;
    }
    static int loudSamples(const std::vector<std::int16_t>& s) {
        int n = 0;
        for (std::int16_t v : s) n += std::abs(int(v)) > 2000;
        return n;
    }
    std::filesystem::path file;
};

TEST_F(DiskAudio, AnEffectReachesTheOutput) {
    SdlAudio audio;
    ASSERT_TRUE(audio.isOpen());
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(loudSamples(captured()), 0) << "silence before anything plays";
    EXPECT_TRUE(audio.play(test::HeadlessWorld::waveFile(61)));
    std::this_thread::sleep_for(300ms);
    // About 65 ms of a click, resampled to 44.1 kHz stereo.
    EXPECT_GT(loudSamples(captured()), 500);
}

TEST_F(DiskAudio, RefusesWhileAnEffectSoundsUntilStopped) {
    SdlAudio audio;
    ASSERT_TRUE(audio.isOpen());
    EXPECT_TRUE(audio.play(test::HeadlessWorld::waveFile(62)));  // half a second
    EXPECT_FALSE(audio.play(test::HeadlessWorld::waveFile(61)));
    audio.stop();
    EXPECT_TRUE(audio.play(test::HeadlessWorld::waveFile(61)));
}

TEST_F(DiskAudio, PlaysTheImageByItsOwnLengthAndNothingThatIsNoImage) {
    SdlAudio audio;
    ASSERT_TRUE(audio.isOpen());
    const auto& withTrailingBytes = test::HeadlessWorld::waveFile(63);
    EXPECT_TRUE(audio.play(withTrailingBytes));
    audio.stop();
    const std::vector<std::uint8_t> garbage(100, 0x55);
    EXPECT_FALSE(audio.play(garbage));
    std::vector<std::uint8_t> cut(withTrailingBytes.begin(), withTrailingBytes.begin() + 200);
    EXPECT_FALSE(audio.play(cut)) << "an image shorter than its header says";
}

// An open stream keeps a sound server busy: the device closes a moment
// after its effect has ended, once the effect has gone out whole, and the
// next effect opens it again.
TEST_F(DiskAudio, TheDeviceClosesSoonAfterItsEffectAndOpensAgainForTheNext) {
    SdlAudio audio;
    for (int effect = 0; effect < 2; ++effect) {
        ASSERT_TRUE(audio.play(test::HeadlessWorld::waveFile(61))) << effect;
        std::this_thread::sleep_for(1s);  // the click, and a moment more
        const auto written = std::filesystem::file_size(file);
        std::this_thread::sleep_for(300ms);
        EXPECT_EQ(std::filesystem::file_size(file), written) << effect << ": the device goes on writing";
        EXPECT_GT(loudSamples(captured()), 500) << effect << ": the click was heard whole";
    }
}

TEST(NoAudioDevice, EverythingIsQuietlyRefused) {
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    {
        SdlAudio audio;
        const auto started = std::chrono::steady_clock::now();
        EXPECT_FALSE(audio.isOpen());
        EXPECT_FALSE(audio.play(test::HeadlessWorld::waveFile(61))) << "once the device is known to be missing";
        audio.stop();
        EXPECT_LT(std::chrono::steady_clock::now() - started, 2s);
    }
    unsetenv("SDL_AUDIODRIVER");
}

// Where there is no sound at all (no sound server, no card), the game says
// so in one line; ALSA's own complaints, several for each card it looks
// for, stay off the terminal.
TEST(NoAudioDevice, SaysSoundIsOffInOneLine) {
    const auto runtime = std::filesystem::temp_directory_path() / ("plindor-nosound-" + std::to_string(getpid()));
    std::filesystem::create_directories(runtime);
    test::ScopedEnvironment environment;
    environment.unset("SDL_AUDIODRIVER");
    environment.set("PULSE_SERVER", "unix:" + (runtime / "none").string());
    environment.set("PIPEWIRE_REMOTE", (runtime / "none").string());
    environment.set("XDG_RUNTIME_DIR", runtime.string());
    testing::internal::CaptureStderr();
    bool opened;
    {
        SdlAudio audio;
        opened = audio.isOpen();
        audio.isOpen();  // tried again: said once all the same
    }
    const std::string said = testing::internal::GetCapturedStderr();
    environment.restore();
    std::filesystem::remove_all(runtime);
    if (opened) GTEST_SKIP() << "this machine has a sound card";
    EXPECT_EQ(said, "plindor: no sound device; sound is off\n");
}

// A device that could not be opened (a sound server not yet there, or
// restarting) is tried again by the next press a moment later: the failure
// is not remembered for good, nor is it retried at once.
TEST_F(DiskAudio, ADeviceThatFailedToOpenIsTriedAgainLater) {
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    SdlAudio audio;
    EXPECT_FALSE(audio.isOpen());
    setenv("SDL_AUDIODRIVER", "disk", 1);  // the device is back
    EXPECT_FALSE(audio.play(test::HeadlessWorld::waveFile(61))) << "retried at once";
    std::this_thread::sleep_for(SdlAudio::pressRetryAfter + 50ms);
    EXPECT_TRUE(audio.play(test::HeadlessWorld::waveFile(61)));
    std::this_thread::sleep_for(500ms);
    EXPECT_GT(loudSamples(captured()), 500) << "the click was heard";
}

}  // namespace
}  // namespace plindor
