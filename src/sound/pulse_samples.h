#pragma once
// The effects played by a PulseAudio server, as desktop event sounds are,
// so that no stream of the game's own runs with nothing in it and wakes the
// server every few milliseconds beside the music:
// - on PulseAudio, from the server's sample cache: the four waves are
//   uploaded once, and each effect is then one short request to the server,
//   which mixes it into what already plays;
// - on PipeWire's pulseaudio service, from a stream of the game's own for
//   each format of wave, at rest (corked) but while an effect plays, and
//   rested again once the server has drained it. PipeWire plays
//   a cached sound on a new stream each time, which its session manager
//   links anew: that costs the server more than the music does. The streams
//   ask for the music's period, never a shorter one: PipeWire runs at the
//   shortest period asked for, and each change of period broke the music
//   for a moment.
//
// libpulse is loaded at run time, as SDL is. Everything here returns at
// once: connecting and uploading go on on libpulse's own thread, and until
// the server holds the waves (or after it has gone) the caller plays the
// effect another way. A server that goes away is looked for again at a
// press, at most once every couple of seconds.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <vector>

namespace plindor {

class PulseSamples {
public:
    PulseSamples();
    ~PulseSamples();
    PulseSamples(const PulseSamples&) = delete;
    PulseSamples& operator=(const PulseSamples&) = delete;

    // Loads libpulse and connects to the server in the background, to hand
    // it `waves` (RIFF WAVE images, PCM); `musicPeriod` is how much the
    // music's stream holds, the shortest period the effects' streams may
    // ask for. False when there is no libpulse, or nothing to play; nothing
    // is ever played then.
    bool start(std::vector<std::vector<std::uint8_t>> waves, std::chrono::microseconds musicPeriod);
    // Waits at most `limit` until the first connection has either made every
    // wave ready to play or failed; whether the server can play them now.
    bool waitSettled(std::chrono::milliseconds limit);
    // Whether every wave is ready to play at the server.
    bool ready() const;
    // Looks for a server that has gone, if it went a while ago; play() does
    // this too.
    void retry();

    // Plays `wave` at the server, if it is one of the waves given and
    // nothing this played still sounds. `handled` tells whether the server
    // took the request (played or refused it); when it did not, the caller
    // may play the wave some other way.
    bool play(std::span<const std::uint8_t> wave, bool& handled);
    // Whether an effect this played still sounds (or is being started).
    bool sounding() const;
    // Cuts the sounding effect short at once.
    void stop();

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace plindor
