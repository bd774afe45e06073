#pragma once
// The audio device, through SDL2_mixer. Everything that touches the device
// (loading the libraries, opening and closing it, starting and halting an
// effect) happens on a thread of the device's own, so that the window never
// waits for it: not while the libraries load, and not when a sound server
// hangs in the middle of an open. The device is opened when something is to
// sound and closed again after a few quiet seconds, so that an idle game
// costs no processor time. With no audio device the game simply stays silent.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <thread>

#include "sound/sound.h"

namespace plindor {

class SdlAudio : public WaveDevice {
public:
    SdlAudio();
    ~SdlAudio() override;
    SdlAudio(const SdlAudio&) = delete;
    SdlAudio& operator=(const SdlAudio&) = delete;

    // Starts loading the libraries in the background.
    void openInBackground();
    // Opens the device unless it is open, and waits for it; false when
    // there is none. (For tests and benchmarks: the game never waits.)
    bool isOpen();

    // The music: `render` fills `frames` stereo 16-bit frames at sampleRate
    // and is called on the audio thread whenever the device is open; while
    // `active` says so, the device is not closed for being idle. Set both
    // before anything sounds.
    void setMusic(std::function<void(std::int16_t* out, int frames)> render, std::function<bool()> active);
    // Music is about to sound: the device opens in the background.
    void musicStarting();
    // From here on the music is never rendered again (an ongoing render
    // ends first), and the device closes.
    void detachMusic();

    // WaveDevice: one effect at a time, on a channel of its own. play()
    // hands the image to the device's thread and returns at once.
    bool play(std::span<const std::uint8_t> wave) override;
    void stop() override;

    // Sample frames per device buffer: small, so that a click follows the
    // press within a couple of hundredths of a second.
    static constexpr int bufferFrames = 512;
    // How long the device stays open after the last sound has ended.
    static constexpr std::chrono::seconds idleClose{5};
    static constexpr int sampleRate = 44100;

    struct Shared;  // what the device's thread shares with the window's

private:
    std::shared_ptr<Shared> shared_;
    std::thread thread_;
};

}  // namespace plindor
