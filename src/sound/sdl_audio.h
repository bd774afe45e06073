#pragma once
// The audio devices, through SDL2 and SDL2_mixer: one for the effects, with
// a small buffer so that a click follows its press at once, and one for the
// music, with a large buffer, so that a tune wakes the sound server a few
// times a second rather than a hundred. Everything that touches a device
// (loading the libraries, opening and closing, starting and halting an
// effect) happens on a thread of the devices' own, so that the window never
// waits: not while the libraries load, and not when a sound server hangs in
// the middle of an open. Each device is opened when something is to sound
// on it and closed again once it has been quiet for a while, so that an
// idle game costs no processor time. With no audio device the game simply stays silent.
//
// Under SDL's disk driver, which writes what it plays to a file, the music
// is written beside the effects' file, with ".music" added to its name.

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
    // Opens the effects' device unless it is open, and waits for it; false
    // when there is none. (For tests and benchmarks: the game never waits.)
    bool isOpen();

    // The music: `render` fills `frames` stereo 16-bit frames at sampleRate
    // and is called on SDL's audio thread whenever the music's device is
    // open; while `active` says so, that device is not closed for being
    // idle. Set both before anything sounds.
    void setMusic(std::function<void(std::int16_t* out, int frames)> render, std::function<bool()> active);
    // Music is about to sound: its device opens in the background.
    void musicStarting();
    // From here on the music is never rendered again (an ongoing render
    // ends first), and its device closes.
    void detachMusic();

    // WaveDevice: one effect at a time, on a channel of its own. play()
    // hands the image to the device's thread and returns at once.
    bool play(std::span<const std::uint8_t> wave) override;
    void stop() override;

    // Sample frames per buffer of the effects' device: small, so that a
    // click follows the press within a couple of hundredths of a second.
    static constexpr int bufferFrames = 512;
    // And of the music's: about a fifth of a second, so that a sound server
    // mixes it in large pieces and wakes seldom; a tune's start and its end
    // being told may come that much later.
    static constexpr int musicBufferFrames = 8192;
    // How long the effects' device stays open after its last effect: a
    // moment. An open stream with a buffer this small keeps a sound server
    // waking a thousand times a second, and opening it again on the next
    // press (on the devices' thread) makes that click no later.
    static constexpr std::chrono::milliseconds effectsIdleClose{250};
    // How long the music's device stays open after its tune has ended.
    static constexpr std::chrono::seconds musicIdleClose{5};
    static constexpr int sampleRate = 44100;

    struct Shared;  // what the device's thread shares with the window's

private:
    std::shared_ptr<Shared> shared_;
    std::thread thread_;
};

}  // namespace plindor
