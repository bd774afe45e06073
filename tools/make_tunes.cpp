// Writes the game's sixteen tunes as Standard MIDI Files (format 1) into the
// folder given on the command line:
//   bgs01.mid … bgs09.mid  background music, one to two minutes each, calm
//   Win01.mid … Win07.mid  victory tunes of a few seconds, bright
// Three background tunes arrange public-domain melodies (Greensleeves,
// Scarborough Fair, the theme of Beethoven's Ode to Joy); the others are
// composed here from chord progressions, patterns and seeded melodies.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int tpq = 480;  // ticks per quarter note

struct Note {
    double beat, length;  // in quarter notes
    int pitch, velocity;
};

struct Part {
    int channel, program, volume, pan, reverb;
    std::vector<Note> notes;
    void add(double beat, double length, int pitch, int velocity) {
        if (pitch > 0) notes.push_back({beat, length, pitch, velocity});
    }
};

struct Song {
    double bpm;
    int beatsPerBar;
    std::vector<Part> parts;
    // Parts are handed out by reference, so their storage never moves.
    Part& part(int channel, int program, int volume = 100, int pan = 64, int reverb = 60) {
        if (parts.capacity() < 16) parts.reserve(16);
        parts.push_back({channel, program, volume, pan, reverb, {}});
        return parts.back();
    }
};

void putVlq(std::vector<std::uint8_t>& out, std::uint32_t v) {
    std::uint8_t bytes[5];
    int n = 0;
    do {
        bytes[n++] = std::uint8_t(v & 0x7f);
        v >>= 7;
    } while (v);
    while (n-- > 0) out.push_back(std::uint8_t(bytes[n] | (n ? 0x80 : 0)));
}

void put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) out.push_back(std::uint8_t(v >> s));
}

struct Event {
    std::uint32_t tick;
    int order;  // note-offs before note-ons at the same tick
    std::vector<std::uint8_t> bytes;
};

std::vector<std::uint8_t> track(std::vector<Event> events, std::uint32_t end) {
    std::stable_sort(events.begin(), events.end(),
                     [](const Event& a, const Event& b) { return a.tick != b.tick ? a.tick < b.tick : a.order < b.order; });
    std::vector<std::uint8_t> body;
    std::uint32_t now = 0;
    for (const Event& e : events) {
        putVlq(body, e.tick - now);
        now = e.tick;
        body.insert(body.end(), e.bytes.begin(), e.bytes.end());
    }
    putVlq(body, end - now);
    body.insert(body.end(), {0xff, 0x2f, 0x00});
    std::vector<std::uint8_t> chunk{'M', 'T', 'r', 'k'};
    put32(chunk, std::uint32_t(body.size()));
    chunk.insert(chunk.end(), body.begin(), body.end());
    return chunk;
}

std::uint32_t ticks(double beats) { return std::uint32_t(std::lround(beats * tpq)); }

