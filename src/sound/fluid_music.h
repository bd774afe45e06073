#pragma once
// The MIDI device: FluidSynth rendering into the shared audio device, with
// a General MIDI soundfont loaded once, in the background, at the first tune.
// Like SDL, libfluidsynth is loaded at run time so that it never holds up
// the window.

#include <atomic>
#include <condition_variable>
#include <memory>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "sound/mm_control.h"

struct _fluid_hashtable_t;
struct _fluid_synth_t;
struct _fluid_player_t;

namespace plindor {

class SdlAudio;

class FluidMusic : public MidiDevice {
public:
    // How long a stop, a rewind or a close takes to fade the tune out, and
    // a play to fade it in: long enough to leave no click, too short to hear.
    static constexpr int fadeFrames = 441;  // 10 ms
    // `soundfonts` are the General MIDI soundfonts to try, in order: the
    // first that loads is used; none means no music.
    explicit FluidMusic(SdlAudio& audio, std::vector<std::string> soundfonts = findSoundfonts());
    ~FluidMusic() override;
    FluidMusic(const FluidMusic&) = delete;
    FluidMusic& operator=(const FluidMusic&) = delete;

    bool load(int owner, std::vector<std::uint8_t> tune, std::uint32_t lengthTicks) override;
    void play(int owner, std::uint64_t token) override;
    void stop(int owner) override;
    void rewind(int owner) override;
    void unload(int owner) override;

    // The General MIDI soundfonts there are, in the order they are tried:
    // those of SDL_SOUNDFONTS (SDL_mixer's list of soundfonts, divided by
    // colons), then those in the places Debian puts them.
    static std::vector<std::string> findSoundfonts();
    // Starts the audio device's loading; from now on, the library and the
    // soundfont load in the background as soon as there is a tune; a tune
    // played before they are ready starts when they are.
    void prepare();
    // Prepares, and waits until the synthesiser is ready or known to be
    // missing.
    bool waitUntilReady();

private:
    struct Api;
    struct Loader;
    // The background thread: library, synthesiser, soundfont. It works on
    // its own until it hands the synthesiser over, so that the game never
    // waits for a soundfont to load, however long that takes.
    static void prepareSynth(std::shared_ptr<Loader> loader, std::shared_ptr<Api> api,
                             std::vector<std::string> soundfonts);
    void takeSynth(_fluid_hashtable_t* settings, _fluid_synth_t* synth);
    void startLocked();
    void startPreparingLocked();
    void render(std::int16_t* out, int frames);  // on the audio thread
    // What sounds now dies away over a few milliseconds, rendered here and
    // played before anything rendered later, and the synthesiser falls
    // silent; the output stays muted until the next play. Not after a tune
    // has ended by itself.
    void fadeOutLocked();
    static int onTick(void* self, int tick);

    SdlAudio& audio_;
    std::vector<std::string> soundfonts_;
    std::shared_ptr<Api> api_;
    std::shared_ptr<Loader> loader_;
    std::thread preparing_;
    std::mutex mutex_;  // guards everything below; the audio thread renders under it
    enum class Synth { NotStarted, Preparing, Ready, Missing } synth_ = Synth::NotStarted;
    _fluid_hashtable_t* settings_ = nullptr;
    _fluid_synth_t* fluid_ = nullptr;
    _fluid_player_t* player_ = nullptr;  // the tune in play, from its start or where it stopped
    int owner_ = 0;                      // the player holding the device, 0 for none
    std::vector<std::uint8_t> tune_;
    std::uint32_t lengthTicks_ = 0;
    bool prepareWanted_ = false;
    bool playing_ = false;               // wanted to sound (may wait for the synthesiser)
    std::uint64_t token_ = 0;
    bool endReported_ = false;
    bool endedByItself_ = false;         // what rings on is the tune's own ending, not to be cut
    bool endRendered_ = false;           // the buffer with the end has gone to the device
    std::vector<std::int16_t> fade_;     // stereo frames, played before the synthesiser's
    std::size_t fadePlayed_ = 0;         // samples of fade_ already played
    float gain_ = 0, gainTarget_ = 0;    // on the synthesiser's output, ramped
    std::atomic<bool> reachedEnd_{false};
    std::atomic<bool> active_{false};    // sounding: the device must stay open
    std::condition_variable ready_;
};

}  // namespace plindor
