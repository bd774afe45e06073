#pragma once
// A MIDI player driven by command strings, as the main window's two players
// are: FileName names the tune, and "open", "play", "stop", "close" and
// "next" act on it. A command that fails does nothing and says nothing.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/world.h"

namespace plindor {

// The MIDI sequencer and synthesiser the players share. It takes one tune
// at a time: while one player holds it, the other cannot open a tune.
class MidiDevice {
public:
    virtual ~MidiDevice() = default;
    // Takes a checked Standard MIDI File for `owner`, positioned at its
    // start; false when the device cannot take it (none there, or in use).
    virtual bool load(int owner, std::vector<std::uint8_t> tune, std::uint32_t lengthTicks) = 0;
    // Plays the owner's tune on from where it stands; when it reaches its
    // end, `ended(owner, token)` is raised once, on any thread.
    virtual void play(int owner, std::uint64_t token) = 0;
    // Halts it where it stands, silencing it at once.
    virtual void stop(int owner) = 0;
    // Puts it back to its start.
    virtual void rewind(int owner) = 0;
    // Gives the device up.
    virtual void unload(int owner) = 0;

    std::function<void(int owner, std::uint64_t token)> ended;
};

class MMControl : public Player {
public:
    // `toUi` runs a function on the window's thread, as an event.
    MMControl(int id, MidiDevice& device, std::function<void(std::function<void()>)> toUi)
        : id_(id), device_(device), toUi_(std::move(toUi)) {}
    ~MMControl() override;

    void setFileName(std::string name) override { fileName_ = std::move(name); }
    void command(std::string_view cmd) override;

    // Called by the device's `ended` for this player: the notice goes to the
    // window's thread, and raises Done only if the tune is still the one
    // that ended, still playing.
    void tuneEnded(std::uint64_t token);

    bool isOpen() const { return state_ != State::Closed; }
    bool isPlaying() const { return state_ == State::Playing; }

    // Tunes larger than this are no tunes.
    static constexpr std::size_t maxTuneBytes = 4 << 20;

private:
    enum class State { Closed, Stopped, Playing };
    void open();

    int id_;
    MidiDevice& device_;
    std::function<void(std::function<void()>)> toUi_;
    std::string fileName_;
    State state_ = State::Closed;
    std::uint64_t token_ = 0;  // changes whenever what plays changes
    bool atEnd_ = false;       // played to its end, not rewound since
};

}  // namespace plindor
