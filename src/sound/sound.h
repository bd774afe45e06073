#pragma once
// The effect sounds: four RIFF WAVE images built into the executable, played
// from memory by SndPlay and silenced by SndStop.

#include <cstdint>
#include <span>
#include <vector>

#include "platform/world.h"

namespace plindor {

// What plays the wave images. play() returns at once and the sound plays on
// by itself; while an earlier sound still plays, the request is refused and
// the earlier sound goes on; an image that cannot be played plays nothing.
// The device keeps what it needs of the image, so the caller may reuse its
// buffer as soon as play() returns. stop() silences the sound at once.
class WaveDevice {
public:
    virtual ~WaveDevice() = default;
    virtual bool play(std::span<const std::uint8_t> wave) = 0;
    virtual void stop() = 0;
};

// Effect ids.
enum : std::int16_t {
    sndTileMoved = 61,
    sndNormalDealt = 62,
    sndSuperHardDealt = 63,
    sndToggle = 64,
};

class Sound {
public:
    Sound(World& world, WaveDevice& device) : world_(world), device_(device) {}

    // Plays effect `id` unless one still sounds, then lets every pending
    // window event run before returning.
    void SndPlay(std::int16_t id);
    // Silences any effect at once; runs no events.
    void SndStop();

    // The image of the effect most recently requested.
    const std::vector<std::uint8_t>& sndData() const { return sndData_; }

private:
    World& world_;
    WaveDevice& device_;
    std::vector<std::uint8_t> sndData_;
};

}  // namespace plindor