// Every track ends with the last note of the song, so that the tune is over
// when its last note is.
std::vector<std::uint8_t> smf(const Song& song, const std::string& name) {
    std::uint32_t end = 0;
    for (const Part& p : song.parts)
        for (const Note& n : p.notes) end = std::max(end, ticks(n.beat + n.length));

    std::vector<std::uint8_t> file{'M', 'T', 'h', 'd'};
    put32(file, 6);
    file.insert(file.end(), {0, 1, 0, std::uint8_t(song.parts.size() + 1), tpq >> 8, tpq & 0xff});

    std::vector<Event> meta;
    std::vector<std::uint8_t> title{0xff, 0x03, std::uint8_t(name.size())};
    title.insert(title.end(), name.begin(), name.end());
    meta.push_back({0, 0, title});
    const std::uint32_t usPerQuarter = std::uint32_t(std::lround(60e6 / song.bpm));
    meta.push_back({0, 0, {0xff, 0x51, 0x03, std::uint8_t(usPerQuarter >> 16), std::uint8_t(usPerQuarter >> 8), std::uint8_t(usPerQuarter)}});
    meta.push_back({0, 0, {0xff, 0x58, 0x04, std::uint8_t(song.beatsPerBar), 2, 24, 8}});
    const auto t0 = track(meta, end);
    file.insert(file.end(), t0.begin(), t0.end());

    for (const Part& p : song.parts) {
        const std::uint8_t ch = std::uint8_t(p.channel);
        std::vector<Event> ev;
        ev.push_back({0, 0, {std::uint8_t(0xc0 | ch), std::uint8_t(p.program)}});
        ev.push_back({0, 0, {std::uint8_t(0xb0 | ch), 7, std::uint8_t(p.volume)}});
        ev.push_back({0, 0, {std::uint8_t(0xb0 | ch), 10, std::uint8_t(p.pan)}});
        ev.push_back({0, 0, {std::uint8_t(0xb0 | ch), 91, std::uint8_t(p.reverb)}});
        for (const Note& n : p.notes) {
            const std::uint32_t on = ticks(n.beat), off = std::max(on + 1, ticks(n.beat + n.length) - 1);
            ev.push_back({on, 1, {std::uint8_t(0x90 | ch), std::uint8_t(n.pitch), std::uint8_t(std::clamp(n.velocity, 1, 127))}});
            ev.push_back({off, 0, {std::uint8_t(0x80 | ch), std::uint8_t(n.pitch), 0}});
        }
        const auto t = track(ev, end);
        file.insert(file.end(), t.begin(), t.end());
    }
    return file;
}

// ---- Harmony ---------------------------------------------------------------

const int majorScale[] = {0, 2, 4, 5, 7, 9, 11};
const int minorScale[] = {0, 2, 3, 5, 7, 8, 10};

struct Key {
    int tonic;  // MIDI note of the tonic around the middle of the keyboard
    bool minor;
    // The pitch of scale degree d (0 = tonic; may be negative or above 6).
    int degree(int d) const {
        const int octave = int(std::floor(d / 7.0));
        const int step = d - 7 * octave;
        return tonic + 12 * octave + (minor ? minorScale : majorScale)[step];
    }
};

// A chord as three scale degrees (root position triad on `root`).
std::vector<int> triad(int root) { return {root, root + 2, root + 4}; }

// Pitch of the nearest scale tone at or above `low` that belongs to the chord.
int chordToneNear(const Key& k, int root, int target) {
    int best = 0, bestDistance = 1000;
    for (int octave = -3; octave <= 3; ++octave)
        for (int d : triad(root)) {
            const int p = k.degree(d + 7 * octave);
            if (std::abs(p - target) < bestDistance) {
                best = p;
                bestDistance = std::abs(p - target);
            }
        }
    return best;
}

// ---- Patterns ----------------------------------------------------------------

// Broken chords in eighths over each bar.
void arpeggio(Part& p, const Key& k, const std::vector<int>& roots, int beatsPerBar, int low, int velocity,
              double start = 0) {
    for (std::size_t bar = 0; bar < roots.size(); ++bar) {
        const int r = roots[bar];
        const int pitches[] = {k.degree(r) + low, k.degree(r + 4) + low, k.degree(r + 7) + low,
                               k.degree(r + 9) + low, k.degree(r + 7) + low, k.degree(r + 4) + low};
        for (int e = 0; e < beatsPerBar * 2; ++e)
            p.add(start + bar * beatsPerBar + e * 0.5, 0.9, pitches[e % 6], velocity - (e % 2) * 8);
    }
}

// Sustained chords, one per bar.
void pad(Part& p, const Key& k, const std::vector<int>& roots, int beatsPerBar, int low, int velocity, double start = 0) {
    for (std::size_t bar = 0; bar < roots.size(); ++bar)
        for (int d : triad(roots[bar])) p.add(start + bar * beatsPerBar, beatsPerBar, k.degree(d) + low, velocity);
}

