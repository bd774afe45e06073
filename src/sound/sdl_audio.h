#pragma once
// The audio devices, through SDL2 and SDL2_mixer: one for the effects, with
// a small buffer so that a click follows its press at once, and one for the
// music, with a large buffer, so that the music does not break up on a busy
// machine and wakes the sound server a few times a second (through
// PipeWire it asks for a short period all the same, see pipeWirePeriod). The two open
// and close together: a sound server that sees a stream open or close may
// reconfigure its whole graph (PipeWire does), which drops some tens of
// milliseconds of whatever else plays, so while the music plays no stream
// opens or closes, whatever the effects do.
//
// Everything that touches the devices (loading the libraries, opening and
// closing, starting and halting an effect) happens on a thread of the
// devices' own, so that the window never waits: not while the libraries
// load, and not when a sound server hangs in the middle of an open. The
// devices open when something is to sound and close once they have been
// quiet for a while, so that an idle game costs no processor time. Devices
// that cannot be opened, or that go away (a sound server that dies), are
// tried again a little later, when something is to sound; while they are
// away the music goes on in silence, so that a tune still ends. With no
// audio device at all the game stays silent, and says so once.
//
// Where a PulseAudio server (or PipeWire's pulseaudio service) plays the
// sound and the user has named no other SDL driver, the effects given to
// useServerEffects() are played by the server instead (see pulse_samples.h:
// from its sample cache, or on PipeWire from streams of the game's own that
// rest between effects), and the effects' device does not open at all while
// the server plays them: with music, only the music's stream runs. Until
// the server holds the waves, or while it is away, the effects play
// through the effects' device as they would without a server.
//
// Under SDL's disk driver, which writes what it plays to a file, the music
// is written beside the effects' file, with ".music" added to its name.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <thread>
#include <vector>

#include "sound/sound.h"

namespace plindor {

class SdlAudio : public WaveDevice {
public:
    SdlAudio();
    ~SdlAudio() override;
    SdlAudio(const SdlAudio&) = delete;
    SdlAudio& operator=(const SdlAudio&) = delete;

    // The effects for the sound server to hold and play, where there is one.
    // Before openInBackground(); without it every effect plays through SDL.
    void useServerEffects(std::vector<std::vector<std::uint8_t>> waves);
    // Whether the sound server plays the effects now. (For tests.)
    bool effectsFromServer();

    // Starts loading the libraries in the background. Nothing opens before
    // this (an effect played calls it too).
    void openInBackground();
    // Opens the devices unless they are open, and waits for them; false
    // when there are none. (For tests and benchmarks: the game never waits.)
    bool isOpen();

    // The music: `render` fills `frames` stereo 16-bit frames at sampleRate
    // and is called on SDL's audio thread whenever the devices are open (or,
    // while they are away, on the devices' thread as time passes); while
    // `active` says so, they are not closed for being idle. Set both before
    // anything sounds.
    void setMusic(std::function<void(std::int16_t* out, int frames)> render, std::function<bool()> active);
    // Music is about to sound: the devices open in the background, once
    // openInBackground() has been called.
    void musicStarting();
    // From here on the music is never rendered again (an ongoing render
    // ends first).
    void detachMusic();

    // WaveDevice: one effect at a time, on a channel of its own. play()
    // hands the image to the device's thread and returns at once.
    bool play(std::span<const std::uint8_t> wave) override;
    void stop() override;

    // Sample frames per buffer of the effects' device: small, so that a
    // click follows the press within a couple of hundredths of a second.
    static constexpr int bufferFrames = 512;
    // And of the music's: about a fifth of a second, so that a sound server
    // mixes it in large pieces and is woken seldom (through PulseAudio, a
    // tenth of a second woke it three times as often as a music player), and
    // a busy machine has time to spare; a tune's start and its end being
    // told, and a stop being heard, may come that much later.
    static constexpr int musicBufferFrames = 8192;
    // Through PipeWire the graph runs at the shortest period any stream
    // asks for, and a click waits for the next period and sounds a period
    // after it: PipeWire cannot mix a new sound into what it has already
    // handed out (PulseAudio can, and does for a cached sample). So there
    // the game's streams ask for a period of 1024 frames (21.3 ms, PipeWire's
    // own default) while the music keeps its long buffer, from which the
    // graph takes a piece each period: a busy machine still has the
    // buffer's time to render the next. On a null sink's monitor a click
    // then comes 22-52 ms after its press, against 45-86 ms at the music's
    // own period (a real device adds its buffer to either). Not shorter:
    // on a machine busy building software the graph's real-time threads
    // (the server's and the game's) woke up to 4.5 ms late, and the music,
    // alone or with moves, lost whole periods at 512 frames (10.7 ms, clicks
    // 12-25 ms) as at 256 (5.3 ms, clicks 7-17 ms); at 1024 it lost none.
    static constexpr const char* pipeWirePeriod = "1024/48000";
    // Asks PipeWire's library for that period for every stream of the game
    // (PIPEWIRE_LATENCY, which it reads as it makes a stream), unless the
    // user has set one. Call before any thread starts: the environment is
    // not to change under a thread reading it.
    static void askShortPipeWirePeriod();
    // How long the devices stay open after the last effect, when no music
    // plays: a moment. An open stream with a buffer this small keeps a
    // sound server busy, and opening it again on the next press (on the
    // devices' thread) makes that click no later.
    static constexpr std::chrono::milliseconds effectsIdleClose{250};
    // How long it stays open after a tune has ended: the next tune comes.
    static constexpr std::chrono::seconds musicIdleClose{5};
    // How long after a failed open, or devices gone away, the music tries
    // them again, and how long a press waits at least: the next
    // press after a sound server is back clicks, and nothing retries
    // busily while it is away.
    static constexpr std::chrono::seconds retryAfter{2};
    static constexpr std::chrono::milliseconds pressRetryAfter{250};
    static constexpr int sampleRate = 44100;

    struct Shared;  // what the devices' thread shares with the window's

private:
    std::shared_ptr<Shared> shared_;
    std::thread thread_;
};

}  // namespace plindor
