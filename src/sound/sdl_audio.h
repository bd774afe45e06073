#pragma once
// The audio device, through SDL2_mixer. The libraries are loaded in the
// background so that they never hold up the window; the device is opened
// when something is to sound and closed again after a few quiet seconds, so
// that an idle game costs no processor time. With no audio device the game
// simply stays silent.

#include <chrono>
#include <condition_variable>
#include <functional>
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

    // Starts loading the libraries in the background. (An effect played
    // before this loads them at once.)
    void openInBackground();
    // Opens the device unless it is open; false when there is none.
    bool isOpen();

    // The music: `render` fills `frames` stereo 16-bit frames at sampleRate
    // and is called on the audio thread whenever the device is open; while
    // `active` says so, the device is not closed for being idle. Set both
    // before anything sounds; close() the device before they go away.
    void setMusic(std::function<void(std::int16_t* out, int frames)> render, std::function<bool()> active) {
        music_ = std::move(render);
        musicActive_ = std::move(active);
    }
    // Music is about to sound: the device opens in the background, without
    // waiting, as soon as the libraries are loaded.
    void musicStarting();
    // Closes the device now (it opens again when next needed).
    void close();

    // WaveDevice: one effect at a time, on a channel of its own.
    bool play(std::span<const std::uint8_t> wave) override;
    void stop() override;

    // Sample frames per device buffer: small, so that a click follows the
    // press within a couple of hundredths of a second.
    static constexpr int bufferFrames = 512;
    // How long the device stays open after the last sound has ended.
    static constexpr std::chrono::seconds idleClose{5};
    static constexpr int sampleRate = 44100;

private:
    enum class Library { NotLoaded, Loading, Ready, Missing };
    void keep();                    // the background thread
    bool openLocked(std::unique_lock<std::mutex>& lock);
    void closeLocked();
    void startThreadLocked();
    static void renderMusic(void* self, Uint8* stream, int bytes);

    std::mutex mutex_;
    std::condition_variable wake_;
    std::thread thread_;
    Library library_ = Library::NotLoaded;
    bool open_ = false;
    bool failed_ = false;  // the device could not be opened; not tried again
    bool quit_ = false;
    bool musicWaiting_ = false;  // music asked for the device, which is not yet open
    std::function<void(std::int16_t*, int)> music_;
    std::function<bool()> musicActive_;
    std::chrono::steady_clock::time_point closeAt_;
    SdlLibrary sdl_;
    Mix_Chunk* chunk_ = nullptr;  // the effect that plays or played last
};

}  // namespace plindor