// Root on the first beat and the fifth half way through the bar.
void bass(Part& p, const Key& k, const std::vector<int>& roots, int beatsPerBar, int velocity, double start = 0) {
    for (std::size_t bar = 0; bar < roots.size(); ++bar) {
        const double at = start + bar * beatsPerBar;
        if (beatsPerBar == 3) {
            p.add(at, 2.9, k.degree(roots[bar]) - 24, velocity);
        } else {
            p.add(at, 1.9, k.degree(roots[bar]) - 24, velocity);
            p.add(at + 2, 1.9, k.degree(roots[bar] + 4) - 24, velocity - 10);
        }
    }
}

// Waltz accompaniment: bass on one, chord on two and three.
void waltz(Part& p, const Key& k, const std::vector<int>& roots, int velocity, double start = 0) {
    for (std::size_t bar = 0; bar < roots.size(); ++bar) {
        const double at = start + bar * 3;
        p.add(at, 0.95, k.degree(roots[bar]) - 12, velocity);
        for (int beat = 1; beat <= 2; ++beat)
            for (int d : triad(roots[bar])) p.add(at + beat, 0.8, k.degree(d), velocity - 20);
    }
}

// A singable melody over the progression: chord tones on strong beats, steps
// between them, phrases of four bars whose first two bars come back, and the
// tonic at the end of each eight bars.
void melody(Part& p, const Key& k, const std::vector<int>& roots, int beatsPerBar, int centre, unsigned seed,
            int velocity, double start = 0) {
    std::mt19937 rng(seed);
    std::vector<std::vector<std::pair<double, int>>> motifs;  // per phrase: rhythm and degree offsets
    int current = centre;
    for (std::size_t bar = 0; bar < roots.size(); ++bar) {
        const double at = start + bar * beatsPerBar;
        const bool cadence = bar % 8 == 7 || bar + 1 == roots.size();
        if (cadence) {
            p.add(at, beatsPerBar, chordToneNear(k, 0, current), velocity);
            current = chordToneNear(k, 0, centre);
            continue;
        }
        // Rhythms a bar may take, in quarter notes.
        static const std::vector<std::vector<double>> rhythms4 = {
            {1, 1, 2}, {1.5, 0.5, 1, 1}, {2, 1, 1}, {1, 0.5, 0.5, 2}, {3, 1}, {1, 1, 1, 1}};
        static const std::vector<std::vector<double>> rhythms3 = {{2, 1}, {1, 1, 1}, {1.5, 0.5, 1}, {3}};
        const auto& choices = beatsPerBar == 3 ? rhythms3 : rhythms4;
        const bool repeatMotif = bar % 4 == 2 && bar >= 2;
        const auto& rhythm = choices[repeatMotif ? (seed + bar / 4) % choices.size() : rng() % choices.size()];
        double beat = 0;
        for (std::size_t i = 0; i < rhythm.size(); ++i) {
            int pitch;
            if (i == 0) {
                pitch = chordToneNear(k, roots[bar], current + int(rng() % 5) - 2);
            } else {
                // A step up or down the scale from the last note.
                const int step = (rng() % 2) ? 1 : -1;
                int d = 0;
                for (int dd = -30; dd < 30; ++dd)
                    if (k.degree(dd) == current) d = dd;
                pitch = k.degree(d + step);
            }
            // Stay within an octave and a half of the centre.
            while (pitch > centre + 9) pitch -= 12;
            while (pitch < centre - 9) pitch += 12;
            p.add(at + beat, rhythm[i] * 0.95, pitch, velocity - (i ? 10 : 0));
            current = pitch;
            beat += rhythm[i];
        }
    }
}

// ---- Arranged melodies ---------------------------------------------------------

