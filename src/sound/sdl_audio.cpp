#include "sound/sdl_audio.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <mutex>
#include <optional>
#include <vector>

#include "sound/library_loading.h"
#include "sound/pulse_samples.h"
#include "sound/sdl_library.h"

namespace plindor {

namespace {
constexpr int effectChannel = 0;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// While the device is open, how often its thread looks whether SDL has
// told of it going.
constexpr auto checkEvery = 500ms;
// While the device is away, the music goes on in silence in steps of this.
constexpr auto silentStep = 100ms;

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

void ignoreAlsa(const char*, int, const char*, int, const char*, ...) {}

// ALSA writes every failure to look for a card to the terminal, several
// lines for each open SDL tries where there is none; the game says once
// that its sound is off instead. SDL loads the same libasound, so its
// handler is the one set here.
void quietAlsa() {
    void* alsa = openLibrary("libasound.so.2");
    if (!alsa) return;
    using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
    int (*set)(Handler) = nullptr;
    if (findFunction(alsa, set, "snd_lib_error_set_handler")) set(&ignoreAlsa);
}

// Whether the PulseAudio socket the game would use is served by PipeWire
// (pipewire-pulse, as on Debian's and Ubuntu's desktops). There SDL's own
// PipeWire driver costs the server a fifth of what the PulseAudio protocol
// does; elsewhere a PipeWire daemon may be running for screen sharing only,
// with no sound behind it.
bool pulseIsPipeWire() {
    std::string path;
    if (const char* server = std::getenv("PULSE_SERVER")) {
        if (std::strncmp(server, "unix:", 5) != 0) return false;
        path = server + 5;
    } else if (const char* runtime = std::getenv("XDG_RUNTIME_DIR")) {
        path = std::string(runtime) + "/pulse/native";
    }
    sockaddr_un address{};
    if (path.empty() || path.size() >= sizeof address.sun_path) return false;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.data(), path.size());
    const int s = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (s < 0) return false;
    ucred peer{};
    socklen_t size = sizeof peer;
    const bool connected = connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
                           getsockopt(s, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0;
    close(s);
    if (!connected) return false;
    char name[32] = {};
    const int comm = open(("/proc/" + std::to_string(peer.pid) + "/comm").c_str(), O_RDONLY | O_CLOEXEC);
    if (comm < 0) return false;
    const ssize_t n = read(comm, name, sizeof name - 1);
    close(comm);
    return n > 0 && std::strncmp(name, "pipewire", 8) == 0;
}

// Whether the sound server may play the effects: where SDL would use a
// sound server's own driver, never where the user has named another (the
// disk or dummy driver, ALSA).
bool serverAllowed() {
    const char* driver = std::getenv("SDL_AUDIODRIVER");
    if (!driver || !*driver) return true;
    return std::strncmp(driver, "pulseaudio", 10) == 0 || std::strncmp(driver, "pipewire", 8) == 0;
}

// How long the devices' thread waits for the server's first connection
// before it opens anything, so that the effects' device is not opened
// beside the music only to be closed a moment later.
constexpr auto serverSettle = 500ms;

void sayNoSound() { std::fputs("plindor: no sound device; sound is off\n", stderr); }

// How long `frames` at `rate` last, in microseconds rounded up.
constexpr std::chrono::microseconds lengthOf(std::int64_t frames, std::int64_t rate) {
    return std::chrono::microseconds((frames * 1000000 + rate - 1) / rate);
}

// The period PipeWire's streams of the game ask for ("FRAMES/RATE"); none
// where it is not set or not understood.
std::optional<std::chrono::microseconds> askedPipeWirePeriod() {
    const char* latency = std::getenv("PIPEWIRE_LATENCY");
    unsigned frames = 0, rate = 0;
    if (!latency || std::sscanf(latency, "%u/%u", &frames, &rate) != 2 || frames == 0 || rate == 0) return {};
    return lengthOf(frames, rate);
}
}  // namespace

void SdlAudio::askShortPipeWirePeriod() { setenv("PIPEWIRE_LATENCY", pipeWirePeriod, 0); }

// The requests the window hands to the device's thread, and what that
// thread tells back. `mutex` is never held while SDL is called, so the
// window never waits on a device; the device's thread lives on its own copy
// of this, so that it may outlive the game when an open never returns.
struct SdlAudio::Shared {
    std::mutex mutex;
    std::condition_variable wake;
    enum class Library { NotLoaded, Loading, Ready, Missing } library = Library::NotLoaded;
    bool open = false;
    bool opening = false;       // the device's thread is inside SDL's open
    bool quit = false;
    bool openWanted = false;    // by isOpen()
    bool musicWanted = false;
    Clock::time_point retryAt{};  // no open is tried for the music before this
    Clock::time_point triedAt{};  // the last open tried
    std::vector<std::uint8_t> wave;  // the effect to start
    bool waveWaiting = false;
    bool waveStarting = false;       // taken by the device's thread, not yet started
    unsigned stopsAsked = 0, stopsDone = 0;
    unsigned stopsBeforeStart = 0;   // the stops asked for before the starting effect
    Clock::time_point closeAt, musicCloseAt;
    bool musicOpen = false;     // the music's device; the effects' is open meanwhile
    // Set on the device's thread when an effect starts, cleared by SDL_mixer
    // when it ends or is halted.
    std::atomic<bool> sounding{false};

