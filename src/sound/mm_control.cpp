#include "sound/mm_control.h"

#include <filesystem>
#include <fstream>

#include "platform/paths.h"
#include "sound/smf.h"

namespace plindor {

MMControl::~MMControl() {
    if (isOpen()) device_.unload(id_);
}

void MMControl::open() {
    if (state_ != State::Closed) return;  // a player opens one tune at a time
    const std::filesystem::path path = nativePath(fileName_);
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) return;
    const auto size = std::filesystem::file_size(path, ec);
    if (ec || size > maxTuneBytes) return;
    std::ifstream in(path, std::ios::binary);
    std::vector<std::uint8_t> bytes(size);
    if (!in.read(reinterpret_cast<char*>(bytes.data()), std::streamsize(size))) return;
    const auto info = readMidiFile(bytes);
    if (!info) return;
    if (!device_.load(id_, std::move(bytes), info->lengthTicks)) return;
    state_ = State::Stopped;
    atEnd_ = false;
    ++token_;
}

void MMControl::command(std::string_view cmd) {
    if (cmd == "open") {
        open();
        return;
    }
    if (state_ == State::Closed) return;  // nothing open: every other command fails
    if (cmd == "play") {
        if (state_ == State::Playing || atEnd_) return;  // at its end, play has nothing left to play
        state_ = State::Playing;
        device_.play(id_, ++token_);
    } else if (cmd == "stop") {
        ++token_;
        if (state_ == State::Playing) device_.stop(id_);
        state_ = State::Stopped;
    } else if (cmd == "close") {
        ++token_;
        device_.unload(id_);
        state_ = State::Closed;
    } else if (cmd == "next") {
        // A tune is a single track, so the next one is the same from its start.
        ++token_;
        const bool wasPlaying = state_ == State::Playing;
        if (wasPlaying) device_.stop(id_);
        device_.rewind(id_);
        atEnd_ = false;
        if (wasPlaying) device_.play(id_, ++token_);
    }
}

void MMControl::tuneEnded(std::uint64_t token) {
    toUi_([this, token] {
        if (token != token_ || state_ != State::Playing) return;  // stopped, closed or replaced since
        state_ = State::Stopped;
        atEnd_ = true;
        if (done) done(1);  // MCI_NOTIFY_SUCCESSFUL
    });
}

}  // namespace plindor
