#pragma once
// Standard MIDI Files: reading one far enough to know that it is whole and
// playable, and how long it lasts. A synthesiser takes a damaged file
// without complaint and then plays nothing, so tunes are checked here first.

#include <cstdint>
#include <optional>
#include <span>

namespace plindor {

struct MidiFileInfo {
    int format = 0;              // 0 or 1
    int tracks = 0;
    int ticksPerQuarter = 0;
    std::uint32_t lengthTicks = 0;  // the end of the longest track
    double seconds = 0;             // how long it plays, by its tempo changes
};

// The file's facts when it is a whole Standard MIDI File of format 0 or 1
// with a metrical time base whose tracks all end properly and that lasts
// longer than no time at all; nothing otherwise.
std::optional<MidiFileInfo> readMidiFile(std::span<const std::uint8_t> bytes);

}  // namespace plindor