// Notes written as "E5:1.5" (name, octave and length in quarters), "r:1" for rests.
std::vector<std::pair<int, double>> tune(const std::string& text) {
    static const std::map<char, int> names{{'C', 0}, {'D', 2}, {'E', 4}, {'F', 5}, {'G', 7}, {'A', 9}, {'B', 11}};
    std::vector<std::pair<int, double>> notes;
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && text[i] == ' ') ++i;
        if (i >= text.size()) break;
        const std::size_t colon = text.find(':', i), end = text.find(' ', i);
        const std::string name = text.substr(i, colon - i);
        const double length = std::stod(text.substr(colon + 1, end - colon - 1));
        int pitch = 0;
        if (name != "r") {
            pitch = names.at(name[0]);
            std::size_t j = 1;
            if (name[j] == '#') { ++pitch; ++j; }
            if (name[j] == 'b') { --pitch; ++j; }
            pitch += 12 * (std::stoi(name.substr(j)) + 1);
        }
        notes.push_back({pitch, length});
        i = end == std::string::npos ? text.size() : end;
    }
    return notes;
}

double play(Part& p, const std::vector<std::pair<int, double>>& notes, double start, int velocity, int transpose = 0) {
    double at = start;
    for (const auto& [pitch, length] : notes) {
        if (pitch) p.add(at, length * 0.95, pitch + transpose, velocity);
        at += length;
    }
    return at;
}

// ---- The background tunes ------------------------------------------------------

Song greensleeves() {
    Song s{100, 3, {}};
    const Key k{57, true};  // A minor
    const auto verse = tune(
        "A4:1 C5:2 D5:1 E5:1.5 F5:0.5 E5:1 D5:2 B4:1 G4:1.5 A4:0.5 B4:1 C5:2 A4:1 A4:1.5 G#4:0.5 A4:1 "
        "B4:2 G#4:1 E4:2 A4:1 C5:2 D5:1 E5:1.5 F5:0.5 E5:1 D5:2 B4:1 G4:1.5 A4:0.5 B4:1 C5:1.5 B4:0.5 A4:1 "
        "G#4:1.5 F#4:0.5 G#4:1 A4:3 A4:2");
    const auto chorus = tune(
        "G5:1 G5:3 G5:1.5 F#5:0.5 E5:1 D5:2 B4:1 G4:1.5 A4:0.5 B4:1 C5:2 A4:1 A4:1.5 G#4:0.5 A4:1 B4:2 G#4:1 "
        "E4:3 G5:3 G5:1.5 F#5:0.5 E5:1 D5:2 B4:1 G4:1.5 A4:0.5 B4:1 C5:1.5 B4:0.5 A4:1 G#4:1.5 F#4:0.5 G#4:1 "
        "A4:3 A4:2");
    // Chords by bar, as scale degrees of A minor: 0 A minor, 2 C, 4 E minor,
    // 6 G, and 11 for E major, the dominant with its raised third.
    const std::vector<int> verseChords{0, 2, 6, 4, 0, 11, 11, 11, 0, 2, 6, 4, 0, 11, 0, 0};
    const std::vector<int> chorusChords{2, 6, 6, 4, 0, 11, 11, 11, 2, 6, 6, 4, 0, 11, 0, 0};
    auto chordTone = [&](int c, int i) {
        const int root = c == 11 ? 4 : c;
        return k.degree(root + 2 * i) + (c == 11 && i == 1 ? 1 : 0);
    };
    Part& flute = s.part(0, 73, 96, 70, 70);
    Part& guitar = s.part(1, 24, 100, 52, 50);
    Part& strings = s.part(2, 48, 58, 80, 80);
    Part& low = s.part(3, 32, 90, 64, 40);
    std::vector<int> chords = verseChords;
    chords.insert(chords.end(), chorusChords.begin(), chorusChords.end());
    const double pickup = 1;
    double at = play(flute, verse, 0, 92);
    at = play(flute, chorus, at, 96);
    // Second time through: the melody an octave lower on the guitar's side, the flute resting.
    Part& recorder = s.part(4, 74, 80, 40, 70);
    at = play(recorder, verse, at, 84);
    play(recorder, chorus, at, 88);
    std::vector<int> twice = chords;
    twice.insert(twice.end(), chords.begin(), chords.end());
    for (std::size_t bar = 0; bar < twice.size(); ++bar) {
        const double b = pickup + bar * 3;
        const int c = twice[bar];
        guitar.add(b, 0.9, chordTone(c, 0) - 12, 80);
        guitar.add(b + 1, 0.45, chordTone(c, 1), 64);
        guitar.add(b + 1.5, 0.45, chordTone(c, 2), 60);
        guitar.add(b + 2, 0.45, chordTone(c, 1), 62);
        guitar.add(b + 2.5, 0.45, chordTone(c, 2), 58);
        low.add(b, 2.8, chordTone(c, 0) - 24, 84);
        if (bar >= chords.size()) strings.add(b, 2.95, chordTone(c, 1) - 12, 50);
    }
    return s;
}

