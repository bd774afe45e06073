// Writes the game's sixteen tunes as Standard MIDI Files (format 1) into the
// folder given on the command line:
//   bgs01.mid … bgs09.mid  background music, one to two minutes each, calm
//   Win01.mid … Win07.mid  victory tunes of five to fifteen seconds, bright
// Six background tunes arrange public-domain music (Greensleeves,
// Scarborough Fair, Petzold's Minuet in G, Pachelbel's Canon, Sakura, the
// theme of Beethoven's Ode to Joy); the others and the victory tunes are
// our own, each with its own melody, form, metre and accompaniment.
// Every file names its key and marks which track has the melody, and where
// a finding of tools/tune_check is meant, why (tune_rules.h tells how).
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <map>
#include <stdexcept>
#include <string>
#include <tuple>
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
    std::vector<double> leads;  // beats from which this part has the melody
    void add(double beat, double length, int pitch, int velocity) {
        if (pitch > 0) notes.push_back({beat, length, pitch, velocity});
    }
};

struct Song {
    double bpm;
    int beatsPerBar;
    std::vector<Part> parts;
    // Decibels the whole tune is raised or lowered by, half through its
    // channel volumes and half through its notes' velocities: every tune is
    // brought to the same loudness this way.
    double levelDb = 0;
    int eighths = 0;  // for 6/8 and the like: eighths a bar (beatsPerBar counts quarters)
    double pickup = 0;  // quarters of an upbeat before the first full bar
    int sharps = 0;   // the key signature: sharps, or flats when negative
    bool minor = false;
    // The least silence after the last note, for its reverberation to die
    // away; the file then runs on to the next bar line.
    double ringSeconds = 3;
    bool endOnBeat = false;  // the end on the next beat rather than the next bar line
    // Findings of tune_check written so on purpose: the bar (from 1), the
    // kind of finding and why.
    struct Meant {
        int bar;
        std::string kind, reason;
    };
    std::vector<Meant> meant{};
    void mean(int bar, const std::string& kind, const std::string& reason) { meant.push_back({bar, kind, reason}); }
    void key(int signature, bool isMinor) {
        sharps = signature;
        minor = isMinor;
    }
    // Parts are handed out by reference, so their storage never moves.
    Part& part(int channel, int program, int volume = 100, int pan = 64, int reverb = 60) {
        if (parts.capacity() < 16) parts.reserve(16);
        parts.push_back({channel, program, volume, pan, reverb, {}, {}});
        return parts.back();
    }
    // `p` has the melody from `beat` on.
    void lead(Part& p, double beat) { p.leads.push_back(beat); }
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

std::vector<std::uint8_t> text(const std::string& words) {
    std::vector<std::uint8_t> bytes{0xff, 0x01};
    std::vector<std::uint8_t> length;
    putVlq(length, std::uint32_t(words.size()));
    bytes.insert(bytes.end(), length.begin(), length.end());
    bytes.insert(bytes.end(), words.begin(), words.end());
    return bytes;
}

// Every track ends together, on the first bar line at least ringSeconds
// after the last note's release: the last chord dies away inside the tune,
// and a tune played again comes back on its beat.
std::vector<std::uint8_t> smf(const Song& song, const std::string& name) {
    double last = 0;
    for (const Part& p : song.parts)
        for (const Note& n : p.notes) last = std::max(last, n.beat + n.length);
    const double bar = song.eighths ? song.eighths / 2.0 : song.beatsPerBar;
    const double p = song.pickup, step = song.endOnBeat ? (song.eighths ? 1.5 : 1) : bar;
    const std::uint32_t end = ticks(p + std::ceil((last + song.ringSeconds * song.bpm / 60 - p) / step - 1e-9) * step);
    // Bars count from 1, an upbeat being bar 1.
    auto barStart = [&](int n) { return p > 0 ? (n == 1 ? 0.0 : p + (n - 2) * bar) : (n - 1) * bar; };

    std::vector<std::uint8_t> file{'M', 'T', 'h', 'd'};
    put32(file, 6);
    file.insert(file.end(), {0, 1, 0, std::uint8_t(song.parts.size() + 1), tpq >> 8, tpq & 0xff});

    std::vector<Event> meta;
    std::vector<std::uint8_t> title{0xff, 0x03, std::uint8_t(name.size())};
    title.insert(title.end(), name.begin(), name.end());
    meta.push_back({0, 0, title});
    const std::uint32_t usPerQuarter = std::uint32_t(std::lround(60e6 / song.bpm));
    meta.push_back({0, 0, {0xff, 0x51, 0x03, std::uint8_t(usPerQuarter >> 16), std::uint8_t(usPerQuarter >> 8), std::uint8_t(usPerQuarter)}});
    // Time signature: beats of a quarter, or of an eighth for compound time.
    if (p > 0) meta.push_back({0, 0, {0xff, 0x58, 0x04, std::uint8_t(std::lround(p)), 2, 24, 8}});
    if (song.eighths) meta.push_back({ticks(p), 0, {0xff, 0x58, 0x04, std::uint8_t(song.eighths), 3, 36, 8}});
    else meta.push_back({ticks(p), 0, {0xff, 0x58, 0x04, std::uint8_t(song.beatsPerBar), 2, 24, 8}});
    meta.push_back({0, 0, {0xff, 0x59, 0x02, std::uint8_t(std::int8_t(song.sharps)), std::uint8_t(song.minor)}});
    for (const Song::Meant& m : song.meant)
        meta.push_back({ticks(barStart(m.bar)), 0, text("meant " + m.kind + ": " + m.reason)});
    const auto t0 = track(meta, end);
    file.insert(file.end(), t0.begin(), t0.end());

    for (const Part& p : song.parts) {
        const std::uint8_t ch = std::uint8_t(p.channel);
        std::vector<Event> ev;
        ev.push_back({0, 0, {std::uint8_t(0xc0 | ch), std::uint8_t(p.program)}});
        // A channel's volume and a note's velocity each count twice in
        // decibels: 40 log10(volume / 127).
        const double scale = std::pow(10.0, song.levelDb / 80);
        const int volume = std::clamp(int(std::lround(p.volume * scale)), 1, 127);
        ev.push_back({0, 0, {std::uint8_t(0xb0 | ch), 7, std::uint8_t(volume)}});
        ev.push_back({0, 0, {std::uint8_t(0xb0 | ch), 10, std::uint8_t(p.pan)}});
        ev.push_back({0, 0, {std::uint8_t(0xb0 | ch), 91, std::uint8_t(p.reverb)}});
        for (double beat : p.leads) ev.push_back({ticks(beat), 0, text("melody")});
        for (const Note& n : p.notes) {
            const std::uint32_t on = ticks(n.beat), off = std::max(on + 1, ticks(n.beat + n.length) - 1);
            ev.push_back({on, 1, {std::uint8_t(0x90 | ch), std::uint8_t(n.pitch), std::uint8_t(std::clamp(int(std::lround(n.velocity * scale)), 1, 127))}});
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
    s.key(0, true);
    s.pickup = 1;
    const Key k{57, true};  // A minor
    const auto verse = tune(
        "A4:1 C5:2 D5:1 E5:1.5 F5:0.5 E5:1 D5:2 B4:1 G4:1.5 A4:0.5 B4:1 C5:2 A4:1 A4:1.5 G#4:0.5 A4:1 "
        "B4:2 G#4:1 E4:2 A4:1 C5:2 D5:1 E5:1.5 F5:0.5 E5:1 D5:2 B4:1 G4:1.5 A4:0.5 B4:1 C5:1.5 B4:0.5 A4:1 "
        "G#4:1.5 F#4:0.5 G#4:1 A4:5");
    const auto chorus = tune(
        "G5:4 G5:1.5 F#5:0.5 E5:1 D5:2 B4:1 G4:1.5 A4:0.5 B4:1 C5:2 A4:1 A4:1.5 G#4:0.5 A4:1 B4:2 G#4:1 "
        "E4:3 G5:3 G5:1.5 F#5:0.5 E5:1 D5:2 B4:1 G4:1.5 A4:0.5 B4:1 C5:1.5 B4:0.5 A4:1 G#4:1.5 F#4:0.5 G#4:1 "
        "A4:5");
    // Chords by bar, as scale degrees of A minor: 0 A minor, 2 C, 4 E minor,
    // 6 G, and 11 for E major, the dominant with its raised third.
    // The A-G#-A of bar 6 turns about the A minor chord; E comes with the B.
    const std::vector<int> verseChords{0, 2, 6, 4, 0, 0, 11, 11, 0, 2, 6, 4, 0, 11, 0, 0};
    const std::vector<int> chorusChords{2, 6, 6, 4, 0, 0, 11, 11, 2, 6, 6, 4, 0, 11, 0, 0};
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
    s.lead(flute, 0);
    double at = play(flute, verse, 0, 92);
    at = play(flute, chorus, at, 96);
    // Second time through: the recorder in the flute's octave, on the guitar's side, the flute resting.
    Part& recorder = s.part(4, 74, 80, 40, 70);
    s.lead(recorder, at);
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
    Song s{94, 3, {}};
    s.ringSeconds = 3.5;  // the harp's last chord takes a little longer to die away
    s.key(-1, true);        // written in D minor, the B naturals as accidentals
    const Key k{62, true};  // D Dorian: D minor with a raised sixth (B natural)
    const auto verse = tune(
        "D5:2 D5:1 A5:2 A5:1 E5:1.5 F5:0.5 E5:1 D5:3 r:1 A5:1 C6:1 D6:2 C6:1 A5:1 B5:1 G5:1 A5:3 r:2 "
        "D6:1 D6:2 D6:1 C6:2 A5:1 A5:1 G5:1 F5:1 E5:1 C5:2 D5:3 A5:2 G5:1 F5:2 E5:1 D5:2 C5:1 D5:3 r:3");
    Part& harp = s.part(0, 46, 96, 50, 70);
    Part& oboe = s.part(1, 68, 90, 76, 70);
    Part& choir = s.part(2, 52, 50, 64, 90);
    Part& cello = s.part(3, 49, 80, 60, 60);  // the low strings' drone
    Part& flute = s.part(4, 73, 84, 70, 70);
    // Chords per bar in D Dorian (degree 0 = D minor, 3 = G major, 6 = C major, 4 = A minor).
    const std::vector<int> chords{0, 0, 4, 0, 0, 6, 3, 0, 0, 0, 6, 6, 3, 0, 6, 0, 3, 0, 6, 0};
    auto dorian = [&](int d) {
        int p = k.degree(d);
        const int step = ((d % 7) + 7) % 7;
        if (step == 5) p += 1;  // the raised sixth
        return p;
    };
    double at = 0;
    for (int pass = 0; pass < 3; ++pass) {
        // The harp alone, then the oboe over the harp's broken chords, then
        // the flute above them.
        Part& lead = pass == 0 ? harp : pass == 1 ? oboe : flute;
        s.lead(lead, at);
        play(lead, verse, at, pass == 0 ? 96 : 86);
        for (std::size_t bar = 0; bar < chords.size(); ++bar) {
            const double b = at + bar * 3;
            const int r = chords[bar];
            for (int e = 0; e < 6; ++e) {
                const int d = r + (e % 3) * 2 + (e >= 3 ? 7 : 0);
                if (pass != 0) harp.add(b + e * 0.5, 0.9, dorian(d) - 12, 50);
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
    s.key(0, false);
    const Key k{60, false};  // C major, for a music box
    const auto theme = tune(
        "E5:1 E5:1 F5:1 G5:1 G5:1 F5:1 E5:1 D5:1 C5:1 C5:1 D5:1 E5:1 E5:1.5 D5:0.5 D5:2 "
        "E5:1 E5:1 F5:1 G5:1 G5:1 F5:1 E5:1 D5:1 C5:1 C5:1 D5:1 E5:1 D5:1.5 C5:0.5 C5:2 "
        "D5:1 D5:1 E5:1 C5:1 D5:1 E5:0.5 F5:0.5 E5:1 C5:1 D5:1 E5:0.5 F5:0.5 E5:1 D5:1 C5:1 D5:1 G4:2 "
        "E5:1 E5:1 F5:1 G5:1 G5:1 F5:1 E5:1 D5:1 C5:1 C5:1 D5:1 E5:1 D5:1.5 C5:0.5 C5:2");
    const std::vector<int> chords{0, 4, 0, 4, 0, 4, 0, 0, 4, 0, 4, 0, 0, 4, 0, 0};
    Part& box = s.part(0, 10, 100, 64, 80);
    Part& celesta = s.part(1, 8, 84, 40, 80);
    Part& strings = s.part(2, 49, 56, 88, 90);
    Part& low = s.part(3, 0, 70, 64, 60);
    double at = 0;
    for (int pass = 0; pass < 2; ++pass) {
        s.lead(pass == 1 ? celesta : box, at);
        play(pass == 1 ? celesta : box, theme, at, pass == 1 ? 80 : 92);
        arpeggio(low, k, chords, 4, -12, pass == 0 ? 46 : 54, at);
        if (pass > 0) pad(strings, k, chords, 4, -12, 44, at);
        for (int bar : {1, 5, 13})
            s.mean(int(at / 4) + bar, "clash", "the tune's F on the third beat passes from E to G over the C chord");
        at += chords.size() * 4;
    }
    return s;
}

// Decibels each tune is raised or lowered by, so that every background tune
// is as loud as the others (-20 dBFS) and the victory tunes a little louder
// (-17 dBFS): each tune's median one-second level with FluidSynth at the
// game's gain, averaged over Debian's two General MIDI soundfonts.
const double backgroundLevels[] = {0.0, 1.4, -0.2, -1.2, 9.4, 7.2, -0.1, -1.1, -0.3};
const double victoryLevels[] = {-0.7, -3.8, 0.0, -3.7, -2.5, 2.2, -1.6};

// ---- Chords ----------------------------------------------------------------------

// A chord by its name, as lead sheets write it ("Eb", "F#m", "Bb7", "Abmaj7",
// "Cm7", "Abm6", "D7", "Gm", "F#dim7"): its pitch classes, root first; or,
// with a bass note after a slash ("G/B"), that note first and the others in
// order after it.
std::vector<int> chord(const std::string& name) {
    static const std::map<char, int> names{{'C', 0}, {'D', 2}, {'E', 4}, {'F', 5}, {'G', 7}, {'A', 9}, {'B', 11}};
    if (const std::size_t slash = name.find('/'); slash != std::string::npos) {
        std::vector<int> classes = chord(name.substr(0, slash));
        const int bass = chord(name.substr(slash + 1))[0];
        const auto at = std::find(classes.begin(), classes.end(), bass);
        if (at == classes.end()) throw std::invalid_argument("chord " + name);
        std::rotate(classes.begin(), at, classes.end());
        return classes;
    }
    int root = names.at(name[0]);
    std::size_t i = 1;
    if (i < name.size() && name[i] == '#') { ++root; ++i; }
    if (i < name.size() && name[i] == 'b') { --root; ++i; }
    const std::string kind = name.substr(i);
    std::vector<int> steps;
    if (kind.empty()) steps = {0, 4, 7};
    else if (kind == "m") steps = {0, 3, 7};
    else if (kind == "7") steps = {0, 4, 7, 10};
    else if (kind == "maj7") steps = {0, 4, 7, 11};
    else if (kind == "m7") steps = {0, 3, 7, 10};
    else if (kind == "6") steps = {0, 4, 7, 9};
    else if (kind == "m6") steps = {0, 3, 7, 9};
    else if (kind == "dim") steps = {0, 3, 6};
    else if (kind == "dim7") steps = {0, 3, 6, 9};
    else throw std::invalid_argument("chord " + name);
    std::vector<int> classes;
    for (int s : steps) classes.push_back(((root + s) % 12 + 12) % 12);
    return classes;
}

// Chord names, one for each stretch of `beats` quarters: "Gm D7 Gm".
std::vector<std::vector<int>> chords(const std::string& text) {
    std::vector<std::vector<int>> out;
    std::size_t i = 0;
    while (i < text.size()) {
        const std::size_t end = std::min(text.find(' ', i), text.size());
        if (end > i) out.push_back(chord(text.substr(i, end - i)));
        i = end + 1;
    }
    return out;
}

// The pitch of pitch class `pc` at or above `low`.
int above(int pc, int low) { return low + ((pc - low) % 12 + 12) % 12; }

// ---- The composed background tunes ---------------------------------------------

// Minuet in G, after the one in Anna Magdalena Bach's notebook (Christian
// Petzold, 1725): a rounded binary form, A A B B A, the harpsichord over the
// cello's bass line, a flute for the repeat, the violin in the second half.
Song minuet() {
    Song s{126, 3, {}};
    s.key(1, false);
    const auto a = tune(
        "D5:1 G4:0.5 A4:0.5 B4:0.5 C5:0.5 D5:1 G4:1 G4:1 E5:1 C5:0.5 D5:0.5 E5:0.5 F#5:0.5 G5:1 G4:1 G4:1 "
        "C5:1 D5:0.5 C5:0.5 B4:0.5 A4:0.5 B4:1 C5:0.5 B4:0.5 A4:0.5 G4:0.5 F#4:1 G4:0.5 A4:0.5 B4:0.5 G4:0.5 A4:3 "
        "D5:1 G4:0.5 A4:0.5 B4:0.5 C5:0.5 D5:1 G4:1 G4:1 E5:1 C5:0.5 D5:0.5 E5:0.5 F#5:0.5 G5:1 G4:1 G4:1 "
        "C5:1 D5:0.5 C5:0.5 B4:0.5 A4:0.5 B4:1 C5:0.5 B4:0.5 A4:0.5 G4:0.5 A4:1 B4:0.5 A4:0.5 G4:0.5 F#4:0.5 G4:3");
    const auto aBass = tune(
        "G3:2 A3:1 B3:3 C4:3 B3:3 A3:3 G3:3 D4:1 B3:1 G3:1 D4:1 D3:1 C4:1 "
        "B3:2 A3:1 B3:1 G3:1 B3:1 C4:3 B3:1 C4:1 B3:1 A3:1 G3:1 A3:1 G3:2 B3:1 C4:1 D4:1 D3:1 G3:2 G2:1");
    const auto b = tune(
        "B5:1 G5:0.5 A5:0.5 B5:0.5 G5:0.5 A5:1 D5:0.5 E5:0.5 F#5:0.5 D5:0.5 G5:1 E5:0.5 F#5:0.5 G5:0.5 D5:0.5 "
        "C#5:1 B4:0.5 C#5:0.5 A4:1 A4:0.5 B4:0.5 C#5:0.5 D5:0.5 E5:0.5 F#5:0.5 G5:1 F#5:1 E5:1 F#5:1 A4:1 C#5:1 D5:3 "
        "D5:1 G4:0.5 F#4:0.5 G4:1 E5:1 G4:0.5 F#4:0.5 G4:1 D5:1 C5:1 B4:1 A4:0.5 G4:0.5 F#4:0.5 G4:0.5 A4:1 "
        "D4:0.5 E4:0.5 F#4:0.5 G4:0.5 A4:0.5 B4:0.5 C5:1 B4:1 A4:1 B4:0.5 D5:0.5 G4:1 F#4:1 G4:3");
    const auto bBass = tune(
        "G3:3 F#3:3 E3:3 A3:2 A2:1 A3:3 G3:3 A3:2 A2:1 D3:1 D4:1 C4:1 "
        "B3:3 C4:3 B3:1 A3:1 G3:1 D4:2 D3:1 D3:3 E3:2 F#3:1 G3:1 E3:1 D3:1 G2:3");
    Part& harpsichord = s.part(0, 6, 115, 58, 50);
    Part& cello = s.part(1, 42, 70, 70, 50);  // the bass line, as a continuo plays it
    Part& flute = s.part(2, 73, 88, 44, 60);
    Part& violin = s.part(3, 40, 86, 80, 70);
    Part& bass = s.part(4, 32, 70, 64, 40);
    double at = 0;
    // A, then A with the flute an octave up and a bass under the cello.
    s.lead(harpsichord, at);
    play(harpsichord, a, at, 96);
    play(cello, aBass, at, 80);
    at += 48;
    s.lead(flute, at);
    play(flute, a, at, 84, 12);
    play(harpsichord, a, at, 60);
    play(cello, aBass, at, 80);
    play(bass, aBass, at, 70, -12);
    at += 48;
    // B twice: the harpsichord, then the violin.
    s.lead(harpsichord, at);
    play(harpsichord, b, at, 96);
    play(cello, bBass, at, 80);
    at += 48;
    s.lead(violin, at);
    play(violin, b, at, 88);
    play(cello, bBass, at, 78);
    play(bass, bBass, at, 72, -12);
    at += 48;
    // A once more, everyone.
    s.lead(flute, at);
    play(harpsichord, a, at, 72);
    play(flute, a, at, 76, 12);
    play(cello, aBass, at, 82);
    play(bass, aBass, at, 70, -12);
    return s;
}

// Pachelbel's Canon (Johann Pachelbel, about 1700): the eight-note ground in
// the cello, and three violins entering one after the other with the same
// variations, each a turn of the ground behind the last.
Song canon() {
    Song s{70, 4, {}};
    s.key(2, false);
    const auto ground = tune("D3:2 A2:2 B2:2 F#2:2 G2:2 D2:2 G2:2 A2:2");
    const auto harmony = chords("D A Bm F#m G D G A");
    const std::vector<std::vector<std::pair<int, double>>> variations{
        tune("F#5:2 E5:2 D5:2 C#5:2 B4:2 A4:2 B4:2 C#5:2"),
        tune("D5:2 C#5:2 B4:2 A4:2 G4:2 F#4:2 G4:2 E4:2"),
        tune("D4:1 F#4:1 A4:1 G4:1 F#4:1 D4:1 F#4:1 E4:1 D4:1 B3:1 D4:1 A4:1 G4:1 B4:1 A4:1 G4:1"),
        tune("F#4:1 D4:1 E4:1 C#5:1 D5:1 F#5:1 A5:1 A4:1 B4:1 G4:1 A4:1 F#4:1 D4:1 D5:1 D5:1.5 C#5:0.5"),
        tune("D5:0.5 C#5:0.5 D5:0.5 D4:0.5 C#4:0.5 A4:0.5 E4:0.5 F#4:0.5 D4:0.5 D5:0.5 C#5:0.5 B4:0.5 "
             "C#5:0.5 F#5:0.5 A5:0.5 B5:0.5 G5:0.5 F#5:0.5 E5:0.5 G5:0.5 F#5:0.5 E5:0.5 D5:0.5 C#5:0.5 "
             "B4:0.5 A4:0.5 G4:0.5 F#4:0.5 E4:0.5 G4:0.5 F#4:0.5 E4:0.5"),
    };
    Part& cello = s.part(0, 42, 76, 64, 70);
    Part& harp = s.part(1, 46, 70, 50, 70);
    std::vector<Part*> violins{&s.part(2, 40, 100, 36, 80), &s.part(3, 40, 84, 92, 80), &s.part(4, 41, 86, 64, 80)};
    const int turns = 8;
    s.lead(*violins[0], 16);  // the first violin plays each variation first
    for (int turn = 0; turn < turns; ++turn) {
        const double at = turn * 16.0;
        play(cello, ground, at, turn == 0 ? 84 : 90);
        // The harp rolls each chord upwards from the ground's second turn on.
        if (turn > 0)
            for (std::size_t c = 0; c < harmony.size(); ++c)
                for (int i = 0; i < 4; ++i)
                    harp.add(at + 2 * c + 0.5 * i, 0.45, above(harmony[c][i % 3], 62) + (i == 3 ? 12 : 0), 50);
        for (std::size_t v = 0; v < violins.size(); ++v) {
            const int entry = turn - 1 - int(v);  // the variation this violin plays now
            if (entry >= 0 && entry < int(variations.size()) && turn < turns - 1)
                play(*violins[v], variations[std::size_t(entry)], at, 84 - 4 * int(v));
        }
        if (turn == turns - 1) play(*violins[0], variations[0], at, 80, 12);  // the first variation, high
    }
    const double end = turns * 16.0;
    for (int p : {50, 57, 62, 66, 69}) cello.add(end, 4, p - 12 * (p < 55), 80);
    for (Part* v : violins) v->add(end, 4, 74, 70);
    return s;
}

// Sakura, the Japanese folk song: the koto alone, then the shakuhachi over
// the koto's open fifths and the strings' long notes.
Song sakura() {
    Song s{72, 4, {}};
    s.key(0, true);
    const auto melody = tune(
        "A4:1 A4:1 B4:2 A4:1 A4:1 B4:2 A4:1 B4:1 C5:1 B4:1 A4:1 B4:0.5 A4:0.5 F4:2 "
        "E4:1 C4:1 E4:1 F4:1 E4:1 E4:0.5 C4:0.5 B3:2 A4:1 B4:1 C5:1 B4:1 A4:1 B4:0.5 A4:0.5 F4:2 "
        "E4:1 C4:1 E4:1 F4:1 E4:1 E4:0.5 C4:0.5 B3:2 A4:1 A4:1 B4:2 A4:1 A4:1 B4:2 "
        "E4:1 F4:1 B4:0.5 A4:0.5 F4:1 E4:4");
    const double length = 56;
    Part& koto = s.part(0, 107, 100, 56, 70);
    Part& flute = s.part(1, 77, 76, 74, 80);
    Part& low = s.part(2, 107, 84, 64, 70);
    Part& strings = s.part(3, 49, 80, 64, 90);
    // An opening figure, falling through the scale.
    const auto opening = tune("E5:0.5 C5:0.5 B4:0.5 A4:0.5 F4:0.5 E4:0.5 C4:0.5 B3:0.5 A3:4");
    s.lead(koto, 0);
    double at = play(koto, opening, 0, 72);
    // The low koto and the strings take up the opening's last A and hold it
    // into the song, so that the figure does not fall away into silence.
    low.add(at - 4, 3.9, 45, 56);
    strings.add(at - 4, 3.9, 45, 34);
    play(koto, melody, at, 76);
    // The low koto's A, D under the bars that fall to F, E under the others
    // that end a line.
    auto lowNote = [](int bar) { return bar == 3 || bar == 7 ? 50 : bar % 4 == 3 ? 52 : 45; };
    for (int bar = 0; bar < 14; ++bar) low.add(at + bar * 4, 3.9, lowNote(bar), 54);
    for (int bar = 0; bar < 14; bar += 2) strings.add(at + bar * 4, 7.9, 45, 40);
    at += length;
    s.lead(flute, at);
    play(flute, melody, at, 76, 12);  // the shakuhachi an octave up, where it sounds
    for (int bar = 0; bar < 14; ++bar)
        for (int q = 0; q < 4; ++q) low.add(at + bar * 4 + q, 0.9, (q % 2 ? 52 : 45) + (q == 2 ? 12 : 0), 64);
    for (int bar = 0; bar < 14; ++bar)
        strings.add(at + bar * 4, 3.9, bar == 3 || bar == 7 ? 50 : bar % 4 >= 2 ? 52 : 57, 50);
    at += length;
    s.lead(koto, at);
    play(koto, opening, at, 74, 12);
    // The strings' A under the closing figure to the last note: no false ending.
    strings.add(at, 12, 45, 40);
    strings.add(at, 12, 57, 34);
    low.add(at + 4, 3.9, 45, 60);
    at += 8;
    koto.add(at, 4, 69, 80);
    low.add(at, 4, 45, 70);
    return s;
}

// A country dance in 6/8, a rondo: A B A C A, the fiddle leading, the
// accordion on the off-beats and the bass on the strong ones.
Song countryDance() {
    Song s{152, 3, {}};
    s.eighths = 6;
    s.key(-1, false);
    const auto a = tune(
        "F5:1 C5:0.5 A4:1 C5:0.5 F5:1 G5:0.5 A5:1 F5:0.5 G5:1 E5:0.5 C5:1 E5:0.5 G5:1 A5:0.5 Bb5:1 G5:0.5 "
        "A5:0.5 G5:0.5 F5:0.5 G5:0.5 F5:0.5 E5:0.5 D5:1 F5:0.5 Bb4:1 D5:0.5 C5:0.5 A4:0.5 C5:0.5 E5:1 G5:0.5 F5:1.5 F4:1.5");
    const auto b = tune(
        "A4:0.5 D5:0.5 F5:0.5 A5:1 F5:0.5 G5:0.5 F5:0.5 E5:0.5 F5:1 D5:0.5 E5:0.5 C#5:0.5 A4:0.5 E5:1 G5:0.5 "
        "F5:1 E5:0.5 D5:1.5 Bb4:0.5 D5:0.5 F5:0.5 Bb5:1 A5:0.5 G5:0.5 E5:0.5 C#5:0.5 A4:1.5 "
        "D5:0.5 E5:0.5 F5:0.5 E5:0.5 D5:0.5 C#5:0.5 D5:1.5 C5:1.5");
    const auto c = tune(
        "D5:2 C5:0.5 Bb4:0.5 F5:1.5 D5:1.5 Eb5:1 D5:0.5 C5:1 Bb4:0.5 C5:3 "
        "D5:1 Eb5:0.5 F5:1 G5:0.5 A5:1 G5:0.5 F5:1.5 G5:0.5 F5:0.5 Eb5:0.5 D5:1 C5:0.5 Bb4:1.5 C5:1.5");
    const auto aChords = chords("F F C C F Bb C F");
    const auto bChords = chords("Dm Dm A Dm Bb A Dm C");
    const auto cChords = chords("Bb Bb Eb F Bb F Eb C");
    Part& fiddle = s.part(0, 110, 100, 70, 50);
    Part& accordion = s.part(1, 21, 80, 50, 50);
    Part& bass = s.part(2, 32, 76, 64, 30);
    Part& flute = s.part(3, 72, 84, 84, 60);  // a piccolo for the last A
    double at = 0;
    auto accompany = [&](const std::vector<std::vector<int>>& harmony, double from) {
        for (std::size_t bar = 0; bar < harmony.size(); ++bar) {
            const auto& h = harmony[bar];
            const double b0 = from + bar * 3;
            // The root, then the fifth; before a closing dominant the root an
            // octave up, away from the fiddle's line as it falls home.
            const int root = above(h[0], 36);
            bass.add(b0, 1.4, root, 92);
            const bool cadence = bar + 2 == harmony.size() && harmony[bar + 1][0] == (h[0] + 5) % 12;
            bass.add(b0 + 1.5, 1.4, cadence ? root + 12 : above(h[2], 36), 80);
            for (double e : {0.5, 1.0, 2.0, 2.5})
                for (int i = 0; i < 3; ++i) accordion.add(b0 + e, 0.4, above(h[i], 60), e == 0.5 || e == 2.0 ? 64 : 56);
        }
    };
    auto section = [&](const std::vector<std::pair<int, double>>& melody, const std::vector<std::vector<int>>& harmony,
                       Part& lead, int transpose) {
        s.lead(lead, at);
        play(lead, melody, at, 96, transpose);
        accompany(harmony, at);
        at += 24;
    };
    section(a, aChords, fiddle, 0);
    section(a, aChords, fiddle, 0);
    section(b, bChords, fiddle, 0);
    section(b, bChords, accordion, 0);  // above its own off-beat chords
    section(a, aChords, fiddle, 0);
    section(c, cChords, fiddle, 0);
    section(c, cChords, flute, 12);
    section(a, aChords, fiddle, 0);
    section(a, aChords, flute, 12);
    fiddle.add(at, 3, 65, 96);
    bass.add(at, 3, 41, 96);
    for (int p : {53, 57, 60}) accordion.add(at, 3, p, 70);
    return s;
}

// An evening ballad, AABA, the alto saxophone over an electric piano's
// chords, a walking bass and brushes; then the vibraphone plays the last A
// once more.
Song ballad() {
    Song s{92, 4, {}};
    s.key(-3, false);
    const auto a1 = tune(
        "G4:1.5 Bb4:0.5 Eb5:2 D5:1 C5:1 G4:2 Ab4:1.5 C5:0.5 F5:1.5 Eb5:0.5 D5:3 r:1 "
        "G4:1.5 Bb4:0.5 Eb5:1 G5:1 F5:1 Eb5:1 C5:1 Gb4:1 F4:1 G4:1 Bb4:1 E5:1 Eb5:2 D5:1 r:1");
    const auto a2 = tune(
        "G4:1.5 Bb4:0.5 Eb5:2 D5:1 C5:1 G4:2 Ab4:1.5 C5:0.5 F5:1.5 Eb5:0.5 D5:3 r:1 "
        "G4:1.5 Bb4:0.5 Eb5:1 G5:1 F5:1 Eb5:1 C5:1 Gb4:1 F4:1 G4:1 Bb4:1 D5:1 Eb5:4");
    const auto bridge = tune(
        "Eb5:1 C5:1 Ab4:1 G4:1 Ab4:1.5 B4:0.5 Eb5:2 D5:1 Bb4:1 G4:2 E4:1 G4:1 Bb4:1 Db5:1 "
        "C5:2 Ab4:1 F4:1 D5:1 C5:1 Bb4:1 Ab4:1 G4:1 Bb4:1 E5:1 D5:1 C5:2 D5:2");
    // Chords by half bar.
    // Where the tune holds a chord's root, the chord takes its sixth rather
    // than the major seventh a step below it.
    const auto aChords = chords("Ebmaj7 Eb6 Cm7 Cm7 Fm7 Fm7 Bb7 Bb7 Ebmaj7 Eb6 Ab7 Ab7 Gm7 C7 Fm7 Bb7");
    const auto a2Chords = chords("Ebmaj7 Eb6 Cm7 Cm7 Fm7 Fm7 Bb7 Bb7 Ebmaj7 Eb6 Ab7 Ab7 Fm7 Bb7 Eb6 Eb6");
    const auto bChords = chords("Abmaj7 Ab6 Abm6 Abm6 Ebmaj7 Ebmaj7 C7 C7 Fm7 Fm7 Bb7 Bb7 Gm7 C7 Fm7 Bb7");
    Part& sax = s.part(0, 65, 96, 70, 70);
    Part& piano = s.part(1, 4, 84, 50, 60);
    Part& bass = s.part(2, 32, 86, 64, 30);
    Part& vibes = s.part(3, 11, 90, 80, 70);
    Part& brushes = s.part(9, 40, 70, 64, 40);  // the brush kit
    double at = 0;
    unsigned seed = 1;
    auto humane = [&](int velocity, int spread) {  // no two brush strokes alike
        seed = seed * 1103515245u + 12345u;
        return velocity + int((seed >> 16) % unsigned(2 * spread + 1)) - spread;
    };
    using Line = std::vector<std::pair<int, double>>;
    // The tune's pitch at `beat`, 0 in a rest or where there is no tune.
    auto tuneAt = [](const Line* line, double from, double beat) {
        double at = from;
        if (line)
            for (const auto& [pitch, length] : *line) {
                if (beat >= at && beat < at + length) return pitch;
                at += length;
            }
        return 0;
    };
    auto accompany = [&](const std::vector<std::vector<int>>& harmony, double from, const Line* line) {
        for (std::size_t h = 0; h < harmony.size(); ++h) {
            const auto& c = harmony[h];
            const double t = from + 2.0 * h;
            // Piano: the chord on the beat, again just before the next.
            for (std::size_t i = 1; i < c.size(); ++i) piano.add(t, 1.2, above(c[i], 55), 60);
            if (h % 2 == 1)
                for (std::size_t i = 1; i < c.size(); ++i) piano.add(t + 1.5, 0.4, above(c[i], 55), 50);
            // Bass: the root, then the fifth, or a half step below or above
            // the next chord's root, whichever does not move with the tune
            // in octaves or fifths into it.
            const int root = above(c[0], 31);
            const int next = above(harmony[(h + 1) % harmony.size()][0], 31);
            int step = above(c[2], 31);
            if (next != root) {
                const int now = tuneAt(line, from, t + 1), then = tuneAt(line, from, t + 2);
                auto parallel = [&](int approach) {
                    const int a = ((now - approach) % 12 + 12) % 12, b = ((then - next) % 12 + 12) % 12;
                    return now && then && a == b && (a == 0 || a == 7);
                };
                step = !parallel(next - 1) ? next - 1 : !parallel(next + 1) ? next + 1 : step;
            }
            bass.add(t, 0.95, root, 88);
            bass.add(t + 1, 0.95, step, 76);
            // Brushes: a swirl through each half bar, the ride on every beat
            // with a swung note before the bar line, a tap and the hi-hat's
            // foot on two and four; the phrase's last two beats a fill of
            // rising triplet taps instead.
            brushes.add(t, 0.5, 51, humane(44, 6));
            if (h + 1 < harmony.size()) {
                brushes.add(t, 1.9, 40, humane(34, 5));
                brushes.add(t + 1, 0.5, 51, humane(38, 6));
                brushes.add(t + 1, 0.3, 38, humane(34, 6));
                brushes.add(t + 1, 0.3, 44, humane(28, 4));
                if (h % 2 == 1) brushes.add(t + 1 + 2.0 / 3, 0.3, 51, humane(30, 5));
            } else {
                for (int i = 0; i < 6; ++i) brushes.add(t + i / 3.0, 0.3, 38, humane(30 + 6 * i, 3));
            }
        }
    };
    // Two bars of the piano alone, the end of the A, to set the mood.
    accompany(chords("Gm7 C7 Fm7 Bb7"), at, nullptr);
    at += 8;
    // The jazz harmony's own colours the tune sings: the ninth of C minor
    // seven, the thirteenth of A flat seven, the major seventh of E flat.
    auto colours = [&](const Line* section) {
        const int bar = int(at / 4) + 1;
        if (section == &bridge) {
            s.mean(bar + 2, "clash", "D is the major seventh of E flat major seven, in the tune");
        } else {
            s.mean(bar + 1, "clash", "D is the ninth of C minor seven, over its E flat");
            s.mean(bar + 5, "clash", "F is the thirteenth of A flat seven, over its G flat");
        }
    };
    for (const auto* section : {&a1, &a2, &bridge, &a2}) {
        colours(section);
        s.lead(sax, at);
        play(sax, *section, at, 92);
        accompany(section == &bridge ? bChords : section == &a1 ? aChords : a2Chords, at, section);
        at += 32;
    }
    colours(&a2);
    s.lead(vibes, at);
    play(vibes, a2, at, 96);
    accompany(a2Chords, at, &a2);
    at += 32;
    for (int p : {51, 55, 58, 63}) piano.add(at, 4, p, 60);
    bass.add(at, 4, 39, 84);
    s.lead(sax, at);
    sax.add(at, 4, 70, 80);
    return s;
}

// A theme and variations in G minor, in 3/4: the theme on the clarinet over
// rolling harp chords; the flute's ornamented variation; the theme in G
// major on the strings; the oboe with the bassoon following a bar behind.
Song themeAndVariations() {
    Song s{104, 3, {}};
    s.key(-2, true);
    const auto theme = tune(
        "G4:1 Bb4:1 D5:1 C5:2 Bb4:1 A4:1 F#4:1 A4:1 D5:3 Eb5:1 D5:1 C5:1 Bb4:1 A4:1 G4:1 A4:1.5 Bb4:0.5 F#4:1 G4:3 "
        "F5:1 D5:1 Bb4:1 Eb5:2 C5:1 D5:1 Bb4:1 F4:1 A4:2 C5:1 Bb4:1 D5:1 G5:1 F#5:2 D5:1 Eb5:1 C5:1 A4:1 G4:3");
    // Bar 15's E flat, C and A are the leading note's diminished seventh
    // going home to G minor.
    const auto harmony = chords("Gm Cm D D Cm Gm D7 Gm Bb/D Eb Bb F Gm D F#dim7 Gm");
    // The parallel major: B flat, E flat and F raised.
    auto major = [](std::vector<std::pair<int, double>> notes) {
        for (auto& [pitch, length] : notes)
            if (pitch % 12 == 10 || pitch % 12 == 3 || pitch % 12 == 5) ++pitch;
        return notes;
    };
    const auto majorHarmony = chords("G C D D C G D7 G Bm C Bm D7/F# G D D7 G");
    // Each note of the theme turned into a note and its neighbour above in
    // G minor (G after the leading note F sharp).
    auto ornamented = [](const std::vector<std::pair<int, double>>& notes) {
        auto upper = [](int pitch) {
            static const int scale[] = {0, 2, 3, 5, 7, 9, 10};  // G minor's pitch classes: C D Eb F G A Bb
            int next = pitch + 1;
            while (std::find(std::begin(scale), std::end(scale), next % 12) == std::end(scale)) ++next;
            return next;
        };
        std::vector<std::pair<int, double>> out;
        for (const auto& [pitch, length] : notes) {
            if (length >= 2) {
                out.push_back({pitch, 0.5});
                out.push_back({upper(pitch), 0.5});
                out.push_back({pitch, length - 1});
            } else if (length == 1) {
                out.push_back({pitch, 0.5});
                out.push_back({upper(pitch), 0.5});
            } else {
                out.push_back({pitch, length});
            }
        }
        return out;
    };
    Part& clarinet = s.part(0, 71, 96, 60, 70);
    Part& harp = s.part(1, 46, 84, 50, 70);
    Part& flute = s.part(2, 73, 90, 76, 70);
    Part& strings = s.part(3, 48, 80, 64, 85);
    Part& oboe = s.part(4, 68, 92, 72, 70);
    Part& bassoon = s.part(5, 70, 82, 56, 60);
    Part& low = s.part(6, 32, 80, 64, 50);
    auto roll = [&](const std::vector<std::vector<int>>& h, double from, int velocity) {
        for (std::size_t bar = 0; bar < h.size(); ++bar) {
            const auto& c = h[bar];
            const int pitches[] = {above(c[0], 43), above(c[2], 50), above(c[1], 55), above(c[2], 62), above(c[1], 55),
                                   above(c[2], 50)};
            // Each note rings on into the next, the last one stops at the bar line.
            for (int e = 0; e < 6; ++e)
                harp.add(from + bar * 3 + e * 0.5, e < 5 ? 0.9 : 0.5, pitches[e], velocity - (e % 2) * 6);
            low.add(from + bar * 3, 2.9, above(c[0], 31), velocity - 10);
        }
    };
    double at = 0;
    s.lead(clarinet, at);
    play(clarinet, theme, at, 92);
    roll(harmony, at, 66);
    at += 48;
    s.lead(flute, at);
    play(flute, ornamented(theme), at, 90, 12);
    roll(harmony, at, 60);
    at += 48;
    s.lead(strings, at);
    play(strings, major(theme), at, 88);
    for (std::size_t bar = 0; bar < majorHarmony.size(); ++bar) {
        const auto& c = majorHarmony[bar];
        for (int i = 0; i < 3; ++i) strings.add(at + bar * 3, 2.95, above(c[i], 52), 56);
        low.add(at + bar * 3, 2.9, above(c[0], 31), 70);
    }
    at += 48;
    s.lead(oboe, at);
    play(oboe, theme, at, 92);
    // The bassoon answers two bars behind, an octave down, with two notes
    // changed where the oboe's line would rub against its own: bar 5's
    // E flat becomes C, bar 14's F sharp becomes D.
    auto answer = theme;
    for (auto [index, from, to] : {std::tuple{9, 75, 72}, std::tuple{32, 78, 74}}) {
        if (answer[std::size_t(index)].first != from) throw std::logic_error("the answer's changed notes");
        answer[std::size_t(index)].first = to;
    }
    play(bassoon, answer, at + 6, 84, -12);
    roll(harmony, at, 58);
    at += 54;
    for (int p : {43, 50, 55, 58, 62}) harp.add(at, 3, p, 70);
    oboe.add(at, 3, 67, 80);
    return s;
}

// ---- Victory tunes ---------------------------------------------------------------

// Each its own short piece, from five to fifteen seconds: a lead with its
// motif, the chords under it, and a last chord held long, then a breath of
// rest, so that the tune played again and again sounds like a fanfare
// played once more.
struct Victory {
    const char* name;
    double bpm;
    int beatsPerBar;
    int eighths;
    int sharps;  // the key signature; every victory tune is in a major key
    int lead, bed;
    const char* melody;
    // Chords bar by bar, bars parted by "|"; chords sharing a bar share it
    // evenly. The last one is held to the end of the last note.
    const char* harmony;
    int bedLow, bassLow;  // where the chords and the bass's roots lie
    double hold;          // quarters the last note is held beyond its written length
};

std::vector<std::vector<std::vector<int>>> barChords(const std::string& text) {
    std::vector<std::vector<std::vector<int>>> bars;
    std::size_t i = 0;
    while (i <= text.size()) {
        const std::size_t end = std::min(text.find('|', i), text.size());
        bars.push_back(chords(text.substr(i, end - i)));
        i = end + 1;
    }
    return bars;
}

Song victory(const Victory& v) {
    Song s{v.bpm, v.beatsPerBar, {}};
    s.eighths = v.eighths;
    s.key(v.sharps, false);
    s.ringSeconds = 1.2;
    s.endOnBeat = true;
    Part& lead = s.part(0, v.lead, 110, 64, 60);
    Part& bed = s.part(1, v.bed, 86, 54, 70);
    Part& low = s.part(2, 32, 96, 64, 40);
    Part& drums = s.part(9, 0, 90, 64, 30);
    s.lead(lead, 0);
    auto melody = tune(v.melody);
    melody.back().second += v.hold;
    const double end = play(lead, melody, 0, 104);
    const auto bars = barChords(v.harmony);
    const double bar = v.beatsPerBar;
    for (std::size_t b = 0; b < bars.size(); ++b)
        for (std::size_t c = 0; c < bars[b].size(); ++c) {
            const double share = bar / double(bars[b].size());
            const double at = double(b) * bar + double(c) * share;
            const bool last = b + 1 == bars.size() && c + 1 == bars[b].size();
            const double held = last ? end - at : share;
            const auto& chord = bars[b][c];
            for (std::size_t i = 0; i < std::min<std::size_t>(chord.size(), 3); ++i)
                bed.add(at, held, above(chord[i], v.bedLow), 70);
            low.add(at, held * (last ? 1 : 0.9), above(chord[0], v.bassLow), 90);
        }
    const double into = double(bars.size() - 1) * bar;  // a cymbal into the last bar
    drums.add(into, 0.1, 57, 40);
    drums.add(into, 0.1, 36, 60);
    return s;
}

const Victory victories[] = {
    // A gallop in 2/4 on the trumpet, in C.
    {"Gallop", 144, 2, 0, 0, 56, 61,
     "G4:0.25 G4:0.25 C5:0.5 G4:0.25 G4:0.25 C5:0.5 G4:0.25 C5:0.25 E5:0.5 G5:0.5 E5:0.5 "
     "A4:0.25 A4:0.25 D5:0.5 A4:0.25 A4:0.25 D5:0.5 A4:0.25 D5:0.25 F5:0.5 A5:0.5 F5:0.5 "
     "G5:0.5 E5:0.25 F5:0.25 G5:0.5 B4:0.5 C5:0.5 D5:0.5 E5:0.5 G5:0.5 C6:2",
     "C | C | Dm | Dm | G7 | C G7 | C", 55, 36, 2},
    // Hunting horns in 6/8, in D, in the horn's own middle register.
    {"Horns", 132, 3, 6, 2, 60, 48,
     "A3:1 D4:0.5 F#4:1 A4:0.5 D5:1.5 A4:1.5 B4:1 A4:0.5 G4:1 E4:0.5 F#4:1 D4:0.5 A3:1.5 "
     "A3:1 D4:0.5 F#4:1 A4:0.5 B4:1.5 G4:1.5 E4:1 G4:0.5 C#4:1 E4:0.5 D4:3",
     "D | D | G | D | D | G | A7 | D", 45, 31, 1.5},
    // A music box's falling arpeggios in 3/4, in C.
    {"Music Box", 120, 3, 0, 0, 10, 46,
     "C6:0.5 G5:0.5 E5:0.5 C5:0.5 E5:0.5 G5:0.5 A5:0.5 F5:0.5 C5:0.5 A4:0.5 C5:0.5 F5:0.5 "
     "G5:0.5 D5:0.5 B4:0.5 G4:0.5 B4:0.5 D5:0.5 E5:0.5 C5:0.5 G4:0.5 E4:0.5 G4:0.5 C5:0.5 "
     "F5:0.5 A5:0.5 C6:0.5 A5:0.5 F5:0.5 D5:0.5 B4:1 D5:1 G5:1 C6:3",
     "C | F | G/B | C | F/A | G | C", 55, 33, 3},
    // A chorale for the horn over the strings, slow and broad, in E flat.
    {"Chorale", 76, 4, 0, -3, 60, 48,
     "Eb4:1 G4:1 Bb4:1 Eb5:1 D5:1.5 C5:0.5 Bb4:2 C5:1 Ab4:1 F5:1 D5:1 Eb5:4",
     "Eb | Bb | Ab Bb7 | Eb", 48, 31, 0},
    // A calypso on the clarinet, off the beat, the guitar strumming, in C.
    {"Calypso", 116, 4, 0, 0, 71, 24,
     "C5:0.75 E5:0.75 G5:0.5 A5:0.5 G5:0.5 E5:1 D5:0.75 F5:0.75 A5:0.5 B5:0.5 A5:0.5 F5:1 "
     "E5:0.75 G5:0.75 C6:0.5 B5:0.5 A5:0.5 G5:0.5 F5:0.5 E5:0.5 D5:0.5 B4:0.5 D5:0.5 C5:2",
     "C | G7 | C Em | G7 C", 55, 36, 2},
    // A cakewalk on the honky-tonk piano, syncopated in 2/4, in C.
    {"Cakewalk", 96, 2, 0, 0, 3, 0,
     "E5:0.25 F5:0.25 E5:0.25 C5:0.5 A4:0.25 C5:0.5 D5:0.25 E5:0.25 D5:0.25 B4:0.5 G4:0.25 B4:0.5 "
     "C5:0.25 D5:0.25 E5:0.25 G5:0.5 E5:0.25 A5:0.5 G5:0.25 E5:0.25 D5:0.25 C5:0.25 G5:0.5 C6:1.5",
     "C | G | C | G | C", 55, 36, 1},
    // An Amen from the organ and the choir, rising to the close, in C.
    {"Amen", 90, 4, 0, 0, 52, 19,
     "E5:2 F5:2 G5:3 A5:1 G5:2 F5:1 E5:1 D5:2 G5:2 E5:4",
     "C F | C F | C Dm | G7 | C", 55, 36, 0},
};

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
    struct Named {
        std::string name;
        Song song;
    };
    std::vector<Named> background{
        {"Greensleeves", greensleeves()}, {"Scarborough Fair", scarborough()}, {"Minuet in G", minuet()},
        {"Canon", canon()}, {"Sakura", sakura()}, {"Ode to Joy", odeToJoy()}, {"Country Dance", countryDance()},
        {"Evening Ballad", ballad()}, {"Theme and Variations", themeAndVariations()},
    };
    bool ok = true;
    for (std::size_t i = 0; i < background.size(); ++i) {
        Song& song = background[i].song;
        song.levelDb = backgroundLevels[i];
        ok = write(dir + "/bgs0" + std::to_string(i + 1) + ".mid", smf(song, background[i].name)) && ok;
    }
    for (std::size_t i = 0; i < std::size(victories); ++i) {
        Song song = victory(victories[i]);
        song.levelDb = victoryLevels[i];
        ok = write(dir + "/Win0" + std::to_string(i + 1) + ".mid", smf(song, victories[i].name)) && ok;
    }
    return ok ? 0 : 1;
}
