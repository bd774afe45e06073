#include "sound/sdl_audio.h"

#include <cstring>

namespace plindor {

namespace {
constexpr int effectChannel = 0;

// The length of the RIFF image at the start of `wave`, by its own header;
// 0 when it is no RIFF WAVE image or claims more bytes than there are. Bytes
// after the image are not part of the sound.
std::size_t riffLength(std::span<const std::uint8_t> wave) {
    if (wave.size() < 12 || std::memcmp(wave.data(), "RIFF", 4) != 0 ||
        std::memcmp(wave.data() + 8, "WAVE", 4) != 0)
        return 0;
    const std::size_t body = std::size_t(wave[4]) | std::size_t(wave[5]) << 8 |
                             std::size_t(wave[6]) << 16 | std::size_t(wave[7]) << 24;
    const std::size_t total = body + 8;
    return total <= wave.size() ? total : 0;
}
}  // namespace

SdlAudio::~SdlAudio() {
    std::unique_lock lock(mutex_);
    quit_ = true;
    wake_.notify_all();
    lock.unlock();
    if (thread_.joinable()) thread_.join();
    lock.lock();
    closeLocked();
    if (library_ == Library::Ready) sdl_.SDL_Quit();  // frees what SDL keeps, its hints among it
}

void SdlAudio::startThreadLocked() {
    if (library_ != Library::NotLoaded) return;
    library_ = Library::Loading;
    thread_ = std::thread([this] { keep(); });
}

void SdlAudio::openInBackground() {
    std::lock_guard lock(mutex_);
    startThreadLocked();
}

void SdlAudio::keep() {
    SdlLibrary loaded;
    const bool ok = loaded.load();
    std::unique_lock lock(mutex_);
    sdl_ = loaded;
    library_ = ok ? Library::Ready : Library::Missing;
    wake_.notify_all();
    while (!quit_) {
        if (musicWaiting_) {
            musicWaiting_ = false;
            openLocked(lock);
            continue;
        }
        if (!open_) {
            wake_.wait(lock, [this] { return quit_ || open_ || musicWaiting_; });
            continue;
        }
        wake_.wait_until(lock, closeAt_, [this] { return quit_ || !open_ || musicWaiting_; });
        if (quit_ || !open_ || musicWaiting_ || std::chrono::steady_clock::now() < closeAt_) continue;
        const bool musicPlays = musicActive_ && musicActive_();
        if (musicPlays || sdl_.Mix_Playing(-1) > 0) closeAt_ = std::chrono::steady_clock::now() + idleClose;
        else closeLocked();
    }
    // SDL keeps data for each thread that calls it; this one is not SDL's own.
    if (library_ == Library::Ready) sdl_.SDL_TLSCleanup();
}

bool SdlAudio::openLocked(std::unique_lock<std::mutex>& lock) {
    startThreadLocked();
    wake_.wait(lock, [this] { return library_ != Library::Loading; });
    if (library_ != Library::Ready || failed_) return false;
    closeAt_ = std::chrono::steady_clock::now() + idleClose;
    if (open_) return true;
    // SDL must leave SIGINT and SIGTERM to the game, which ends cleanly on them.
    sdl_.SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (sdl_.SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        failed_ = true;
        return false;
    }
    // No changes allowed: SDL converts to what the hardware wants, and the
    // music is rendered at exactly sampleRate.
    if (sdl_.Mix_OpenAudioDevice(sampleRate, AUDIO_S16SYS, 2, bufferFrames, nullptr, 0) != 0) {
        sdl_.SDL_QuitSubSystem(SDL_INIT_AUDIO);
        failed_ = true;
        return false;
    }
    sdl_.Mix_AllocateChannels(1);
    if (music_) sdl_.Mix_HookMusic(&SdlAudio::renderMusic, this);
    open_ = true;
    wake_.notify_all();
    return true;
}

void SdlAudio::closeLocked() {
    if (!open_) return;
    sdl_.Mix_HookMusic(nullptr, nullptr);
    sdl_.Mix_HaltChannel(-1);
    if (chunk_) sdl_.Mix_FreeChunk(chunk_);
    chunk_ = nullptr;
    sdl_.Mix_CloseAudio();
    sdl_.SDL_QuitSubSystem(SDL_INIT_AUDIO);
    open_ = false;
}

void SdlAudio::renderMusic(void* self, Uint8* stream, int bytes) {
    static_cast<SdlAudio*>(self)->music_(reinterpret_cast<std::int16_t*>(stream), bytes / 4);
}

void SdlAudio::musicStarting() {
    std::lock_guard lock(mutex_);
    closeAt_ = std::chrono::steady_clock::now() + idleClose;
    // The device opens once the libraries are loaded (openInBackground).
    if (!open_ && !failed_) musicWaiting_ = true;
    wake_.notify_all();
}

void SdlAudio::close() {
    std::lock_guard lock(mutex_);
    closeLocked();
}

bool SdlAudio::isOpen() {
    std::unique_lock lock(mutex_);
    return openLocked(lock);
}

bool SdlAudio::play(std::span<const std::uint8_t> wave) {
    std::unique_lock lock(mutex_);
    if (!openLocked(lock)) return false;
    if (sdl_.Mix_Playing(effectChannel)) return false;  // the earlier effect plays on
    const std::size_t length = riffLength(wave);
    if (length == 0) return false;
    // SDL_mixer decodes the image into a chunk of its own, so the caller's
    // buffer may change as soon as this returns.
    Mix_Chunk* chunk = sdl_.Mix_LoadWAV_RW(sdl_.SDL_RWFromConstMem(wave.data(), int(length)), 1);
    if (!chunk) return false;
    if (chunk_) sdl_.Mix_FreeChunk(chunk_);
    chunk_ = chunk;
    return sdl_.Mix_PlayChannelTimed(effectChannel, chunk_, 0, -1) == effectChannel;
}

void SdlAudio::stop() {
    std::lock_guard lock(mutex_);
    if (open_) sdl_.Mix_HaltChannel(effectChannel);
}

}  // namespace plindor
