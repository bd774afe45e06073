#pragma once
// The audio device, through SDL2_mixer: opened once, in the background so
// that it never holds up the window, and shared by everything that sounds.
// With no audio device the game simply stays silent.

#include <future>

#include "sound/sound.h"

struct Mix_Chunk;

namespace plindor {

class SdlAudio : public WaveDevice {
public:
    SdlAudio() = default;
    ~SdlAudio() override;
    SdlAudio(const SdlAudio&) = delete;
    SdlAudio& operator=(const SdlAudio&) = delete;

    // Starts opening the device in the background; the first use waits for
    // it. Using the device without calling this opens it then.
    void openInBackground();
    // Whether the device is open (waits for the opening to finish).
    bool isOpen();

    // WaveDevice: one effect at a time on a channel of its own.
    bool play(std::span<const std::uint8_t> wave) override;
    void stop() override;

    // Sample frames per device buffer: small, so that a click follows the
    // press within a couple of hundredths of a second.
    static constexpr int bufferFrames = 512;

private:
    std::shared_future<bool> opened_;
    bool started_ = false;
    Mix_Chunk* chunk_ = nullptr;  // the effect that plays or played last
};

}  // namespace plindor