Song scarborough() {
    Song s{92, 3, {}};
    const Key k{62, true};  // D Dorian: D minor with a raised sixth (B natural)
    const auto verse = tune(
        "D5:2 D5:1 A5:2 A5:1 E5:1.5 F5:0.5 E5:1 D5:3 r:1 A5:1 C6:1 D6:2 C6:1 A5:1 B5:1 G5:1 A5:3 r:2 "
        "D6:1 D6:2 D6:1 C6:2 A5:1 A5:1 G5:1 F5:1 E5:1 C5:2 D5:3 A5:2 G5:1 F5:2 E5:1 D5:2 C5:1 D5:3 r:3");
    Part& harp = s.part(0, 46, 96, 50, 70);
    Part& oboe = s.part(1, 68, 90, 76, 70);
    Part& choir = s.part(2, 52, 50, 64, 90);
    Part& cello = s.part(3, 42, 80, 60, 60);
    // Chords per bar in D Dorian (degree 0 = D minor, 3 = G major, 6 = C major, 4 = A minor).
    const std::vector<int> chords{0, 0, 0, 0, 0, 6, 3, 0, 0, 0, 6, 6, 3, 0, 6, 0, 3, 0, 6, 0};
    auto dorian = [&](int d) {
        int p = k.degree(d);
        const int step = ((d % 7) + 7) % 7;
        if (step == 5) p += 1;  // the raised sixth
        return p;
    };
    double at = 0;
    for (int pass = 0; pass < 3; ++pass) {
        Part& lead = pass == 1 ? oboe : harp;
        play(lead, verse, at, pass == 1 ? 86 : 96, pass == 2 ? -12 : 0);
        for (std::size_t bar = 0; bar < chords.size(); ++bar) {
            const double b = at + bar * 3;
            const int r = chords[bar];
            for (int e = 0; e < 6; ++e) {
                const int d = r + (e % 3) * 2 + (e >= 3 ? 7 : 0);
                if (pass != 0) harp.add(b + e * 0.5, 0.9, dorian(d) - 12, 56);
            }
            if (pass >= 1)
                for (int d : triad(r)) choir.add(b, 2.95, dorian(d) - 12, 42);
            cello.add(b, 2.9, dorian(r) - 24, 70);
        }
        at += chords.size() * 3;
    }
    return s;
}

Song odeToJoy() {
    Song s{76, 4, {}};
    const Key k{60, false};  // C major, for a music box
    const auto theme = tune(
        "E5:1 E5:1 F5:1 G5:1 G5:1 F5:1 E5:1 D5:1 C5:1 C5:1 D5:1 E5:1 E5:1.5 D5:0.5 D5:2 "
        "E5:1 E5:1 F5:1 G5:1 G5:1 F5:1 E5:1 D5:1 C5:1 C5:1 D5:1 E5:1 D5:1.5 C5:0.5 C5:2 "
        "D5:1 D5:1 E5:1 C5:1 D5:1 E5:0.5 F5:0.5 E5:1 C5:1 D5:1 E5:0.5 F5:0.5 E5:1 D5:1 C5:1 D5:1 G4:2 "
        "E5:1 E5:1 F5:1 G5:1 G5:1 F5:1 E5:1 D5:1 C5:1 C5:1 D5:1 E5:1 D5:1.5 C5:0.5 C5:2");
    const std::vector<int> chords{0, 4, 0, 4, 0, 4, 0, 0, 4, 0, 4, 4, 0, 4, 0, 0};
    Part& box = s.part(0, 10, 100, 64, 80);
    Part& celesta = s.part(1, 8, 84, 40, 80);
    Part& strings = s.part(2, 49, 56, 88, 90);
    Part& low = s.part(3, 0, 70, 64, 60);
    double at = 0;
    for (int pass = 0; pass < 2; ++pass) {
        play(pass == 1 ? celesta : box, theme, at, pass == 1 ? 80 : 92);
        arpeggio(low, k, chords, 4, -12, pass == 0 ? 46 : 54, at);
        if (pass > 0) pad(strings, k, chords, 4, -12, 44, at);
        at += chords.size() * 4;
    }
    return s;
}

