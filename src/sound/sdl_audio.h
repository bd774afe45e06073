#pragma once
// The audio device, through SDL2_mixer. The libraries are loaded in the
// background so that they never hold up the window; the device is opened
// when something is to sound and closed again after a few quiet seconds, so
// that an idle game costs no processor time. With no audio device the game
// simply stays silent.

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "sound/sdl_library.h"
#include "sound/sound.h"

namespace plindor {

class SdlAudio : public WaveDevice {
public:
    SdlAudio() = default;
    ~SdlAudio() override;
    SdlAudio(const SdlAudio&) = delete;
    SdlAudio& operator=(const SdlAudio&) = delete;

    // Starts loading the libraries in the background.
    void openInBackground();
    // Opens the device unless it is open; false when there is none.
    bool isOpen();

    // WaveDevice: one effect at a time, on a channel of its own.
    bool play(std::span<const std::uint8_t> wave) override;
    void stop() override;

    // Sample frames per device buffer: small, so that a click follows the
    // press within a couple of hundredths of a second.
    static constexpr int bufferFrames = 512;
    // How long the device stays open after the last sound has ended.
    static constexpr std::chrono::seconds idleClose{5};

private:
    enum class Library { NotLoaded, Loading, Ready, Missing };
    void keep();                    // the background thread
    bool openLocked(std::unique_lock<std::mutex>& lock);
    void closeLocked();
    void startThreadLocked();

    std::mutex mutex_;
    std::condition_variable wake_;
    std::thread thread_;
    Library library_ = Library::NotLoaded;
    bool open_ = false;
    bool failed_ = false;  // the device could not be opened; not tried again
    bool quit_ = false;
    std::chrono::steady_clock::time_point closeAt_;
    SdlLibrary sdl_;
    Mix_Chunk* chunk_ = nullptr;  // the effect that plays or played last
};

}  // namespace plindor
