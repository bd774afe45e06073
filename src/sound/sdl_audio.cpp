#include "sound/sdl_audio.h"

#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <string>
#include <mutex>
#include <vector>

#include "sound/sdl_library.h"

namespace plindor {

namespace {
constexpr int effectChannel = 0;
using Clock = std::chrono::steady_clock;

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

// The requests the window hands to the devices' thread, and what that
// thread tells back. `mutex` is never held while SDL is called, so the
// window never waits on a device; the devices' thread lives on its own copy
// of this, so that it may outlive the game when an open never returns.
struct SdlAudio::Shared {
    std::mutex mutex;
    std::condition_variable wake;
    enum class Library { NotLoaded, Loading, Ready, Missing } library = Library::NotLoaded;
    bool open = false;          // the effects' device
    bool failed = false;        // it could not be opened; not tried again
    bool musicOpen = false;     // the music's device
    bool musicFailed = false;
    bool opening = false;       // the devices' thread is inside one of SDL's opens
    bool quit = false;
    bool openWanted = false;
    bool musicWanted = false;
    std::vector<std::uint8_t> wave;  // the effect to start
    bool waveWaiting = false;
    bool waveStarting = false;       // taken by the devices' thread, not yet started
    unsigned stopsAsked = 0, stopsDone = 0;
    unsigned stopsBeforeStart = 0;   // the stops asked for before the starting effect
    Clock::time_point closeAt, musicCloseAt;
    // Set on the devices' thread when an effect starts, cleared by SDL_mixer
    // when it ends or is halted.
    std::atomic<bool> sounding{false};

    // The music, called by SDL's audio thread under renderMutex.
    std::mutex renderMutex;
    std::function<void(std::int16_t*, int)> music;
    std::function<bool()> musicActive;

    // The devices' thread's own.
    SdlLibrary sdl;
    Mix_Chunk* chunk = nullptr;  // the effect that plays or played last
    SDL_AudioDeviceID musicDevice = 0;