struct Plan {
    const char* name;
    double bpm;
    int beatsPerBar;
    Key key;
    std::vector<int> progression;  // chord roots, one per bar, repeated
    int repeats;
    int lead, accompaniment, padSound, bassSound;
    bool waltzTime;
    unsigned seed;
};

Song composed(const Plan& plan) {
    Song s{plan.bpm, plan.beatsPerBar, {}};
    std::vector<int> roots;
    for (int r = 0; r < plan.repeats; ++r) roots.insert(roots.end(), plan.progression.begin(), plan.progression.end());
    Part& lead = s.part(0, plan.lead, 92, 72, 70);
    Part& accompaniment = s.part(1, plan.accompaniment, 84, 52, 60);
    Part& padPart = s.part(2, plan.padSound, 52, 64, 90);
    Part& low = s.part(3, plan.bassSound, 84, 64, 40);
    // An introduction of one turn of the progression without the melody.
    const double intro = double(plan.progression.size()) * plan.beatsPerBar;
    std::vector<int> all = plan.progression;
    all.insert(all.end(), roots.begin(), roots.end());
    if (plan.waltzTime) waltz(accompaniment, plan.key, all, 70);
    else arpeggio(accompaniment, plan.key, all, plan.beatsPerBar, -12, 64);
    pad(padPart, plan.key, all, plan.beatsPerBar, -12, 46);
    bass(low, plan.key, all, plan.beatsPerBar, 78);
    melody(lead, plan.key, roots, plan.beatsPerBar, plan.key.tonic + 12, plan.seed, 88, intro);
    // A last chord to rest on.
    const double end = double(all.size()) * plan.beatsPerBar;
    for (int d : triad(0)) padPart.add(end, plan.beatsPerBar * 1.5, plan.key.degree(d) - 12, 50);
    low.add(end, plan.beatsPerBar * 1.5, plan.key.degree(0) - 24, 70);
    return s;
}

// ---- Victory tunes ---------------------------------------------------------------

