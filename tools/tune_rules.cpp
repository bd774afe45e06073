/*
 * Turns the bytes of a standard MIDI file into a Score, tests that score against rules of harmony
 * and range, and compares tunes by their short patterns. readScore() cuts the track chunks into
 * timed raw events, sorts them across tracks and replays them once, pairing each note's start with
 * its release; everything after that only reads the finished Score. The readers rely on notes,
 * tempo, metre and melody marks being in tick order, which that sort provides. check() gathers the
 * findings of the separate rules, then lets the tune's own "meant" marks attach reasons to them.
 * figures() and share() stand apart: they reduce melodic lines to sets of intervals and time gaps
 * and measure their overlap.
 */
#include "tune_rules.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <set>

namespace tunes {

namespace {

std::string format(const char* pattern, auto... values) {
    char text[256];
    // Text beyond 255 characters is cut off. The values pass through C varargs, so strings must
    // come in as c_str().
    std::snprintf(text, sizeof text, pattern, values...);
    return text;
}

// An event stays undecoded until all tracks are merged, since a program change on one track can
// govern notes of the same channel on another.
struct RawEvent {
    std::uint32_t tick;
    int track;
    std::size_t order;
    std::vector<std::uint8_t> bytes;  // status first; meta events as FF type data...
};

// Index 9 is channel 10 counted from 1, General MIDI's percussion: its pitches select drums, so
// the rules on harmony and range must skip them.
bool isDrum(const ScoreNote& n) { return n.channel == 9; }

// Notes sounding at `tick`: started at or before it and not yet released.
template <typename Keep>
std::vector<const ScoreNote*> sounding(const Score& s, std::uint32_t tick, Keep keep) {
    // The pointers lead into s.notes and hold only while that vector is unchanged.
    std::vector<const ScoreNote*> out;
    for (const ScoreNote& n : s.notes) {
        // Notes are in order of their start, so the first later one ends the search; in an
        // unsorted list this would miss notes.
        if (n.on > tick) break;
        // A note released exactly at `tick` is left out, so a chord ending on a beat does not
        // clash with the one starting there.
        if (n.off > tick && !isDrum(n) && keep(n)) out.push_back(&n);
    }
    return out;
}

// The latest mark at or before `tick` wins, so the melody can pass between tracks: with marks for
// track 1 at 0 and track 3 at 1920, tick 2000 gives 3. Before the first mark the result is -1,
// which matches no track, and melodyAt() then returns null.
int melodyTrack(const Score& s, std::uint32_t tick) {
    int track = -1;
    for (const auto& [from, t] : s.melody)
        if (from <= tick) track = t;
    return track;
}

// The melody at `tick`: the highest note of the melody's track sounding then.
const ScoreNote* melodyAt(const Score& s, std::uint32_t tick) {
    const int track = melodyTrack(s, tick);
    const ScoreNote* top = nullptr;
    for (const ScoreNote* n : sounding(s, tick, [&](const ScoreNote& n) { return n.track == track; }))
        if (!top || n->pitch > top->pitch) top = n;
    return top;
}

// The lowest note of any track but drums, which may be the melody note itself; parallels() tests
// for that. Null when nothing pitched sounds.
const ScoreNote* bassAt(const Score& s, std::uint32_t tick) {
    const ScoreNote* low = nullptr;
    for (const ScoreNote* n : sounding(s, tick, [](const ScoreNote&) { return true; }))
        if (!low || n->pitch < low->pitch) low = n;
    return low;
}

// Indexed by pitch class from C = 0. Each class has one fixed spelling whatever the key, so G#
// prints as Ab even in E major.
const char* const pitchNames[] = {"C", "C#", "D", "Eb", "E", "F", "F#", "G", "Ab", "A", "Bb", "B"};

std::string keyName(const Score& s) {
    if (!s.hasKey) return "no key signature";
    return std::string(pitchNames[s.tonic()]) + (s.minor ? " minor" : " major") +
           format(" (%d %s)", std::abs(s.sharps), s.sharps < 0 ? "flats" : "sharps");
}

// Strong beats: the first of every bar, and the middle one of a bar of four
// beats or of two dotted quarters.
std::vector<std::uint32_t> strongBeats(const Score& s) {
    std::vector<std::uint32_t> out;
    for (std::uint32_t t = 0; t < s.end;) {
        // The metre is looked up again at each bar line, so a change placed inside a bar takes
        // effect at the next one. bar() and barStart() walk the same way, and all three must agree
        // for findings to land in the right bar.
        const Meter& m = s.meterAt(t);
        const std::uint32_t bar = s.ticksPerBar(m);
        const bool middle = (m.numerator == 4 && m.denominator == 4) || (m.numerator == 6 && m.denominator == 8) ||
                            (m.numerator == 12 && m.denominator == 8);
        out.push_back(t);
        if (middle) out.push_back(t + bar / 2);
        t += bar;
    }
    return out;
}

std::set<int> pitchClasses(const std::vector<const ScoreNote*>& notes) {
    std::set<int> out;
    for (const ScoreNote* n : notes) out.insert(n->pitch % 12);
    return out;
}

// What clashes between the melody note `a` and another note `b`, with
// `heard` the pitch classes sounding then: a minor second, a major seventh,
// or a tritone that is not the third and seventh of a dominant seventh nor
// the frame of a diminished chord, whose roots or thirds sound with it.
const char* clashName(int a, int b, const std::set<int>& heard) {
    // Direction and whole octaves drop out: C4 (60) against C#5 (73) is 13 semitones, 13 % 12 = 1,
    // and counts as a minor second.
    switch (std::abs(a - b) % 12) {
    case 1: return "minor second";
    case 11: return "major seventh";
    case 6: {
        // For F4 (65) and B4 (71), x is 5: C# (x + 8) or G (x + 2) makes the pair part of a
        // dominant seventh, Ab (x + 3) or D (x + 9) part of a diminished chord. Starting from B
        // instead would give the same four classes, so which note is lower does not matter.
        const int x = std::min(a, b) % 12;
        for (int with : {x + 8, x + 2, x + 3, x + 9})  // dominant roots; diminished thirds
            if (heard.count(with % 12)) return nullptr;
        return "tritone";
    }
    default: return nullptr;
    }
}

std::vector<Finding> clashes(const Score& s) {
    std::vector<Finding> out;
    // All clashes of one bar join into a single finding, in bar order.
    std::map<int, std::string> byBar;
    for (std::uint32_t t : strongBeats(s)) {
        const ScoreNote* m = melodyAt(s, t);
        if (!m) continue;
        // Reset for each beat: two tracks doubling the same pitch on the same program would
        // otherwise print the same clash twice.
        std::set<std::string> seen;
        // Compares addresses, so only the melody note itself is left out; another track playing
        // the same pitch stays in.
        const auto others = sounding(s, t, [&](const ScoreNote& n) { return &n != m; });
        const std::set<int> heard = pitchClasses(others);
        for (const ScoreNote* o : others) {
            const char* what = clashName(m->pitch, o->pitch, heard);
            if (!what) continue;
            const std::string text = format("%s against %s (%s): %s", noteName(m->pitch).c_str(),
                                            noteName(o->pitch).c_str(), programName(o->program), what);
            if (!seen.insert(text).second) continue;
            std::string& line = byBar[s.bar(t)];
            // Beats are counted in quarters from the bar line: at 480 ticks a quarter, an offset
            // of 960 gives beat 3.
            const std::string beat = format("beat %d", int((t - s.barStart(t)) / s.ticksPerQuarter) + 1);
            line += (line.empty() ? "" : "; ") + beat + " " + text;
        }
    }
    for (const auto& [bar, text] : byBar) out.push_back({"clash", bar, text, ""});
    return out;
}

// Parallel fifths and octaves: melody and bass, each sampled as a new note of
// the melody starts, both moving the same way into the same perfect interval
// while the harmony changes (two voices walking about one chord make none).
std::vector<Finding> parallels(const Score& s) {
    auto harmony = [&](std::uint32_t t) { return pitchClasses(sounding(s, t, [](const ScoreNote&) { return true; })); };
    // True when `a` is a subset of `b`; std::includes needs sorted ranges, which std::set gives.
    auto within = [](const std::set<int>& a, const std::set<int>& b) {
        return std::includes(b.begin(), b.end(), a.begin(), a.end());
    };
    std::vector<Finding> out;
    // The set puts the times in order and merges melody notes struck together, so each moment is
    // compared once.
    std::set<std::uint32_t> onsets;
    for (const ScoreNote& n : s.notes)
        if (!isDrum(n) && n.track == melodyTrack(s, n.on)) onsets.insert(n.on);
    const ScoreNote *m0 = nullptr, *b0 = nullptr;
    std::uint32_t t0 = 0;
    for (std::uint32_t t : onsets) {
        const ScoreNote* m = melodyAt(s, t);
        const ScoreNote* b = bassAt(s, t);
        // With a voice missing, or both on one note or pitch, there are no two voices to compare.
        // Clearing the previous pair keeps the next onset from being measured against one from
        // before the gap.
        if (!m || !b || m == b || m->pitch == b->pitch) {
            m0 = b0 = nullptr;
            continue;
        }
        if (m0 && b0 && m->pitch != m0->pitch && b->pitch != b0->pitch &&
            (m->pitch > m0->pitch) == (b->pitch > b0->pitch)) {
            // The bass is the lowest note sounding and equal pitches were skipped above, so both
            // differences are positive and the remainders run from 0 to 11. G4 over C3 (67 - 48 =
            // 19) moving to A4 over D3 (69 - 50 = 19) gives 7 both times: parallel fifths.
            const int before = (m0->pitch - b0->pitch) % 12, now = (m->pitch - b->pitch) % 12;
            const std::set<int> h0 = harmony(t0), h1 = harmony(t);
            if (before == now && (now == 0 || now == 7) && !within(h0, h1) && !within(h1, h0))
                out.push_back({"parallel", s.bar(t),
                               format("%s %s-%s over %s-%s", now ? "fifths" : "octaves", noteName(m0->pitch).c_str(),
                                      noteName(m->pitch).c_str(), noteName(b0->pitch).c_str(),
                                      noteName(b->pitch).c_str()),
                               ""});
        }
        // The pair advances even when no finding was made, so only neighbouring onsets are ever
        // compared.
        m0 = m;
        b0 = b;
        t0 = t;
    }
    return out;
}

std::vector<Finding> ranges(const Score& s) {
    std::map<std::pair<int, int>, std::vector<int>> outside;  // (bar, track) -> pitches
    std::map<int, int> programs;
    for (const ScoreNote& n : s.notes) {
        if (isDrum(n)) continue;
        const Range r = practicalRange(n.program);
        // Both limits belong to the range. Stray notes are collected by bar and track, so a run of
        // them makes one finding.
        if (n.pitch < r.low || n.pitch > r.high) outside[{s.bar(n.on), n.track}].push_back(n.pitch);
        programs[n.track] = n.program;
    }
    std::vector<Finding> out;
    for (const auto& [where, pitches] : outside) {
        const int program = programs[where.second];
        const Range r = practicalRange(program);
        std::string text = format("%s (track %d, %s to %s):", programName(program), where.second,
                                  noteName(r.low).c_str(), noteName(r.high).c_str());
        for (int p : pitches) text += " " + noteName(p);
        out.push_back({"range", where.first, text, ""});
    }
    return out;
}

struct LastChord {
    std::uint32_t tick = 0;
    std::vector<int> pitches;  // lowest first
};

// The chord is whatever still sounds when the last pitched note starts, including notes held from
// earlier. With no pitched notes the list stays empty, and callers must allow for that.
LastChord lastChord(const Score& s) {
    LastChord c;
    for (const ScoreNote& n : s.notes)
        if (!isDrum(n)) c.tick = std::max(c.tick, n.on);
    for (const ScoreNote* n : sounding(s, c.tick, [](const ScoreNote&) { return true; })) c.pitches.push_back(n->pitch);
    std::sort(c.pitches.begin(), c.pitches.end());
    return c;
}

std::string chordText(const LastChord& c) {
    std::string text;
    for (int p : c.pitches) text += (text.empty() ? "" : " ") + noteName(p);
    return text.empty() ? "no notes" : text;
}

std::vector<Finding> ending(const Score& s) {
    std::vector<Finding> out;
    if (!s.hasKey) {
        // Bar 0 stands for the tune as a whole, as bar() counts from 1. Without a key there is no
        // tonic to judge the ending by, so the check stops here.
        out.push_back({"key", 0, "no key signature", ""});
        return out;
    }
    const LastChord c = lastChord(s);
    if (c.pitches.empty()) return out;
    const int tonic = s.tonic();
    // A minor has tonic 9, giving {9, 0, 4}: A, C and E. A missing third or fifth passes; only a
    // foreign note or a bass off the tonic is reported, so a major third closing a minor tune
    // counts as foreign.
    const std::set<int> triad{tonic, (tonic + (s.minor ? 3 : 4)) % 12, (tonic + 7) % 12};
    std::set<int> classes;
    for (int p : c.pitches) classes.insert(p % 12);
    std::string wrong;
    if (c.pitches.front() % 12 != tonic) wrong = "the bass is not the tonic";
    for (int pc : classes)
        if (!triad.count(pc)) wrong += std::string(wrong.empty() ? "" : "; ") + pitchNames[pc] + " is not in the tonic chord";
    if (!wrong.empty())
        out.push_back({"ending", s.bar(c.tick), "last chord " + chordText(c) + " in " + keyName(s) + ": " + wrong, ""});
    return out;
}

// Drums count here, unlike in the harmony rules.
std::uint32_t lastRelease(const Score& s) {
    std::uint32_t last = 0;
    for (const ScoreNote& n : s.notes) last = std::max(last, n.off);
    return last;
}

}  // namespace

const Meter& Score::meterAt(std::uint32_t tick) const {
    // Applies before the first metre event. It is static because the function returns a reference,
    // which must outlive the call.
    static const Meter common{0, 4, 4};
    const Meter* m = &common;
    for (const Meter& each : meters)
        if (each.tick <= tick) m = &each;
    return *m;
}

// Walks bar by bar from tick 0, as the metre may change on the way. With bars of 1920 ticks, tick
// 2000 gives 1920, and tick 1920 gives itself.
std::uint32_t Score::barStart(std::uint32_t tick) const {
    std::uint32_t start = 0;
    for (std::uint32_t t = 0; t <= tick; t += ticksPerBar(meterAt(t))) start = t;
    return start;
}

// Counts the bar starts up to and including `tick`, so the first bar is 1.
int Score::bar(std::uint32_t tick) const {
    int n = 0;
    for (std::uint32_t t = 0; t <= tick; t += ticksPerBar(meterAt(t))) ++n;
    return n;
}

double Score::seconds(std::uint32_t tick) const {
    double sec = 0;
    std::uint32_t at = 0;
    int us = 500000;
    for (const auto& [t, u] : tempo) {
        if (t >= tick) break;
        sec += double(t - at) * us / 1e6 / ticksPerQuarter;
        at = t;
        us = u;
    }
    return sec + double(tick - at) * us / 1e6 / ticksPerQuarter;
}

int Score::tonic() const {
    // Each sharp moves the tonic up a fifth, 7 semitones, and the added 12 keeps flats from
    // leaving a negative remainder. Three flats: -21 % 12 = -9, then 3, which is Eb; the relative
    // minor lies 9 higher, (3 + 9) % 12 = 0, C.
    const int major = ((sharps * 7) % 12 + 12) % 12;
    return minor ? (major + 9) % 12 : major;
}

// Middle C, 60, becomes C4: 60 / 12 - 1 = 4.
std::string noteName(int pitch) { return pitchNames[pitch % 12] + std::to_string(pitch / 12 - 1); }

std::optional<Score> readScore(const std::vector<std::uint8_t>& f, std::string& error) {
    // Reads `n` bytes, highest first, without checking bounds: callers must know that they exist.
    auto be = [&](std::size_t at, int n) {
        std::uint32_t v = 0;
        for (int i = 0; i < n; ++i) v = v << 8 | f[at + std::size_t(i)];
        return v;
    };
    // The size test comes first because the other two read the bytes it vouches for.
    if (f.size() < 14 || std::string(f.begin(), f.begin() + 4) != "MThd" || be(4, 4) < 6) {
        error = "no MThd header";
        return std::nullopt;
    }
    Score s;
    const int division = int(be(12, 2));
    // A set top bit means the file counts time in frames of a second, which has no fixed relation
    // to beats.
    if (division == 0 || (division & 0x8000)) {
        error = "not timed in ticks a quarter";
        return std::nullopt;
    }
    s.ticksPerQuarter = division;
    std::vector<RawEvent> events;
    // Uses the header's stated length, so a header longer than six bytes is stepped over.
    std::size_t at = 8 + be(4, 4);
    int track = 0;
    while (at + 8 <= f.size()) {
        const std::size_t length = be(at + 4, 4), begin = at + 8;
        if (begin + length > f.size()) {
            error = "a track runs past the end of the file";
            return std::nullopt;
        }
        // Chunks of other types are skipped by their length and do not use up a track number.
        if (std::string(f.begin() + std::ptrdiff_t(at), f.begin() + std::ptrdiff_t(at) + 4) == "MTrk") {
            std::uint32_t tick = 0;
            // Kept from event to event for running status: an event that starts with a data byte
            // reuses the last status byte.
            std::uint8_t status = 0;
            std::size_t i = begin;
            const std::size_t end = begin + length;
            auto vlq = [&] {
                // Seven bits a byte, highest first, with the top bit set on all but the last: 0x81
                // 0x48 gives 1 * 128 + 72 = 200.
                std::uint32_t v = 0;
                while (i < end) {
                    const std::uint8_t b = f[i++];
                    v = v << 7 | (b & 0x7f);
                    if (!(b & 0x80)) break;
                }
                return v;
            };
            while (i < end) {
                tick += vlq();
                if (i >= end) break;
                if (f[i] & 0x80) status = f[i++];
                RawEvent e{tick, track, events.size(), {status}};
                if (status == 0xff || status == 0xf0 || status == 0xf7) {
                    if (status == 0xff) {
                        if (i >= end) break;
                        e.bytes.push_back(f[i++]);
                    }
                    const std::uint32_t n = vlq();
                    // An event cut off by the end of its track ends the reading of that track
                    // without an error; the events before it are kept.
                    if (i + n > end) break;
                    e.bytes.insert(e.bytes.end(), f.begin() + std::ptrdiff_t(i), f.begin() + std::ptrdiff_t(i + n));
                    i += n;
                    // The score ends where its longest track does, which may be well after the
                    // last release.
                    if (status == 0xff && e.bytes[1] == 0x2f) s.end = std::max(s.end, tick);
                } else {
                    const int kind = status & 0xf0;
                    // Program change and channel pressure carry one data byte, the other channel
                    // messages two.
                    const std::size_t size = kind == 0xc0 || kind == 0xd0 ? 1 : 2;
                    if (i + size > end) break;
                    e.bytes.insert(e.bytes.end(), f.begin() + std::ptrdiff_t(i), f.begin() + std::ptrdiff_t(i + size));
                    i += size;
                }
                events.push_back(std::move(e));
            }
            ++track;
        }
        at = begin + length;
    }
    // Must be stable: events of one tick keep their track and file order, so a program change
    // written just before a note still comes before it.
    std::stable_sort(events.begin(), events.end(), [](const RawEvent& a, const RawEvent& b) { return a.tick < b.tick; });
    // Kept by channel, not by track, and starting at program 0. Each note copies the value in
    // force when it is struck.
    int program[16] = {};
    std::map<std::pair<int, int>, std::vector<std::size_t>> held;  // (channel, pitch) -> notes
    for (const RawEvent& e : events) {
        const std::uint8_t status = e.bytes[0];
        if (status == 0xff) {
            const int type = e.bytes[1];
            const std::vector<std::uint8_t> data(e.bytes.begin() + 2, e.bytes.end());
            // Tempo is a 24-bit count of microseconds a quarter. The metre's denominator is stored
            // as a power of two: 3 means 1 << 3 = 8.
            if (type == 0x51 && data.size() == 3) s.tempo.push_back({e.tick, int(data[0] << 16 | data[1] << 8 | data[2])});
            if (type == 0x58 && data.size() >= 2)
                s.meters.push_back({e.tick, std::max(1, int(data[0])), 1 << std::min(6, int(data[1]))});
            // Only the first key signature counts; later ones are ignored, so the ending is judged
            // in the opening key.
            if (type == 0x59 && data.size() == 2 && !s.hasKey) {
                s.hasKey = true;
                // The byte is signed: 0xfd is -3, three flats.
                s.sharps = std::int8_t(data[0]);
                s.minor = data[1] != 0;
            }
            if (type == 0x01) {
                const std::string text(data.begin(), data.end());
                if (text == "melody") s.melody.push_back({e.tick, e.track});
                else if (text.rfind("meant ", 0) == 0) {
                    const std::size_t colon = text.find(':');
                    // In "meant clash: passing note" the colon is at 11, so the kind is the 5
                    // characters from 6, "clash". Without a colon the kind is all the rest and the
                    // reason stays empty, which check() reports.
                    Mark m{e.tick, text.substr(6, colon == std::string::npos ? std::string::npos : colon - 6), ""};
                    if (colon != std::string::npos) m.reason = text.substr(text.find_first_not_of(' ', colon + 1));
                    s.marks.push_back(m);
                }
            }
            continue;
        }
        if (status < 0x80 || status >= 0xf0) continue;
        const int kind = status & 0xf0, channel = status & 0x0f;
        if (kind == 0xc0) program[channel] = e.bytes[1] & 0x7f;
        const bool on = kind == 0x90 && e.bytes[2] > 0;
        // A note-on with velocity 0 is a release by MIDI convention.
        const bool off = kind == 0x80 || (kind == 0x90 && e.bytes[2] == 0);
        if (on) {
            // An index rather than a pointer, since s.notes may move its storage as it grows.
            held[{channel, e.bytes[1]}].push_back(s.notes.size());
            s.notes.push_back({e.tick, e.tick, e.bytes[1], e.bytes[2], channel, e.track, program[channel]});
        } else if (off) {
            auto& list = held[{channel, e.bytes[1]}];
            if (!list.empty()) {
                // When one pitch is struck again while held, each release ends the oldest of its
                // notes.
                s.notes[list.front()].off = e.tick;
                list.erase(list.begin());
            }
        }
    }
    for (auto& [key, list] : held)
        for (std::size_t n : list) s.notes[n].off = s.end;  // never released: held to the end
    if (s.tempo.empty()) s.tempo.push_back({0, 500000});
    return s;
}

std::string summary(const Score& s) {
    const LastChord c = lastChord(s);
    const Meter& m = s.meterAt(s.end);
    return format("%s, %d/%d, %.1f s; last chord %s; %.2f s from the last release to the end", keyName(s).c_str(),
                  m.numerator, m.denominator, s.seconds(s.end), chordText(c).c_str(),
                  s.seconds(s.end) - s.seconds(lastRelease(s)));
}

// Findings keep an empty `meant` until a mark of the same kind in the same bar fills it;
// tune_check counts the empty ones as unexplained.
std::vector<Finding> check(const Score& s) {
    std::vector<Finding> out;
    if (s.melody.empty()) out.push_back({"melody", 0, "no track is marked as the melody", ""});
    for (auto part : {clashes(s), parallels(s)})
        if (!s.melody.empty()) out.insert(out.end(), part.begin(), part.end());
    for (auto part : {ranges(s), ending(s)}) out.insert(out.end(), part.begin(), part.end());
    const double ring = s.seconds(s.end) - s.seconds(lastRelease(s));
    if (!s.notes.empty() && ring < 1.0)
        out.push_back({"ring-out", 0, format("the file ends %.2f s after its last release", ring), ""});
    // Each mark explains the findings of its kind in its bar, and must explain one.
    for (const Mark& m : s.marks) {
        bool used = false;
        for (Finding& f : out)
            if (f.kind == m.kind && f.bar == s.bar(m.tick)) {
                // A mark without a reason still fills `meant` but leaves `used` false, so the
                // finding is excused while the mark itself becomes a new one.
                f.meant = m.reason.empty() ? "(no reason given)" : m.reason;
                used = !m.reason.empty();
            }
        if (!used)
            out.push_back({"mark", s.bar(m.tick),
                           m.reason.empty() ? "a mark for " + m.kind + " gives no reason"
                                            : "a mark for " + m.kind + " explains nothing: " + m.reason,
                           ""});
    }
    // Findings about the whole tune, at bar 0, come first; those of one bar keep the order in
    // which they were added.
    std::stable_sort(out.begin(), out.end(), [](const Finding& a, const Finding& b) { return a.bar < b.bar; });
    return out;
}

Figures figures(const Score& s) {
    Figures out;
    out.fromMelody = !s.melody.empty();
    std::map<int, std::map<std::uint32_t, int>> lines;  // line -> tick -> highest pitch
    for (const ScoreNote& n : s.notes) {
        if (isDrum(n)) continue;
        const int line = out.fromMelody ? melodyTrack(s, n.on) : n.track;
        if (out.fromMelody && line != n.track) continue;
        auto [it, fresh] = lines[out.fromMelody ? 0 : line].emplace(n.on, n.pitch);
        if (!fresh) it->second = std::max(it->second, n.pitch);
    }
    // Twelfths of a quarter make files of different resolution comparable: an eighth is 6, a
    // triplet eighth 4, a sixteenth 3.
    auto gap = [&](std::uint32_t a, std::uint32_t b) { return int(std::lround(12.0 * double(b - a) / s.ticksPerQuarter)); };
    auto uniform = [](const Figure& f) { return std::all_of(f.begin(), f.end(), [&](int v) { return v == f[0]; }); };
    for (const auto& [index, byTick] : lines) {
        const std::vector<std::pair<std::uint32_t, int>> line(byTick.begin(), byTick.end());
        // Each window of six notes, overlapping the next, gives five intervals and five gaps.
        // Intervals rather than pitches let a transposed copy match. Writing i + 6 <= size avoids
        // an unsigned wrap on short lines.
        for (std::size_t i = 0; i + 6 <= line.size(); ++i) {
            Figure intervals, gaps;
            for (std::size_t j = i; j + 1 < i + 6; ++j) {
                intervals.push_back(line[j + 1].second - line[j].second);
                gaps.push_back(gap(line[j].first, line[j + 1].first));
            }
            // One note repeated six times is no melodic figure and would match far too easily.
            if (intervals == Figure(5, 0)) continue;
            out.melody.insert(intervals);
            // The gaps go after the intervals, so an entry in `both` has ten numbers and matches
            // only when tune and rhythm agree.
            intervals.insert(intervals.end(), gaps.begin(), gaps.end());
            out.both.insert(intervals);
        }
        for (std::size_t i = 0; i + 9 <= line.size(); ++i) {
            // Nine notes give eight gaps; an even pulse is left out below, as it would be common
            // to unrelated tunes.
            Figure gaps;
            for (std::size_t j = i; j + 1 < i + 9; ++j) gaps.push_back(gap(line[j].first, line[j + 1].first));
            if (!uniform(gaps)) out.rhythm.insert(gaps);
        }
    }
    return out;
}

// The percentage of a's figures also found in `b`, so swapping the arguments can change the
// result: 3 shared out of 8 gives 38, but out of 30 gives 10. An empty `a` gives 0 and avoids
// dividing by zero.
int share(const std::set<Figure>& a, const std::set<Figure>& b) {
    if (a.empty()) return 0;
    std::size_t common = 0;
    for (const Figure& f : a) common += b.count(f);
    return int(std::lround(100.0 * double(common) / double(a.size())));
}

// General MIDI's instruments, what each is called and what it plays well:
// the written-for range of the real instrument the program imitates (at
// sounding pitch), or the useful part of the keyboard for the synthetic ones.
namespace {
struct Instrument {
    const char* name;
    Range range;
};
// The position is the program number counted from 0, so entries must keep General MIDI's order:
// violin is 40, with limits 55 (G3) and 100 (E7). Entries with {0, 127} accept every pitch.
const Instrument instruments[128] = {
    // Pianos
    {"acoustic grand piano", {21, 108}}, {"bright piano", {21, 108}}, {"electric grand", {21, 108}},
    {"honky-tonk piano", {21, 108}}, {"electric piano 1", {28, 103}}, {"electric piano 2", {28, 103}},
    {"harpsichord", {29, 89}}, {"clavinet", {29, 88}},
    // Chromatic percussion
    {"celesta", {60, 108}}, {"glockenspiel", {79, 108}}, {"music box", {60, 108}}, {"vibraphone", {53, 89}},
    {"marimba", {45, 96}}, {"xylophone", {65, 108}}, {"tubular bells", {60, 77}}, {"dulcimer", {50, 88}},
    // Organs
    {"drawbar organ", {36, 96}}, {"percussive organ", {36, 96}}, {"rock organ", {36, 96}},
    {"church organ", {24, 108}}, {"reed organ", {41, 89}}, {"accordion", {41, 93}}, {"harmonica", {60, 96}},
    {"tango accordion", {41, 93}},
    // Guitars
    {"nylon guitar", {40, 83}}, {"steel guitar", {40, 83}}, {"jazz guitar", {40, 86}}, {"clean guitar", {40, 86}},
    {"muted guitar", {40, 86}}, {"overdriven guitar", {40, 86}}, {"distortion guitar", {40, 86}},
    {"guitar harmonics", {52, 96}},
    // Basses
    {"acoustic bass", {28, 60}}, {"finger bass", {28, 67}}, {"pick bass", {28, 67}}, {"fretless bass", {28, 67}},
    {"slap bass 1", {28, 67}}, {"slap bass 2", {28, 67}}, {"synth bass 1", {24, 72}}, {"synth bass 2", {24, 72}},
    // Strings
    {"violin", {55, 100}}, {"viola", {48, 88}}, {"cello", {36, 76}}, {"contrabass", {28, 60}},
    {"tremolo strings", {28, 96}}, {"pizzicato strings", {28, 96}}, {"harp", {24, 103}}, {"timpani", {38, 60}},
    // Ensembles
    {"string ensemble 1", {28, 96}}, {"string ensemble 2", {28, 96}}, {"synth strings 1", {28, 96}},
    {"synth strings 2", {28, 96}}, {"choir aahs", {40, 84}}, {"voice oohs", {40, 84}}, {"synth voice", {40, 84}},
    {"orchestra hit", {36, 84}},
    // Brass
    {"trumpet", {54, 84}}, {"trombone", {40, 72}}, {"tuba", {28, 58}}, {"muted trumpet", {55, 82}},
    {"french horn", {41, 77}}, {"brass section", {40, 82}}, {"synth brass 1", {36, 84}}, {"synth brass 2", {36, 84}},
    // Reeds
    {"soprano sax", {56, 87}}, {"alto sax", {49, 80}}, {"tenor sax", {44, 76}}, {"baritone sax", {36, 69}},
    {"oboe", {58, 91}}, {"english horn", {52, 81}}, {"bassoon", {34, 75}}, {"clarinet", {50, 91}},
    // Pipes
    {"piccolo", {74, 108}}, {"flute", {60, 96}}, {"recorder", {60, 98}}, {"pan flute", {60, 96}},
    {"blown bottle", {60, 84}}, {"shakuhachi", {62, 88}}, {"whistle", {74, 98}}, {"ocarina", {69, 89}},
    // Synth leads
    {"square lead", {36, 96}}, {"sawtooth lead", {36, 96}}, {"calliope", {36, 96}}, {"chiff lead", {36, 96}},
    {"charang", {36, 96}}, {"voice lead", {36, 96}}, {"fifths lead", {36, 96}}, {"bass and lead", {28, 84}},
    // Synth pads
    {"new age pad", {36, 96}}, {"warm pad", {36, 96}}, {"polysynth", {36, 96}}, {"choir pad", {36, 96}},
    {"bowed pad", {36, 96}}, {"metallic pad", {36, 96}}, {"halo pad", {36, 96}}, {"sweep pad", {36, 96}},
    // Synth effects
    {"rain", {36, 96}}, {"soundtrack", {36, 96}}, {"crystal", {36, 96}}, {"atmosphere", {36, 96}},
    {"brightness", {36, 96}}, {"goblins", {36, 96}}, {"echoes", {36, 96}}, {"sci-fi", {36, 96}},
    // Ethnic
    {"sitar", {48, 84}}, {"banjo", {48, 86}}, {"shamisen", {50, 86}}, {"koto", {43, 88}}, {"kalimba", {60, 88}},
    {"bagpipe", {67, 81}}, {"fiddle", {55, 96}}, {"shanai", {60, 84}},
    // Percussive
    {"tinkle bell", {72, 96}}, {"agogo", {60, 84}}, {"steel drums", {52, 84}}, {"woodblock", {60, 84}},
    {"taiko drum", {36, 60}}, {"melodic tom", {36, 72}}, {"synth drum", {36, 72}}, {"reverse cymbal", {0, 127}},
    // Sound effects
    {"guitar fret noise", {0, 127}}, {"breath noise", {0, 127}}, {"seashore", {0, 127}}, {"bird tweet", {0, 127}},
    {"telephone ring", {0, 127}}, {"helicopter", {0, 127}}, {"applause", {0, 127}}, {"gunshot", {0, 127}},
};
}  // namespace

// The mask keeps any program number within the table's 128 entries.
Range practicalRange(int program) { return instruments[program & 0x7f].range; }
const char* programName(int program) { return instruments[program & 0x7f].name; }

std::optional<Score> readScoreFile(const std::string& path, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot be read";
        return std::nullopt;
    }
    // Stream-buffer iterators take every byte as it is, where formatted reading would skip
    // whitespace.
    const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
    return readScore(bytes, error);
}

}  // namespace tunes
