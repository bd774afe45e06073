#include "sound/fluid_music.h"

#include <dlfcn.h>
#include <fluidsynth.h>

#include <cstring>
#include <filesystem>

#include "sound/sdl_audio.h"

namespace plindor {

// The functions of libfluidsynth the game uses, found at run time.
struct FluidMusic::Api {
#define PLINDOR_FLUID_FUNCTION(name) decltype(&::name) name = nullptr
    PLINDOR_FLUID_FUNCTION(fluid_set_log_function);
    PLINDOR_FLUID_FUNCTION(fluid_audio_driver_register);
    PLINDOR_FLUID_FUNCTION(new_fluid_settings);
    PLINDOR_FLUID_FUNCTION(delete_fluid_settings);
    PLINDOR_FLUID_FUNCTION(fluid_settings_setnum);
    PLINDOR_FLUID_FUNCTION(fluid_settings_setint);
    PLINDOR_FLUID_FUNCTION(fluid_settings_setstr);
    PLINDOR_FLUID_FUNCTION(new_fluid_synth);
    PLINDOR_FLUID_FUNCTION(delete_fluid_synth);
    PLINDOR_FLUID_FUNCTION(fluid_synth_sfload);
    PLINDOR_FLUID_FUNCTION(fluid_synth_write_s16);
    PLINDOR_FLUID_FUNCTION(fluid_synth_all_sounds_off);
    PLINDOR_FLUID_FUNCTION(new_fluid_player);
    PLINDOR_FLUID_FUNCTION(delete_fluid_player);
    PLINDOR_FLUID_FUNCTION(fluid_player_add_mem);
    PLINDOR_FLUID_FUNCTION(fluid_player_play);
    PLINDOR_FLUID_FUNCTION(fluid_player_stop);
    PLINDOR_FLUID_FUNCTION(fluid_player_get_status);
    PLINDOR_FLUID_FUNCTION(fluid_player_set_tick_callback);
#undef PLINDOR_FLUID_FUNCTION

