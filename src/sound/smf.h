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

// What a playable file may ask of the synthesiser: events in all, events
// within any one second and within any hundredth of a second, and
// system-exclusive messages in all. Music needs a small part of each; a
// file beyond them is built to stall the player (each bound keeps its work
// to a few per cent of a core, and any one burst to a few milliseconds).
constexpr std::size_t maxMidiEvents = 200000;
constexpr std::size_t maxMidiEventsPerSecond = 2000;
constexpr std::size_t maxMidiEventsAtOnce = 512;
constexpr int maxSystemExclusive = 256;

// The file's facts when it is a whole Standard MIDI File of format 0 or 1
// with a metrical time base whose tracks all end properly, that lasts
// longer than no time at all and stays within the bounds above; nothing
// otherwise.
std::optional<MidiFileInfo> readMidiFile(std::span<const std::uint8_t> bytes);

}  // namespace plindor
