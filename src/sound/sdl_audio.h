#pragma once
// The audio device, through SDL2 and SDL2_mixer: one stream that carries
// the music and the effects mixed together. A sound server that sees a
// stream open or close, or its latency change, may reconfigure its whole
// graph (PipeWire does), which drops some tens of milliseconds of whatever
// else plays; with one stream of one size, open for as long as the music
// plays, an effect never touches the music. Its buffer is small enough
// that a click follows its press with little delay.
//
// Everything that touches the device (loading the libraries, opening and
// closing, starting and halting an effect) happens on a thread of the
// device's own, so that the window never waits: not while the libraries
// load, and not when a sound server hangs in the middle of an open. The
// device opens when something is to sound and closes once it has been
// quiet for a while, so that an idle game costs no processor time. A
// device that cannot be opened, or that goes away (a sound server that
// dies), is tried again a little later, when something is to sound; while
// it is away the music goes on in silence, so that a tune still ends. With
// no audio device at all the game stays silent, and says so once.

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

    // Starts loading the libraries in the background. Nothing opens before
    // this (an effect played calls it too).
    void openInBackground();
    // Opens the device unless it is open, and waits for it; false when
    // there is none. (For tests and benchmarks: the game never waits.)
    bool isOpen();

    // The music: `render` fills `frames` stereo 16-bit frames at sampleRate
    // and is called on SDL's audio thread whenever the device is open (or,
    // while the device is away, on the device's thread as time passes);
    // while `active` says so, the device is not closed for being idle. Set
    // both before anything sounds.
    void setMusic(std::function<void(std::int16_t* out, int frames)> render, std::function<bool()> active);
    // Music is about to sound: the device opens in the background, once
    // openInBackground() has been called.
    void musicStarting();
    // From here on the music is never rendered again (an ongoing render
    // ends first).
    void detachMusic();

    // WaveDevice: one effect at a time, on a channel of its own. play()
    // hands the image to the device's thread and returns at once.
    bool play(std::span<const std::uint8_t> wave) override;
    void stop() override;

    // Sample frames per buffer, about 23 ms: small enough that a click
    // follows its press within a few hundredths of a second, large enough
    // that the music does not break up on a busy machine (half this broke
    // a few times a minute through PulseAudio under load) and that a sound
    // server wakes about as seldom as for a music player.
    static constexpr int bufferFrames = 1024;
    // How long the device stays open after its last effect, when no music
    // plays: a moment. An open stream with a buffer this small keeps a
    // sound server busy, and opening it again on the next press (on the
    // device's thread) makes that click no later.
    static constexpr std::chrono::milliseconds effectsIdleClose{250};
    // How long it stays open after a tune has ended: the next tune comes.
    static constexpr std::chrono::seconds musicIdleClose{5};
    // How long after a failed open, or a device gone away, the music tries
    // the device again, and how long a press waits at least: the next
    // press after a sound server is back clicks, and nothing retries
    // busily while it is away.
    static constexpr std::chrono::seconds retryAfter{2};
    static constexpr std::chrono::milliseconds pressRetryAfter{250};
    static constexpr int sampleRate = 44100;

    struct Shared;  // what the device's thread shares with the window's

private:
    std::shared_ptr<Shared> shared_;
    std::thread thread_;
};

}  // namespace plindor