    // The music, called under renderMutex by SDL's audio thread, or by the
    // device's thread while the device is away.
    std::mutex renderMutex;
    std::function<void(std::int16_t*, int)> music;
    std::function<bool()> musicActive;

    // The effects held by the sound server: started on the device's thread,
    // and used from the window's once `serverStarted` says so.
    PulseSamples samples;
    std::vector<std::vector<std::uint8_t>> serverWaves;
    std::atomic<bool> serverStarted{false};
    bool serverReady() { return serverStarted && samples.ready(); }

    // The device's thread's own.
    SdlLibrary sdl;
    Mix_Chunk* chunk = nullptr;  // the effect that plays or played last
    SDL_AudioDeviceID musicDevice = 0;
    bool everFailed = false;     // "sound is off" has been said
    bool away = false;           // the device went while the music played
    Clock::time_point silentUpTo;  // how far the music has gone on in silence

    // Whether an effect waits, starts or sounds that no stop() has silenced.
    bool effectBusy() const {
        return waveWaiting || (waveStarting && stopsAsked == stopsBeforeStart) ||
               (sounding && stopsAsked == stopsDone);
    }
    bool musicPlays() {
        std::lock_guard lock(renderMutex);
        return musicActive && musicActive();
    }
    bool openDue(Clock::time_point now) const {
        return ((openWanted && !open) || (musicWanted && !musicOpen)) && now >= retryAt;
    }
    Clock::time_point nextCheck() const;
    void run();
    void openDevice();
    void closeDevice();
    void openMusicDevice();
    void closeMusicDevice();
    void startEffect(std::span<const std::uint8_t> wave);
    void goOnInSilence();
    bool deviceGone();
};

namespace {
// SDL_mixer reports an ended channel without saying whose device it was;
// only one is ever open.
std::atomic<SdlAudio::Shared*> deviceOpen{nullptr};

void effectEnded(int channel) {
    if (channel != effectChannel) return;
    if (auto* s = deviceOpen.load()) s->sounding = false;
}

// The music's device asks for its buffers here.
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

void SdlAudio::useServerEffects(std::vector<std::vector<std::uint8_t>> waves) {
    std::lock_guard lock(shared_->mutex);
    if (shared_->library == Shared::Library::NotLoaded) shared_->serverWaves = std::move(waves);
}

bool SdlAudio::effectsFromServer() { return shared_->serverReady(); }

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
    std::lock_guard lock(shared_->mutex);
    shared_->musicCloseAt = std::max(shared_->musicCloseAt, Clock::now() + musicIdleClose);
    shared_->musicWanted = true;
    shared_->wake.notify_all();
}

bool SdlAudio::isOpen() {
    openInBackground();
    std::unique_lock lock(shared_->mutex);
    shared_->openWanted = true;
    shared_->closeAt = std::max(shared_->closeAt, Clock::now() + effectsIdleClose);
    shared_->wake.notify_all();
    shared_->wake.wait(lock, [this] {
        return shared_->library == Shared::Library::Missing ||
               (shared_->library == Shared::Library::Ready && !shared_->opening &&
                (!shared_->openWanted || Clock::now() < shared_->retryAt));
    });
    return shared_->open;
}

bool SdlAudio::play(std::span<const std::uint8_t> wave) {
    const std::size_t length = riffLength(wave);
    if (length == 0) return false;
    openInBackground();
    std::lock_guard lock(shared_->mutex);
    if (shared_->library == Shared::Library::Missing || shared_->quit) return false;
    if (shared_->serverStarted && shared_->samples.sounding()) return false;  // the earlier effect plays on
    if (!shared_->open && Clock::now() < shared_->triedAt + pressRetryAfter && !shared_->serverReady())
        return false;  // no device, for now
    if (shared_->effectBusy()) return false;  // the earlier effect plays on
    if (shared_->serverStarted) {
        bool handled = false;
        const bool played = shared_->samples.play(wave.first(length), handled);
        if (handled) return played;
    }
    // The device's thread keeps its own copy, so the caller's buffer may
    // change as soon as this returns.
    shared_->wave.assign(wave.begin(), wave.begin() + std::ptrdiff_t(length));
    shared_->waveWaiting = true;
    shared_->closeAt = std::max(shared_->closeAt, Clock::now() + effectsIdleClose);
    shared_->wake.notify_all();
    return true;
}

void SdlAudio::stop() {
    std::lock_guard lock(shared_->mutex);
    if (shared_->serverStarted) shared_->samples.stop();
    shared_->waveWaiting = false;
    ++shared_->stopsAsked;
    shared_->wake.notify_all();
}

// When the device's thread has something to do without being asked: close
// the device, see whether it is still there, try it again, or take the
// music on in silence.
Clock::time_point SdlAudio::Shared::nextCheck() const {
    const auto now = Clock::now();
    if (open || musicOpen) return std::min({open ? closeAt : now + checkEvery, musicOpen ? musicCloseAt : now + checkEvery, now + checkEvery});
    auto at = Clock::time_point::max();
    if (musicWanted) at = std::max(retryAt, now);
    if (away) at = std::min(at, now + silentStep);
    return at;
}

void SdlAudio::Shared::run() {
    quietAlsa();
    std::vector<std::vector<std::uint8_t>> waves;
    {
        std::lock_guard lock(mutex);
        waves.swap(serverWaves);
    }
    const bool pipeWire = pulseIsPipeWire();
    // The period the effects' streams ask for: through PipeWire the one the
    // game's SDL streams ask for, elsewhere the music's buffer. The server is
    // not to be asked for a shorter period by the effects than by the music.
    constexpr auto musicBuffer = lengthOf(musicBufferFrames, sampleRate);
    const auto period = pipeWire ? askedPipeWirePeriod().value_or(musicBuffer) : musicBuffer;
    const bool viaServer = !waves.empty() && serverAllowed() && samples.start(std::move(waves), period);
    serverStarted = viaServer;
    SdlLibrary loaded;
    const bool ok = loaded.load();
    if (!ok) sayNoSound();
    std::unique_lock lock(mutex);
    // SDL's own choice, unless the user has made one: PipeWire's driver
    // where PipeWire serves the sound, PulseAudio's and the rest after it.
    if (ok && !std::getenv("SDL_AUDIODRIVER") && pipeWire)
        loaded.SDL_SetHint(SDL_HINT_AUDIODRIVER, "pipewire,pulseaudio,alsa");
    sdl = loaded;
    if (viaServer) {
        lock.unlock();
        samples.waitSettled(serverSettle);
        lock.lock();
    }
    library = ok ? Library::Ready : Library::Missing;
    wake.notify_all();
    while (ok && !quit) {
        const auto until = nextCheck();
        // Woken early by a request that brings the next check forward (music
        // that now wants a device tried again later), it waits for that.
        const auto hasWork = [this, until] {
            return quit || waveWaiting || stopsAsked != stopsDone || openDue(Clock::now()) || nextCheck() < until;
        };
        if (until == Clock::time_point::max()) wake.wait(lock, hasWork);
        else wake.wait_until(lock, until, hasWork);
        if (quit) break;

        const auto now = Clock::now();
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
        const bool retry = now >= retryAt;
        // Where the server plays the effects, the music's device opens alone.
        const bool elsewhere = serverReady();
        const bool toOpen = !open && (start || ((openWanted || (musicWanted && !elsewhere)) && retry));
        const bool toOpenMusic = !musicOpen && musicWanted && retry;
        if (toOpen || toOpenMusic) openWanted = musicWanted = false;
        opening = toOpen || toOpenMusic;
        const bool idle = open && !start && !halt && now >= closeAt;
        const bool wasOpen = open || musicOpen;
        lock.unlock();

        // The effect first: a press's click is not to wait for anything else.
        if (halt && open) sdl.Mix_HaltChannel(effectChannel);
        if (toOpen) openDevice();
        if (start && open) startEffect(effect);
        // The music's device only beside the effects' (opened the other way
        // round, the effects' would open while the music plays), or alone
        // where the server plays the effects. A server that has gone is
        // looked for again with the devices.
        if (toOpenMusic && (open || elsewhere)) openMusicDevice();
        if ((toOpen || toOpenMusic) && serverStarted && !elsewhere) samples.retry();
        const bool gone = wasOpen && deviceGone();
        const bool musicOn = musicPlays();
        const bool closeMusic = gone || (musicOpen && !musicOn && Clock::now() >= musicCloseAt);
        if (closeMusic) closeMusicDevice();
        const bool close = gone || (idle && (!musicOpen || elsewhere) && sdl.Mix_Playing(-1) == 0);
        if (close) closeDevice();
        // Devices that went, or that could not be opened, while the music
        // would play: it goes on in silence until they are back.
        const bool missed = (toOpen || toOpenMusic) && !musicOpen && musicOn && !away;
        if (gone || missed) {
            away = musicOn;
            silentUpTo = Clock::now();
        }
        if (!musicOpen) goOnInSilence();

        lock.lock();
        if (idle && !close) closeAt = Clock::now() + effectsIdleClose;
        if (musicOpen && musicOn) musicCloseAt = Clock::now() + musicIdleClose;
        if (gone) retryAt = Clock::now() + retryAfter;
        // While the music would play, its device is tried again and again,
        // as seldom as the retries allow.
        if (!musicOpen && away) musicWanted = true;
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

// Whether the open device has gone (a sound server that died, a headset
// unplugged): SDL says so with an event, and goes on asking for sound as
// though it played.
bool SdlAudio::Shared::deviceGone() {
    bool removed = false;
    SDL_Event events[16];
    for (int n; (n = sdl.SDL_PeepEvents(events, 16, SDL_GETEVENT, SDL_AUDIODEVICEADDED, SDL_AUDIODEVICEREMOVED)) > 0;)
        for (int i = 0; i < n; ++i)
            removed = removed || (events[i].type == SDL_AUDIODEVICEREMOVED && !events[i].adevice.iscapture);
    return removed;
}

// SDL tells of devices gone through its events.
constexpr Uint32 subsystems = SDL_INIT_AUDIO | SDL_INIT_EVENTS;

// On the device's thread, with `mutex` free: SDL may take its time.
void SdlAudio::Shared::openDevice() {
    // SDL must leave SIGINT and SIGTERM to the game, which ends cleanly on them.
    sdl.SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    bool ok = sdl.SDL_InitSubSystem(subsystems) == 0;
    ok = ok && sdl.Mix_OpenAudioDevice(sampleRate, AUDIO_S16SYS, 2, bufferFrames, nullptr, 0) == 0;
    if (!ok) {
        // Quit, so that the next try looks for a driver afresh: the sound
        // server may be back by then.
        sdl.SDL_QuitSubSystem(subsystems);
    }
    if (ok) {
        sdl.Mix_AllocateChannels(1);
        sounding = false;
        deviceOpen = this;
        sdl.Mix_ChannelFinished(&effectEnded);
    } else if (!everFailed) {
        everFailed = true;
        sayNoSound();
    }
    std::lock_guard lock(mutex);
    open = ok;
    triedAt = Clock::now();
    if (!ok) retryAt = Clock::now() + retryAfter;
    closeAt = std::max(closeAt, Clock::now() + effectsIdleClose);
}

void SdlAudio::Shared::openMusicDevice() {
    bool ok = sdl.SDL_InitSubSystem(subsystems) == 0;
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
        ok = musicDevice != 0;
        if (ok) sdl.SDL_PauseAudioDevice(musicDevice, 0);
        else sdl.SDL_QuitSubSystem(subsystems);
    }
    std::lock_guard lock(mutex);
    musicOpen = ok;
    if (ok) away = false;
    else retryAt = Clock::now() + retryAfter;
    musicCloseAt = std::max(musicCloseAt, Clock::now() + musicIdleClose);
}

void SdlAudio::Shared::closeMusicDevice() {
    if (!musicOpen) return;
    sdl.SDL_CloseAudioDevice(musicDevice);  // waits for a render under way
    musicDevice = 0;
    sdl.SDL_QuitSubSystem(subsystems);
    std::lock_guard lock(mutex);
    musicOpen = false;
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
    sdl.SDL_QuitSubSystem(subsystems);
    std::lock_guard lock(mutex);
    open = false;
}

// While the device is away, the music is rendered into nothing as time
// passes, so that a tune still ends when it would have and the next one
// follows.
void SdlAudio::Shared::goOnInSilence() {
    if (!away) return;
    if (!musicPlays()) {
        away = false;
        return;
    }
    // In the pieces the music's device would ask for.
    constexpr auto step = std::chrono::microseconds(musicBufferFrames * 1000000LL / sampleRate);
    const auto now = Clock::now();
    std::vector<std::int16_t> nowhere(2 * musicBufferFrames);
    while (silentUpTo + step <= now) {
        {
            std::lock_guard lock(renderMutex);
            if (!music) break;
            music(nowhere.data(), musicBufferFrames);
        }
        silentUpTo += step;
    }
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
