#include "sound/fluid_music.h"

#include <malloc.h>
#include <fluidsynth.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "sound/library_loading.h"
#include "sound/sdl_audio.h"

namespace plindor {

namespace {
// The synthesiser's output level: the tunes are written for it.
constexpr double synthGain = 1.25;
}  // namespace

// Every function of libfluidsynth the game calls: the members and their
// lookup are both made from this one list.
#define PLINDOR_FLUID_FUNCTIONS(X)          \
    X(fluid_set_log_function)               \
    X(fluid_audio_driver_register)          \
    X(new_fluid_settings)                   \
    X(delete_fluid_settings)                \
    X(fluid_settings_setnum)                \
    X(fluid_settings_setint)                \
    X(fluid_settings_setstr)                \
    X(new_fluid_synth)                      \
    X(delete_fluid_synth)                   \
    X(fluid_synth_sfload)                   \
    X(fluid_synth_write_s16)                \
    X(fluid_synth_all_sounds_off)           \
    X(new_fluid_player)                     \
    X(delete_fluid_player)                  \
    X(fluid_player_add_mem)                 \
    X(fluid_player_play)                    \
    X(fluid_player_stop)                    \
    X(fluid_player_get_status)              \
    X(fluid_player_set_tick_callback)

// The functions of libfluidsynth, found at run time.
struct FluidMusic::Api {
#define PLINDOR_FLUID_MEMBER(name) decltype(&::name) name = nullptr;
    PLINDOR_FLUID_FUNCTIONS(PLINDOR_FLUID_MEMBER)
#undef PLINDOR_FLUID_MEMBER