Song fanfare(int which) {
    Song s{which % 2 ? 132.0 : 120.0, 4, {}};
    const int tonics[] = {60, 65, 62, 67, 58, 64, 63};
    const Key k{tonics[which], false};
    const int leads[] = {56, 61, 11, 60, 56, 13, 73};       // trumpet, brass, vibraphone, horn, trumpet, xylophone, flute
    const int beds[] = {48, 48, 0, 48, 61, 46, 48};         // strings, strings, piano, strings, brass, harp, strings
    Part& lead = s.part(0, leads[which], 110, 64, 60);
    Part& bed = s.part(1, beds[which], 90, 64, 70);
    Part& low = s.part(2, 58, 90, 64, 50);
    Part& drums = s.part(9, 0, 100, 64, 30);
    // A rising call, a held top note, and the tonic chord.
    const int patterns[][8] = {{0, 2, 4, 7, 4, 7, 9, 7},   {0, 4, 7, 4, 7, 11, 9, 7}, {4, 2, 4, 7, 9, 7, 11, 14},
                               {0, 0, 4, 4, 7, 7, 9, 7},   {7, 4, 0, 4, 7, 9, 11, 14}, {0, 2, 4, 5, 7, 9, 11, 14},
                               {2, 4, 7, 4, 9, 7, 11, 14}};
    const double rhythm[] = {0.5, 0.5, 0.5, 0.5, 0.75, 0.25, 0.5, 0.5};
    double at = 0;
    for (int pass = 0; pass < 2; ++pass) {
        for (int i = 0; i < 8; ++i) {
            lead.add(at, rhythm[i] * 0.9, k.degree(patterns[which][i] + (pass ? 2 : 0)), 100 + pass * 10);
            at += rhythm[i];
        }
    }
    // The last chord, loud and long.
    for (int d : {0, 2, 4, 7}) {
        lead.add(at, 3, k.degree(d + 7), 112);
        bed.add(at, 3.5, k.degree(d), 96);
    }
    for (int bar = 0; bar < 2; ++bar)
        for (int d : triad(bar ? 4 : 0)) bed.add(bar * 2.0, 2, k.degree(d) - 12, 80);
    low.add(0, 2, k.degree(0) - 24, 96);
    low.add(2, 2, k.degree(4) - 24, 96);
    low.add(at, 3.5, k.degree(0) - 24, 110);
    drums.add(at, 1, 49, 110);  // crash cymbal
    drums.add(at, 1, 36, 120);  // bass drum
    for (int i = 0; i < 8; ++i) drums.add(at - 1 + i * 0.125, 0.1, 38, 60 + i * 6);  // a snare roll into the chord
    return s;
}

bool write(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream f(path, std::ios::binary);
    f.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return bool(f);
}

}  // namespace

int main(int argc, char* argv[]) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT-FOLDER\n", argv[0]);
        return 2;
    }
    const std::string dir = argv[1];
    const std::vector<Plan> plans = {
        // name, bpm, beats, key, progression, repeats, lead, accompaniment, pad, bass, waltz, seed
        {"Still Water", 72, 4, {64, false}, {0, 4, 5, 3, 0, 3, 4, 4}, 3, 11, 4, 89, 32, false, 7},        // E major, vibraphone
        {"Evening Lantern", 68, 4, {57, true}, {0, 5, 2, 6, 0, 3, 4, 0}, 3, 71, 46, 49, 42, false, 21},    // A minor, clarinet, harp
        {"Slow Orbit", 80, 3, {65, false}, {0, 3, 4, 0, 5, 1, 4, 4}, 5, 0, 0, 88, 32, true, 33},            // F major waltz, piano
        {"Window Rain", 70, 4, {62, false}, {0, 5, 3, 4, 0, 5, 1, 4}, 3, 4, 5, 91, 33, false, 45},          // D major, electric piano
        {"Lantern Walk", 76, 4, {60, false}, {0, 4, 5, 2, 3, 0, 3, 4}, 3, 12, 11, 52, 32, false, 58},       // C major, marimba
        {"Far Meadow", 64, 3, {55, false}, {0, 3, 0, 4, 5, 3, 1, 4}, 4, 73, 24, 48, 43, true, 64},           // G major waltz, flute
    };
    std::vector<Song> background = {greensleeves(), scarborough()};
    std::vector<std::string> names = {"Greensleeves", "Scarborough Fair"};
    for (std::size_t i = 0; i < 3; ++i) {
        background.push_back(composed(plans[i]));
        names.push_back(plans[i].name);
    }
    background.push_back(odeToJoy());
    names.push_back("Ode to Joy");
    for (std::size_t i = 3; i < plans.size(); ++i) {
        background.push_back(composed(plans[i]));
        names.push_back(plans[i].name);
    }
    bool ok = true;
    for (std::size_t i = 0; i < background.size(); ++i)
        ok = write(dir + "/bgs0" + std::to_string(i + 1) + ".mid", smf(background[i], names[i])) && ok;
    for (int i = 0; i < 7; ++i)
        ok = write(dir + "/Win0" + std::to_string(i + 1) + ".mid", smf(fanfare(i), "Victory " + std::to_string(i + 1))) && ok;
    return ok ? 0 : 1;
}