    bool load() {
        void* lib = dlopen("libfluidsynth.so.3", RTLD_NOW | RTLD_LOCAL);
        if (!lib) return false;
        bool all = true;
        auto find = [&](auto& fn, const char* name) {
            fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(dlsym(lib, name));
            all = all && fn;
        };
#define PLINDOR_FIND(name) find(name, #name)
        PLINDOR_FIND(fluid_set_log_function);
        PLINDOR_FIND(fluid_audio_driver_register);
        PLINDOR_FIND(new_fluid_settings);
        PLINDOR_FIND(delete_fluid_settings);
        PLINDOR_FIND(fluid_settings_setnum);
        PLINDOR_FIND(fluid_settings_setint);
        PLINDOR_FIND(fluid_settings_setstr);
        PLINDOR_FIND(new_fluid_synth);
        PLINDOR_FIND(delete_fluid_synth);
        PLINDOR_FIND(fluid_synth_sfload);
        PLINDOR_FIND(fluid_synth_write_s16);
        PLINDOR_FIND(fluid_synth_all_sounds_off);
        PLINDOR_FIND(new_fluid_player);
        PLINDOR_FIND(delete_fluid_player);
        PLINDOR_FIND(fluid_player_add_mem);
        PLINDOR_FIND(fluid_player_play);
        PLINDOR_FIND(fluid_player_stop);
        PLINDOR_FIND(fluid_player_get_status);
        PLINDOR_FIND(fluid_player_set_tick_callback);
#undef PLINDOR_FIND
        return all;
    }
};

FluidMusic::FluidMusic(SdlAudio& audio, std::string soundfont)
    : audio_(audio), soundfont_(std::move(soundfont)), api_(std::make_unique<Api>()) {
    audio_.setMusic([this](std::int16_t* out, int frames) { render(out, frames); },
                    [this] { return active_.load(); });
}

FluidMusic::~FluidMusic() {
    audio_.detachMusic();  // no more rendering from here on
    if (preparing_.joinable()) preparing_.join();
    std::lock_guard lock(mutex_);
    if (player_) api_->delete_fluid_player(player_);
    if (fluid_) api_->delete_fluid_synth(fluid_);
    if (settings_) api_->delete_fluid_settings(settings_);
}

std::string FluidMusic::findSoundfont() {
    for (const char* path : {"/usr/share/sounds/sf2/default-GM.sf2", "/usr/share/sounds/sf3/default-GM.sf3",
                             "/usr/share/sounds/sf2/default-GM.sf3", "/usr/share/sounds/sf2/TimGM6mb.sf2",
                             "/usr/share/sounds/sf2/FluidR3_GM.sf2"}) {
        std::error_code ec;
        if (std::filesystem::is_regular_file(path, ec)) return path;
    }
    return {};
}

void FluidMusic::prepareSynth() {
    fluid_settings_t* settings = nullptr;
    fluid_synth_t* synth = nullptr;
    bool ok = api_->load();
    if (ok) {
        // The game says nothing about its music; neither does the synthesiser.
        for (int level = FLUID_PANIC; level <= FLUID_DBG; ++level) api_->fluid_set_log_function(level, nullptr, nullptr);
        // The synthesiser renders into the game's own device and needs none of
        // its audio drivers; left registered, each would look for its sound
        // system while the settings are made, SDL's among them, which waits
        // for as long as the game's device takes to open.
        const char* noDrivers[] = {nullptr};
        api_->fluid_audio_driver_register(noDrivers);
        settings = api_->new_fluid_settings();
        ok = settings != nullptr;
    }
    if (ok) {
        api_->fluid_settings_setnum(settings, "synth.sample-rate", SdlAudio::sampleRate);
        api_->fluid_settings_setstr(settings, "player.timing-source", "sample");  // driven by rendering
        api_->fluid_settings_setint(settings, "synth.polyphony", 96);
        api_->fluid_settings_setint(settings, "synth.chorus.active", 0);
        api_->fluid_settings_setnum(settings, "synth.gain", 0.6);
        synth = api_->new_fluid_synth(settings);
        ok = synth && api_->fluid_synth_sfload(synth, soundfont_.c_str(), 1) != FLUID_FAILED;
    }
    std::lock_guard lock(mutex_);
    settings_ = settings;
    fluid_ = ok ? synth : nullptr;
    if (!ok && synth) api_->delete_fluid_synth(synth);
    synth_ = ok ? Synth::Ready : Synth::Missing;
    if (ok && playing_) startLocked();
    if (!ok) active_ = false;
    ready_.notify_all();
}

void FluidMusic::startPreparingLocked() {
    if (synth_ != Synth::NotStarted || soundfont_.empty()) return;
    synth_ = Synth::Preparing;
    preparing_ = std::thread([this] { prepareSynth(); });
}

void FluidMusic::prepare() {
    std::lock_guard lock(mutex_);
    prepareWanted_ = true;
    if (!tune_.empty()) startPreparingLocked();  // else at the first tune: no soundfont in memory for nothing
}

bool FluidMusic::waitUntilReady() {
    std::unique_lock lock(mutex_);
    startPreparingLocked();
    ready_.wait(lock, [this] { return synth_ == Synth::Ready || synth_ == Synth::Missing || soundfont_.empty(); });
    return synth_ == Synth::Ready;
}

bool FluidMusic::load(int owner, std::vector<std::uint8_t> tune, std::uint32_t lengthTicks) {
    std::lock_guard lock(mutex_);
    if (soundfont_.empty() || synth_ == Synth::Missing) return false;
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
    {
        std::lock_guard lock(mutex_);
        if (owner != owner_ || synth_ == Synth::Missing) return;
        token_ = token;
        playing_ = true;
        endReported_ = false;
        active_ = true;
        if (synth_ == Synth::Ready) startLocked();
    }
    audio_.musicStarting();  // outside the lock: the audio thread renders under it
}

void FluidMusic::stop(int owner) {
    std::lock_guard lock(mutex_);
    if (owner != owner_) return;
    playing_ = false;
    active_ = false;
    if (player_) api_->fluid_player_stop(player_);
    if (fluid_) api_->fluid_synth_all_sounds_off(fluid_, -1);
}

void FluidMusic::rewind(int owner) {
    std::lock_guard lock(mutex_);
    if (owner != owner_) return;
    if (player_) api_->delete_fluid_player(player_);  // the next play starts afresh
    player_ = nullptr;
    if (fluid_) api_->fluid_synth_all_sounds_off(fluid_, -1);
}

void FluidMusic::unload(int owner) {
    std::lock_guard lock(mutex_);
    if (owner != owner_) return;
    if (player_) api_->delete_fluid_player(player_);
    player_ = nullptr;
    if (fluid_) api_->fluid_synth_all_sounds_off(fluid_, -1);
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

void FluidMusic::render(std::int16_t* out, int frames) {
    std::lock_guard lock(mutex_);
    if (!fluid_) {
        std::memset(out, 0, std::size_t(frames) * 4);
        return;
    }
    api_->fluid_synth_write_s16(fluid_, frames, out, 0, 2, out, 1, 2);
    if (playing_ && player_ && !endReported_ &&
        (reachedEnd_ || api_->fluid_player_get_status(player_) == FLUID_PLAYER_DONE)) {
        endReported_ = true;
        playing_ = false;
        active_ = false;
        if (ended) ended(owner_, token_);
    }
}

}  // namespace plindor