    bool load() {
        void* lib = openLibrary("libfluidsynth.so.3");
        if (!lib) return false;
        bool all = true;
#define PLINDOR_FLUID_FIND(name) all = findFunction(lib, name, #name) && all;
        PLINDOR_FLUID_FUNCTIONS(PLINDOR_FLUID_FIND)
#undef PLINDOR_FLUID_FIND
        return all;
    }
};

// What the loading thread shares with the game. Once the game is gone
// (`abandoned`), the thread hands nothing over and frees what it made; the
// game, for its part, waits for the thread only once it is `done`.
struct FluidMusic::Loader {
    std::mutex mutex;
    FluidMusic* music = nullptr;  // null once abandoned
    bool done = false;
};

FluidMusic::FluidMusic(SdlAudio& audio, std::vector<std::string> soundfonts)
    : audio_(audio), api_(std::make_shared<Api>()), loader_(std::make_shared<Loader>()) {
    for (std::string& path : soundfonts)
        if (!path.empty()) soundfonts_.push_back(std::move(path));
    loader_->music = this;
    audio_.setMusic([this](std::int16_t* out, int frames) { render(out, frames); },
                    [this] { return active_.load(); });
}

FluidMusic::~FluidMusic() {
    audio_.detachMusic();  // no more rendering from here on
    bool loading;
    {
        std::lock_guard lock(loader_->mutex);
        loader_->music = nullptr;
        loading = !loader_->done;
    }
    // A soundfont may take minutes to read (a large one, a slow disk, a
    // file made to be slow): the game does not wait for it to end.
    if (preparing_.joinable()) {
        if (loading) preparing_.detach();
        else preparing_.join();
    }
    std::lock_guard lock(mutex_);
    if (player_) api_->delete_fluid_player(player_);
    if (fluid_) api_->delete_fluid_synth(fluid_);
    if (settings_) api_->delete_fluid_settings(settings_);
}

std::vector<std::string> FluidMusic::findSoundfonts() {
    std::vector<std::string> places;
    // SDL_mixer's own setting for the soundfonts to use, a list divided by
    // colons, comes first; then the places Debian puts one.
    if (const char* chosen = std::getenv("SDL_SOUNDFONTS")) {
        std::string list = chosen;
        for (std::size_t at = 0; at <= list.size();) {
            const std::size_t end = std::min(list.find(':', at), list.size());
            if (end > at) places.push_back(list.substr(at, end - at));
            at = end + 1;
        }
    }
    for (const char* path : {"/usr/share/sounds/sf2/default-GM.sf2", "/usr/share/sounds/sf3/default-GM.sf3",
                             "/usr/share/sounds/sf2/default-GM.sf3", "/usr/share/sounds/sf2/TimGM6mb.sf2",
                             "/usr/share/sounds/sf2/FluidR3_GM.sf2"})
        places.push_back(path);
    std::vector<std::string> there;
    for (const std::string& path : places) {
        std::error_code ec;
        if (std::filesystem::is_regular_file(path, ec) && std::find(there.begin(), there.end(), path) == there.end())
            there.push_back(path);
    }
    return there;
}

void FluidMusic::prepareSynth(std::shared_ptr<Loader> loader, std::shared_ptr<Api> api,
                              std::vector<std::string> soundfonts) {
    const auto abandoned = [&loader] {
        std::lock_guard lock(loader->mutex);
        return loader->music == nullptr;
    };
    fluid_settings_t* settings = nullptr;
    fluid_synth_t* synth = nullptr;
    bool ok = api->load();
    if (ok) {
        // The game says nothing about its music; neither does the synthesiser.
        for (int level = FLUID_PANIC; level <= FLUID_DBG; ++level) api->fluid_set_log_function(level, nullptr, nullptr);
        // The synthesiser renders into the game's own device and needs none of
        // its audio drivers; left registered, each would look for its sound
        // system while the settings are made, SDL's among them, which waits
        // for as long as the game's device takes to open.
        const char* noDrivers[] = {nullptr};
        api->fluid_audio_driver_register(noDrivers);
        settings = api->new_fluid_settings();
        ok = settings != nullptr;
    }
    if (ok) {
        api->fluid_settings_setnum(settings, "synth.sample-rate", SdlAudio::sampleRate);
        api->fluid_settings_setstr(settings, "player.timing-source", "sample");  // driven by rendering
        api->fluid_settings_setint(settings, "synth.polyphony", 96);
        api->fluid_settings_setint(settings, "synth.chorus.active", 0);
        api->fluid_settings_setnum(settings, "synth.gain", synthGain);
        // Only the samples of the instruments a tune plays are read into
        // memory: a large soundfont costs what a small one does.
        api->fluid_settings_setint(settings, "synth.dynamic-sample-loading", 1);
        synth = api->new_fluid_synth(settings);
        ok = false;
        // The first that loads: one that is unreadable, cut short or no
        // soundfont at all gives way to the next.
        for (std::size_t i = 0; synth && !ok && i < soundfonts.size() && !abandoned(); ++i)
            ok = api->fluid_synth_sfload(synth, soundfonts[i].c_str(), 1) != FLUID_FAILED;
        // Reading the soundfont leaves the memory of its parse behind, freed
        // but held: give it back before the music adds its own.
        malloc_trim(0);
    }
    if (!ok && synth) api->delete_fluid_synth(synth);
    if (!ok) synth = nullptr;
    std::lock_guard lock(loader->mutex);
    loader->done = true;
    if (loader->music) {
        loader->music->takeSynth(settings, synth);
    } else {
        if (synth) api->delete_fluid_synth(synth);
        if (settings) api->delete_fluid_settings(settings);
    }
}

void FluidMusic::takeSynth(fluid_settings_t* settings, fluid_synth_t* synth) {
    bool starts = false;
    {
        std::lock_guard lock(mutex_);
        settings_ = settings;
        fluid_ = synth;
        const bool ok = synth != nullptr;
        synth_ = ok ? Synth::Ready : Synth::Missing;
        starts = ok && playing_;
        if (starts) startLocked();
        if (!ok) active_ = false;
        ready_.notify_all();
    }
    // A tune asked for while the soundfont loaded sounds now.
    if (starts) audio_.musicStarting();
}

void FluidMusic::startPreparingLocked() {
    if (synth_ != Synth::NotStarted || soundfonts_.empty()) return;
    synth_ = Synth::Preparing;
    preparing_ = std::thread(&FluidMusic::prepareSynth, loader_, api_, soundfonts_);
}

void FluidMusic::prepare() {
    audio_.openInBackground();
    std::lock_guard lock(mutex_);
    prepareWanted_ = true;
    if (!tune_.empty()) startPreparingLocked();  // else at the first tune: no soundfont in memory for nothing
}

bool FluidMusic::waitUntilReady() {
    audio_.openInBackground();
    std::unique_lock lock(mutex_);
    startPreparingLocked();
    ready_.wait(lock, [this] { return synth_ == Synth::Ready || synth_ == Synth::Missing || soundfonts_.empty(); });
    return synth_ == Synth::Ready;
}

bool FluidMusic::load(int owner, std::vector<std::uint8_t> tune, std::uint32_t lengthTicks) {
    std::lock_guard lock(mutex_);
    if (soundfonts_.empty() || synth_ == Synth::Missing) return false;
    if (owner_ != 0 && owner_ != owner) return false;  // the other player holds the device
    if (player_) api_->delete_fluid_player(player_);
    player_ = nullptr;
    owner_ = owner;
    tune_ = std::move(tune);
    lengthTicks_ = lengthTicks;
    playing_ = false;
    active_ = false;
    if (prepareWanted_) startPreparingLocked();
    return true;
}

void FluidMusic::startLocked() {
    if (!player_) {
        player_ = api_->new_fluid_player(fluid_);
        if (!player_) return;
        api_->fluid_player_set_tick_callback(player_, &FluidMusic::onTick, this);
        api_->fluid_player_add_mem(player_, tune_.data(), tune_.size());
    }
    reachedEnd_ = false;
    api_->fluid_player_play(player_);
}

void FluidMusic::play(int owner, std::uint64_t token) {
    bool starts = false;
    {
        std::lock_guard lock(mutex_);
        if (owner != owner_ || synth_ == Synth::Missing) return;
        token_ = token;
        playing_ = true;
        endReported_ = false;
        endRendered_ = false;
        endedByItself_ = false;
        gainTarget_ = 1;
        active_ = true;
        starts = synth_ == Synth::Ready;
        if (starts) startLocked();
    }
    // The device is asked for once there is music to render (else when the
    // soundfont has loaded): opened earlier, its first buffer would go out
    // silent, and the tune would start a whole buffer later. Outside the
    // lock: the audio thread renders under it.
    if (starts) audio_.musicStarting();
}

void FluidMusic::stop(int owner) {
    std::lock_guard lock(mutex_);
    if (owner != owner_) return;
    playing_ = false;
    active_ = false;
    fadeOutLocked();  // first: a stopped player silences the synthesiser at once
    if (player_) api_->fluid_player_stop(player_);
}

void FluidMusic::rewind(int owner) {
    std::lock_guard lock(mutex_);
    if (owner != owner_) return;
    fadeOutLocked();
    if (player_) api_->delete_fluid_player(player_);  // the next play starts afresh
    player_ = nullptr;
}

void FluidMusic::unload(int owner) {
    std::lock_guard lock(mutex_);
    if (owner != owner_) return;
    fadeOutLocked();
    if (player_) api_->delete_fluid_player(player_);
    player_ = nullptr;
    owner_ = 0;
    tune_.clear();
    playing_ = false;
    active_ = false;
}

int FluidMusic::onTick(void* self, int tick) {
    auto* music = static_cast<FluidMusic*>(self);
    if (tick >= 0 && std::uint32_t(tick) >= music->lengthTicks_) music->reachedEnd_ = true;
    return FLUID_OK;
}

void FluidMusic::fadeOutLocked() {
    // A tune that has ended by itself is left to ring out: its last chord
    // dies away in its own time, under whatever plays next.
    if (!fluid_ || endedByItself_) return;
    if (gain_ > 0 || gainTarget_ > 0) {
        // The next few milliseconds, as the synthesiser would play them, die
        // away from the level they have now.
        std::vector<std::int16_t> next(2 * fadeFrames);
        api_->fluid_synth_write_s16(fluid_, fadeFrames, next.data(), 0, 2, next.data(), 1, 2);
        if (fadePlayed_ == fade_.size()) {
            fade_.clear();
            fadePlayed_ = 0;
        }
        for (int i = 0; i < fadeFrames; ++i) {
            const float g = gain_ * float(fadeFrames - i) / fadeFrames;
            fade_.push_back(std::int16_t(std::lround(next[2 * i] * g)));
            fade_.push_back(std::int16_t(std::lround(next[2 * i + 1] * g)));
        }
    }
    gain_ = gainTarget_ = 0;  // and what rings on in the reverberation stays muted
    api_->fluid_synth_all_sounds_off(fluid_, -1);
}

void FluidMusic::render(std::int16_t* out, int frames) {
    std::lock_guard lock(mutex_);
    // First what a fade left to play.
    const std::size_t fading = std::min(fade_.size() - fadePlayed_, std::size_t(frames) * 2);
    std::copy_n(fade_.begin() + std::ptrdiff_t(fadePlayed_), fading, out);
    fadePlayed_ += fading;
    out += fading;
    frames -= int(fading / 2);
    if (frames == 0) return;
    if (!fluid_) {
        std::memset(out, 0, std::size_t(frames) * 4);
        return;
    }
    api_->fluid_synth_write_s16(fluid_, frames, out, 0, 2, out, 1, 2);
    if (gain_ != 1 || gainTarget_ != 1) {
        const float step = 1.0f / fadeFrames;
        for (int i = 0; i < frames; ++i) {
            if (gain_ < gainTarget_) gain_ = std::min(gainTarget_, gain_ + step);
            else if (gain_ > gainTarget_) gain_ = std::max(gainTarget_, gain_ - step);
            out[2 * i] = std::int16_t(std::lround(out[2 * i] * gain_));
            out[2 * i + 1] = std::int16_t(std::lround(out[2 * i + 1] * gain_));
        }
    }
    if (playing_ && player_ && !endReported_) {
        // The end is told once the buffer that holds it has gone out, at the
        // render after it: a tune is over when it is heard to be.
        if (endRendered_) {
            endReported_ = true;
            endedByItself_ = true;
            playing_ = false;
            active_ = false;
            if (ended) ended(owner_, token_);
        } else if (reachedEnd_ || api_->fluid_player_get_status(player_) == FLUID_PLAYER_DONE) {
            endRendered_ = true;
        }
    }
}

}  // namespace plindor
