#pragma once
// A tune read from a Standard MIDI File as a musician reads a score, and the
// rules it is held to: its key and its last chord, every instrument in its
// range, no clash against the melody on a strong beat, no parallel fifths or
// octaves between melody and bass, and time to ring out after the last note.
//
// The file itself says which track carries the melody and which findings
// are meant, in text events (FF 01) at the tick they apply from:
//   "melody"                  in a track: this track has the tune from here
//                             on (its highest sounding note is the melody);
//   "meant KIND: why"         in any track: the findings of KIND (clash,
//                             parallel, range, ending) in this bar are
//                             written so on purpose, for the reason given.
// A mark that explains nothing is itself a finding, so that marks cannot
// outlive the notes they were written for.
#include <algorithm>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace tunes {

struct ScoreNote {
    std::uint32_t on, off;  // ticks
    int pitch, velocity, channel, track, program;
};

struct Mark {
    std::uint32_t tick;
    std::string kind, reason;
};

struct Meter {
    std::uint32_t tick;
    int numerator, denominator;
};

struct Score {
    int ticksPerQuarter = 480;
    std::vector<Meter> meters;            // time signatures; 4/4 from 0 when none
    bool hasKey = false;
    int sharps = 0;                       // negative for flats
    bool minor = false;
    std::vector<ScoreNote> notes;         // in order of onset; drums included
    std::vector<std::pair<std::uint32_t, int>> tempo;   // tick, microseconds a quarter
    std::vector<std::pair<std::uint32_t, int>> melody;  // from tick on, this track
    std::vector<Mark> marks;
    std::uint32_t end = 0;                // the last end of track

    // Bars count from 1; a bar of another metre, such as an upbeat, counts as one.
    int bar(std::uint32_t tick) const;
    std::uint32_t barStart(std::uint32_t tick) const;
    const Meter& meterAt(std::uint32_t tick) const;
    std::uint32_t ticksPerBar(const Meter& m) const {
        return std::max<std::uint32_t>(1, std::uint32_t(ticksPerQuarter * 4 * m.numerator / m.denominator));
    }
    double seconds(std::uint32_t tick) const;
    int tonic() const;  // pitch class of the key's tonic
};

// nullopt and a reason when the bytes are not a Standard MIDI File.
std::optional<Score> readScore(const std::vector<std::uint8_t>& bytes, std::string& error);
// The same, read from a file; "cannot be read" when it cannot be opened.
std::optional<Score> readScoreFile(const std::string& path, std::string& error);

// The practical range of a General MIDI program, as MIDI note numbers.
struct Range {
    int low, high;
};
Range practicalRange(int program);
const char* programName(int program);

struct Finding {
    std::string kind;  // clash, parallel, range, ending, ring-out, key, melody, mark
    int bar;           // 0 when it is about the whole tune
    std::string text;
    std::string meant;  // the reason given by the tune, empty when unexplained
};

// The key, the last chord and the ring-out time, in words, for the report.
std::string summary(const Score& score);
// Every finding, the meant ones with their reasons.
std::vector<Finding> check(const Score& score);

std::string noteName(int pitch);

// What a listener recognises of a tune, whatever its key and tempo, taken
// from its melody line (the highest note starting at each tick in the track
// that has the melody; when no track is marked, every track's top line):
//   melody  six notes in a row, as the five intervals between them;
//   both    those intervals and the five gaps between the six onsets, in
//           twelfths of a quarter;
//   rhythm  nine onsets in a row, as their eight gaps.
// Figures that only repeat one note or one gap say nothing of a tune and are
// left out; a tune's own repeats count once.
using Figure = std::vector<int>;
struct Figures {
    std::set<Figure> melody, both, rhythm;
    bool fromMelody = false;  // false when no track was marked as the melody
};
Figures figures(const Score& score);
// The share of `a` that `b` has too, in per cent.
int share(const std::set<Figure>& a, const std::set<Figure>& b);

}  // namespace tunes