    // Whether an effect waits, starts or sounds that no stop() has silenced.
    bool effectBusy() const {
        return waveWaiting || (waveStarting && stopsAsked == stopsBeforeStart) ||
               (sounding && stopsAsked == stopsDone);
    }
    bool musicPlays() {
        std::lock_guard lock(renderMutex);
        return musicActive && musicActive();
    }
    void run();
    bool startAudio();
    void openDevice();
    void closeDevice();
    void openMusicDevice();
    void closeMusicDevice();
    void startEffect(std::span<const std::uint8_t> wave);
};

namespace {
// SDL_mixer reports an ended channel without saying whose device it was;
// only one is ever open.
std::atomic<SdlAudio::Shared*> deviceOpen{nullptr};

void effectEnded(int channel) {
    if (channel != effectChannel) return;
    if (auto* s = deviceOpen.load()) s->sounding = false;
}

void renderMusic(void* shared, Uint8* stream, int bytes) {
    auto* s = static_cast<SdlAudio::Shared*>(shared);
    std::lock_guard lock(s->renderMutex);
    if (s->music) s->music(reinterpret_cast<std::int16_t*>(stream), bytes / 4);
    else std::memset(stream, 0, std::size_t(bytes));
}
}  // namespace

SdlAudio::SdlAudio() : shared_(std::make_shared<Shared>()) {}

SdlAudio::~SdlAudio() {
    std::unique_lock lock(shared_->mutex);
    shared_->quit = true;
    shared_->wake.notify_all();
    if (!thread_.joinable()) return;
    // A device stuck in its open is left to the end of the process rather
    // than holding the game open.
    const bool stuck = shared_->opening;
    lock.unlock();
    if (stuck) thread_.detach();
    else thread_.join();
}

void SdlAudio::openInBackground() {
    std::lock_guard lock(shared_->mutex);
    if (shared_->library != Shared::Library::NotLoaded) return;
    shared_->library = Shared::Library::Loading;
    thread_ = std::thread([shared = shared_] { shared->run(); });
}

void SdlAudio::setMusic(std::function<void(std::int16_t*, int)> render, std::function<bool()> active) {
    std::lock_guard lock(shared_->renderMutex);
    shared_->music = std::move(render);
    shared_->musicActive = std::move(active);
}

void SdlAudio::detachMusic() {
    {
        std::lock_guard lock(shared_->renderMutex);
        shared_->music = nullptr;
        shared_->musicActive = nullptr;
    }
    std::lock_guard lock(shared_->mutex);
    shared_->musicCloseAt = Clock::now();
    shared_->wake.notify_all();
}

void SdlAudio::musicStarting() {
    openInBackground();
    std::lock_guard lock(shared_->mutex);
    shared_->musicCloseAt = Clock::now() + musicIdleClose;
    if (!shared_->musicOpen && !shared_->musicFailed) shared_->musicWanted = true;
    shared_->wake.notify_all();
}

bool SdlAudio::isOpen() {
    openInBackground();
    std::unique_lock lock(shared_->mutex);
    shared_->openWanted = true;
    shared_->closeAt = Clock::now() + effectsIdleClose;
    shared_->wake.notify_all();
    shared_->wake.wait(lock, [this] {
        return shared_->library == Shared::Library::Missing ||
               (shared_->library == Shared::Library::Ready && !shared_->openWanted && !shared_->opening);
    });
    return shared_->open;
}

bool SdlAudio::play(std::span<const std::uint8_t> wave) {
    const std::size_t length = riffLength(wave);
    if (length == 0) return false;
    openInBackground();
    std::lock_guard lock(shared_->mutex);
    if (shared_->library == Shared::Library::Missing || shared_->failed || shared_->quit) return false;
    if (shared_->effectBusy()) return false;  // the earlier effect plays on
    // The devices' thread keeps its own copy, so the caller's buffer may
    // change as soon as this returns.
    shared_->wave.assign(wave.begin(), wave.begin() + std::ptrdiff_t(length));
    shared_->waveWaiting = true;
    shared_->closeAt = Clock::now() + effectsIdleClose;
    shared_->wake.notify_all();
    return true;
}

void SdlAudio::stop() {
    std::lock_guard lock(shared_->mutex);
    shared_->waveWaiting = false;
    ++shared_->stopsAsked;
    shared_->wake.notify_all();
}

void SdlAudio::Shared::run() {
    SdlLibrary loaded;
    const bool ok = loaded.load();
    std::unique_lock lock(mutex);
    sdl = loaded;
    library = ok ? Library::Ready : Library::Missing;
    wake.notify_all();
    while (ok && !quit) {
        const auto hasWork = [this] {
            const auto now = Clock::now();
            return quit || waveWaiting || stopsAsked != stopsDone || openWanted || musicWanted ||
                   (open && now >= closeAt) || (musicOpen && now >= musicCloseAt);
        };
        if (open || musicOpen) {
            auto until = Clock::time_point::max();
            if (open) until = std::min(until, closeAt);
            if (musicOpen) until = std::min(until, musicCloseAt);
            wake.wait_until(lock, until, hasWork);
        } else {
            wake.wait(lock, hasWork);
        }
        if (quit) break;

        const unsigned stops = stopsAsked;
        const bool halt = stops != stopsDone;
        std::vector<std::uint8_t> effect;
        const bool start = waveWaiting;
        if (start) {
            effect.swap(wave);
            waveWaiting = false;
            waveStarting = true;
            stopsBeforeStart = stops;
        }
        const bool toOpen = (start || openWanted) && !open && !failed;
        const bool toOpenMusic = musicWanted && !musicOpen && !musicFailed;
        openWanted = musicWanted = false;
        opening = toOpen || toOpenMusic;
        const auto now = Clock::now();
        const bool idle = open && !start && !halt && now >= closeAt;
        const bool musicIdle = musicOpen && !toOpenMusic && now >= musicCloseAt;
        lock.unlock();

        // The effect first: a press's click is not to wait for the music's open.
        if (halt && open) sdl.Mix_HaltChannel(effectChannel);
        if (toOpen) openDevice();
        if (start && open) startEffect(effect);
        if (toOpenMusic) openMusicDevice();
        const bool close = idle && sdl.Mix_Playing(-1) == 0;
        const bool closeMusic = musicIdle && !musicPlays();
        if (close) closeDevice();
        if (closeMusic) closeMusicDevice();

        lock.lock();
        if (idle && !close) closeAt = Clock::now() + effectsIdleClose;
        if (musicIdle && !closeMusic) musicCloseAt = Clock::now() + musicIdleClose;
        stopsDone = stops;
        waveStarting = false;
        opening = false;
        wake.notify_all();
    }
    lock.unlock();
    closeMusicDevice();
    closeDevice();
    if (ok) {
        sdl.SDL_Quit();  // frees what SDL keeps, its hints among it
        // SDL keeps data for each thread that calls it; this one is not SDL's own.
        sdl.SDL_TLSCleanup();
    }
}

// SDL's audio, once more for each device to be opened (each close ends
// one); on the devices' thread, with `mutex` free: SDL may take its time.
bool SdlAudio::Shared::startAudio() {
    // SDL must leave SIGINT and SIGTERM to the game, which ends cleanly on them.
    sdl.SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    return sdl.SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
}

void SdlAudio::Shared::openDevice() {
    bool ok = startAudio();
    if (ok && sdl.Mix_OpenAudioDevice(sampleRate, AUDIO_S16SYS, 2, bufferFrames, nullptr, 0) != 0) {
        sdl.SDL_QuitSubSystem(SDL_INIT_AUDIO);
        ok = false;
    }
    if (ok) {
        sdl.Mix_AllocateChannels(1);
        sounding = false;
        deviceOpen = this;
        sdl.Mix_ChannelFinished(&effectEnded);
    }
    std::lock_guard lock(mutex);
    open = ok;
    failed = !ok;
    closeAt = Clock::now() + effectsIdleClose;
}

void SdlAudio::Shared::closeDevice() {
    if (!open) return;
    sdl.Mix_HaltChannel(-1);
    sdl.Mix_ChannelFinished(nullptr);
    deviceOpen = nullptr;
    sounding = false;
    if (chunk) sdl.Mix_FreeChunk(chunk);
    chunk = nullptr;
    sdl.Mix_CloseAudio();
    sdl.SDL_QuitSubSystem(SDL_INIT_AUDIO);
    std::lock_guard lock(mutex);
    open = false;
}

void SdlAudio::Shared::openMusicDevice() {
    bool ok = startAudio();
    if (ok) {
        // The disk driver takes a device's name for the file it writes; the
        // effects' device has the one it was given, the music one beside it.
        std::string name;
        const char* driver = sdl.SDL_GetCurrentAudioDriver();
        if (driver && std::strcmp(driver, "disk") == 0) {
            const char* file = std::getenv("SDL_DISKAUDIOFILE");
            name = std::string(file && *file ? file : "sdlaudio.raw") + ".music";
        }
        // No changes allowed: SDL converts to what the hardware wants, and
        // the music is rendered at exactly sampleRate.
        SDL_AudioSpec want{};
        want.freq = sampleRate;
        want.format = AUDIO_S16SYS;
        want.channels = 2;
        want.samples = musicBufferFrames;
        want.callback = &renderMusic;
        want.userdata = this;
        SDL_AudioSpec have{};
        musicDevice = sdl.SDL_OpenAudioDevice(name.empty() ? nullptr : name.c_str(), 0, &want, &have, 0);
        if (musicDevice == 0) {
            sdl.SDL_QuitSubSystem(SDL_INIT_AUDIO);
            ok = false;
        } else {
            sdl.SDL_PauseAudioDevice(musicDevice, 0);
        }
    }
    std::lock_guard lock(mutex);
    musicOpen = ok;
    musicFailed = !ok;
    musicCloseAt = Clock::now() + musicIdleClose;
}

void SdlAudio::Shared::closeMusicDevice() {
    if (!musicOpen) return;
    sdl.SDL_CloseAudioDevice(musicDevice);  // waits for a render under way
    musicDevice = 0;
    sdl.SDL_QuitSubSystem(SDL_INIT_AUDIO);
    std::lock_guard lock(mutex);
    musicOpen = false;
}

void SdlAudio::Shared::startEffect(std::span<const std::uint8_t> effect) {
    if (sdl.Mix_Playing(effectChannel)) return;  // the earlier effect plays on
    Mix_Chunk* loaded = sdl.Mix_LoadWAV_RW(sdl.SDL_RWFromConstMem(effect.data(), int(effect.size())), 1);
    if (!loaded) return;
    if (chunk) sdl.Mix_FreeChunk(chunk);
    chunk = loaded;
    sounding = true;  // before it starts: a short effect may end at once
    if (sdl.Mix_PlayChannelTimed(effectChannel, chunk, 0, -1) != effectChannel) sounding = false;
}

}  // namespace plindor
