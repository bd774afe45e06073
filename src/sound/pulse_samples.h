#pragma once
// The effects played from a PulseAudio server's sample cache, as desktop
// event sounds are: the four waves are uploaded once, and each effect is
// then one short request to the server, which mixes it into what already
// plays. No stream of the game's own stays open for the effects, so a
// server that plays music beside them is not woken every few milliseconds
// for an effects stream with nothing in it.
//
// libpulse is loaded at run time, as SDL is. Everything here returns at
// once: connecting and uploading go on on libpulse's own thread, and until
// the waves are in the server's cache (or after the server has gone) the
// caller plays the effect another way. A server that goes away is looked
// for again at a press, at most once every couple of seconds.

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

    // Loads libpulse and connects to the server in the background, to
    // upload `waves` (RIFF WAVE images, PCM). False when there is no
    // libpulse, or nothing to upload; nothing is ever played then.
    bool start(std::vector<std::vector<std::uint8_t>> waves);
    // Waits at most `limit` until the first connection has either put every
    // wave in the cache or failed; whether the cache can be used now.
    bool waitSettled(std::chrono::milliseconds limit);
    // Whether every wave is in the server's cache.
    bool ready() const;
    // Looks for a server that has gone, if it went a while ago; play() does
    // this too.
    void retry();

    // Plays `wave` from the cache, if it is one of the uploaded waves and
    // nothing this played still sounds. `handled` tells whether the cache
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
