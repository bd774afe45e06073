// The tune checker on small scores: a three-bar cadence in C that is clean,
// and that cadence with one fault put in at a time; and the similarity of
// tunes read by their melody lines.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "tune_rules.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
// The same value goes into the file header as ticks per quarter, so ticks in this file are written
// as multiples of it. In 4/4 a bar is 4 * q, so bar 2 starts at 4 * q and bar 3 at 8 * q.
constexpr std::uint32_t q = 480;  // a quarter; at 120 a minute, half a second

// An event at an absolute tick, its bytes without a delta time; track() works out the deltas once
// the events are in order.
struct Timed {
    std::uint32_t tick;
    Bytes bytes;
};

// Appends v as a MIDI variable-length quantity, seven bits a byte. The low bits are taken first
// and later bytes go in front, so the first one made ends up last and is the one without the 0x80
// flag. 960 is 7 * 128 + 64 and becomes 0x87 0x40. The loop tests at its end so that 0 still gives
// one byte.
void vlq(Bytes& out, std::uint32_t v) {
    Bytes b;
    do {
        b.insert(b.begin(), std::uint8_t((v & 0x7f) | (b.empty() ? 0 : 0x80)));
        v >>= 7;
    } while (v);
    out.insert(out.end(), b.begin(), b.end());
}

// A text meta event: 0xff 0x01, the length, the words. It carries both the melody's name and the
// "meant" marks.
Bytes textEvent(const std::string& words) {
    Bytes b{0xff, 0x01};
    vlq(b, std::uint32_t(words.size()));
    b.insert(b.end(), words.begin(), words.end());
    return b;
}

// A note as the tests state it: start and length in ticks, pitch as a MIDI number with 60 as C4.
struct Sounding {
    std::uint32_t on, length;
    int pitch;
};

// The cadence: E5 D5 | F5 | C5 over C G | F | C, the melody on the flute,
// the chords on the piano, in C major, with a second of silence at the end.
struct Cadence {
    // Cases find notes by their start and pitch, so changing a value here means changing the
    // replace() calls that name it.
    std::vector<Sounding> melody{{0, 2 * q, 76}, {2 * q, 2 * q, 74}, {4 * q, 4 * q, 77}, {8 * q, 4 * q, 72}};
    std::vector<Sounding> chords{{0, 2 * q, 48},     {0, 2 * q, 55},     {0, 2 * q, 60},     {2 * q, 2 * q, 43},
                                 {2 * q, 2 * q, 50}, {2 * q, 2 * q, 59}, {4 * q, 4 * q, 41}, {4 * q, 4 * q, 48},
                                 {4 * q, 4 * q, 57}, {8 * q, 4 * q, 48}, {8 * q, 4 * q, 55}, {8 * q, 4 * q, 64}};
    std::vector<Sounding> drums;
    // Program numbers count from 0 in the file: 73 is the flute, 72 the piccolo.
    int melodyProgram = 73;
    bool key = true, markMelody = true;
    // Ticks from the last release to the end of all tracks; two quarters make the second of
    // silence.
    std::uint32_t silence = 2 * q;
    // A time signature in here takes the place of the default 4/4, see bytes().
    std::vector<Timed> conductor;  // more events: marks, time signatures

    // Turns events into a whole track chunk. The sort is stable, so events at one tick keep the
    // order they were given in: the program change stays ahead of the first note, and releases
    // stay ahead of onsets. The end must not lie before the last event, as the unsigned difference
    // would wrap round.
    Bytes track(std::vector<Timed> events, std::uint32_t end) const {
        std::stable_sort(events.begin(), events.end(), [](const Timed& a, const Timed& b) { return a.tick < b.tick; });
        Bytes body;
        std::uint32_t now = 0;
        for (const Timed& e : events) {
            vlq(body, e.tick - now);
            now = e.tick;
            body.insert(body.end(), e.bytes.begin(), e.bytes.end());
        }
        // The end of the track carries the remaining time, which is how the silence gets into the
        // file.
        vlq(body, end - now);
        body.insert(body.end(), {0xff, 0x2f, 0x00});
        Bytes chunk{'M', 'T', 'r', 'k', 0, 0, 0, 0};
        // The body's length goes over the four zeros after the tag, high byte first.
        for (int i = 0; i < 4; ++i) chunk[std::size_t(4 + i)] = std::uint8_t(body.size() >> (24 - 8 * i));
        chunk.insert(chunk.end(), body.begin(), body.end());
        return chunk;
    }
    // Each note gives a release and an onset, which may be far apart in the list, hence the sort
    // before they are returned.
    static std::vector<Timed> notes(const std::vector<Sounding>& list, int channel) {
        std::vector<Timed> out;
        for (const Sounding& n : list) {
            out.push_back({n.on + n.length, {std::uint8_t(0x80 | channel), std::uint8_t(n.pitch), 0}});
            out.push_back({n.on, {std::uint8_t(0x90 | channel), std::uint8_t(n.pitch), 90}});
        }
        // Releases before onsets at the same tick.
        std::stable_sort(out.begin(), out.end(), [](const Timed& a, const Timed& b) {
            // The high nibble is 8 for a release and 9 for an onset, whatever the channel. Were
            // the onset first, the release of one note could cut off the next note of the same
            // pitch.
            return a.tick != b.tick ? a.tick < b.tick : (a.bytes[0] & 0xf0) < (b.bytes[0] & 0xf0);
        });
        return out;
    }
    // Builds the file anew from the fields as they stand, so a test changes the fields first and
    // calls this after.
    Bytes bytes() const {
        std::uint32_t last = 0;
        for (const auto* list : {&melody, &chords, &drums})
            for (const Sounding& n : *list) last = std::max(last, n.on + n.length);
        // All four tracks end here, so the file's length does not depend on which of them sounds
        // last.
        const std::uint32_t end = last + silence;
        std::vector<Timed> meta{{0, {0xff, 0x51, 0x03, 0x07, 0xa1, 0x20}}};
        if (key) meta.push_back({0, {0xff, 0x59, 0x02, 0, 0}});
        // One time signature anywhere in the conductor's events drops the default. A test that
        // adds one must therefore also set the metre at tick 0 if it wants one there.
        bool metered = false;
        for (const Timed& e : conductor) metered = metered || (e.bytes.size() > 1 && e.bytes[1] == 0x58);
        if (!metered) meta.push_back({0, {0xff, 0x58, 0x04, 4, 2, 24, 8}});
        meta.insert(meta.end(), conductor.begin(), conductor.end());
        // The name follows the program change and comes before the notes, all at tick 0; without
        // it the checker has no melody to go by.
        std::vector<Timed> lead{{0, {0xc0, std::uint8_t(melodyProgram)}}};
        if (markMelody) lead.push_back({0, textEvent("melody")});
        for (Timed& e : notes(melody, 0)) lead.push_back(std::move(e));
        std::vector<Timed> piano{{0, {0xc1, 0}}};
        for (Timed& e : notes(chords, 1)) piano.push_back(std::move(e));
        // Format 1, four tracks, then the division: 480 is 0x01 0xe0.
        Bytes file{'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1, 0, 4, q >> 8, q & 0xff};
        for (const Bytes& t : {track(meta, end), track(lead, end), track(piano, end), track(notes(drums, 9), end)})
            file.insert(file.end(), t.begin(), t.end());
        return file;
    }
};

// A failed read is recorded with EXPECT, since ASSERT cannot be used in a function that returns a
// value. The caller then goes on with an empty score.
tunes::Score read(const Cadence& c) {
    std::string error;
    const auto score = tunes::readScore(c.bytes(), error);
    EXPECT_TRUE(score) << error;
    return score.value_or(tunes::Score{});
}

using Where = std::pair<std::string, int>;  // kind and bar of a finding

// Findings without a reason, in the order check() gives them; the order counts where a case
// expects more than one.
std::vector<Where> unexplained(const tunes::Score& s) {
    std::vector<Where> out;
    for (const tunes::Finding& f : tunes::check(s))
        if (f.meant.empty()) out.push_back({f.kind, f.bar});
    return out;
}

// Overwrites the whole note, length included. If nothing matches, the list stays as it was without
// a word, and the case would test the plain cadence.
void replace(std::vector<Sounding>& list, std::uint32_t on, int pitch, Sounding with) {
    for (Sounding& n : list)
        if (n.on == on && n.pitch == pitch) n = with;
}

TEST(TuneCheck, FindsEachKindOfFaultAndNothingInAGoodCadence) {
    // The change is a plain function pointer, so the lambdas cannot capture; q needs no capture.
    // Bar 0 in the expected findings is for those about the whole file.
    struct Case {
        const char* what;
        void (*change)(Cadence&);
        std::vector<Where> expected;
    };
    const Case cases[] = {
        {"the cadence as it is", [](Cadence&) {}, {}},
        {"an E4 against the melody's F5 on the downbeat",
         [](Cadence& c) { c.chords.push_back({4 * q, 4 * q, 64}); }, {{"clash", 2}}},
        {"an E4 against the melody's F5 on the third beat",
         [](Cadence& c) { c.chords.push_back({6 * q, 2 * q, 64}); }, {{"clash", 2}}},
        {"a B3 a tritone from the melody's F5 over F: no dominant about",
         [](Cadence& c) { c.chords.push_back({4 * q, 4 * q, 59}); }, {{"clash", 2}}},
        {"the melody's F5 a tritone from the B3 of a G chord: a dominant seventh",
         [](Cadence& c) { replace(c.melody, 2 * q, 74, {2 * q, 2 * q, 77}); }, {}},
        {"a clash off the strong beats",
         [](Cadence& c) { c.chords.push_back({5 * q, q, 64}); }, {}},
        {"A minor then G under E5 D5: parallel fifths",
         [](Cadence& c) {
             // The bass becomes A2 and then moves to G2. E5 lies 31 semitones above the one and D5
             // 31 above the other, a fifth and two octaves both times. The chords' own C3 G3 to G2
             // D3 is in the plain cadence too, where nothing is expected.
             replace(c.chords, 0, 48, {0, 2 * q, 45});
             replace(c.chords, 0, 55, {0, 2 * q, 52});
         },
         {{"parallel", 1}}},
        {"melody and bass rising from octave to octave about one chord",
         [](Cadence& c) {
             // F5 over F2 and then A5 over A2 are both 36 semitones apart, yet C3 and A3 hold on
             // through the bar. The first notes are cut to a half so that the new ones follow
             // them.
             replace(c.melody, 4 * q, 77, {4 * q, 2 * q, 77});
             c.melody.push_back({6 * q, 2 * q, 81});
             replace(c.chords, 4 * q, 41, {4 * q, 2 * q, 41});
             c.chords.push_back({6 * q, 2 * q, 45});
         },
         {}},
        {"the melody on the piccolo, whose lowest note is D5",
         [](Cadence& c) { c.melodyProgram = 72; }, {{"range", 3}}},
        {"a drum below every instrument's range", [](Cadence& c) { c.drums.push_back({0, q, 35}); }, {}},
        {"the file ending at its last release", [](Cadence& c) { c.silence = 0; }, {{"ring-out", 0}}},
        {"the last chord the dominant",
         [](Cadence& c) {
             // Raising C3 G3 E4 by seven gives G3 D4 B4, and with D5 on top the tune stops on G
             // major.
             c.melody.back().pitch = 74;
             for (Sounding& n : c.chords)
                 if (n.on == 8 * q) n.pitch += 7;
         },
         {{"ending", 3}}},
        {"the last chord with its third in the bass",
         [](Cadence& c) { replace(c.chords, 8 * q, 48, {8 * q, 4 * q, 52}); }, {{"ending", 3}}},
        {"no key signature", [](Cadence& c) { c.key = false; }, {{"key", 0}}},
        {"no track named the melody, so no clash can be told",
         [](Cadence& c) {
             c.markMelody = false;
             c.chords.push_back({4 * q, 4 * q, 64});
         },
         {{"melody", 0}}},
        {"a clash the tune says it means",
         [](Cadence& c) {
             c.chords.push_back({4 * q, 4 * q, 64});
             c.conductor.push_back({4 * q, textEvent("meant clash: a leading note held into the tonic")});
         },
         {}},
        {"a mark where there is nothing to explain",
         [](Cadence& c) { c.conductor.push_back({0, textEvent("meant clash: a passing note")}); }, {{"mark", 1}}},
        {"a mark of another kind than the finding",
         [](Cadence& c) {
             // Both are expected: the clash stays unexplained, and the mark counts as a finding of
             // its own.
             c.chords.push_back({4 * q, 4 * q, 64});
             c.conductor.push_back({4 * q, textEvent("meant parallel: a leading note")});
         },
         {{"clash", 2}, {"mark", 2}}},
        {"a mark without a reason",
         [](Cadence& c) {
             // Only the mark is expected here, so the clash it names must not be listed as
             // unexplained beside it.
             c.chords.push_back({4 * q, 4 * q, 64});
             c.conductor.push_back({4 * q, textEvent("meant clash")});
         },
         {{"mark", 2}}},
    };
    // A fresh cadence for each case, so no change leaks into the next.
    for (const Case& c : cases) {
        Cadence cadence;
        c.change(cadence);
        EXPECT_EQ(unexplained(read(cadence)), c.expected) << c.what;
    }
}

TEST(TuneCheck, SaysWhyAMeantFindingIsMeant) {
    Cadence c;
    c.chords.push_back({4 * q, 4 * q, 64});
    c.conductor.push_back({4 * q, textEvent("meant clash: a leading note held into the tonic")});
    // Takes check() itself, as unexplained() would leave out the very finding looked for.
    const auto findings = tunes::check(read(c));
    ASSERT_EQ(findings.size(), 1u);
    EXPECT_EQ(findings[0].kind, "clash");
    EXPECT_EQ(findings[0].meant, "a leading note held into the tonic");
    EXPECT_NE(findings[0].text.find("F5 against E4"), std::string::npos) << findings[0].text;
}

TEST(TuneCheck, SumsUpKeyLastChordAndRingOut) {
    Cadence c;
    // The last release is at 12 quarters, or 6 s; three more quarters add 1.5 s and give the 7.5 s
    // in total.
    c.silence = 3 * q;
    EXPECT_EQ(tunes::summary(read(c)),
              "C major (0 sharps), 4/4, 7.5 s; last chord C3 G3 E4 C5; 1.50 s from the last release to the end");
    c.key = false;
    EXPECT_NE(tunes::summary(read(c)).find("no key signature"), std::string::npos);
}

TEST(TuneCheck, CountsAnUpbeatAsTheFirstBar) {
    Cadence c;
    // The denominator is stored as a power of two, so 1, 2 is 1/4. Bar 1 is then one quarter long,
    // bar 2 runs from q to 4 * q and bar 3 starts there.
    c.conductor.push_back({0, {0xff, 0x58, 0x04, 1, 2, 24, 8}});   // 1/4 for the upbeat
    c.conductor.push_back({q, {0xff, 0x58, 0x04, 3, 2, 24, 8}});   // then 3/4
    const tunes::Score s = read(c);
    EXPECT_EQ(s.bar(0), 1);
    EXPECT_EQ(s.bar(q - 1), 1);
    EXPECT_EQ(s.bar(q), 2);
    EXPECT_EQ(s.bar(4 * q - 1), 2);
    EXPECT_EQ(s.bar(4 * q), 3);
    EXPECT_EQ(s.barStart(5 * q), 4 * q);
}

TEST(TuneCheck, ReadsTheKeyFromItsSignature) {
    struct Case {
        int sharps;
        bool minor;
        int tonic;
    };
    // The tonic is a pitch class with C as 0. A sharp moves it up a fifth, a flat down one, and
    // minor adds 9: two flats in minor give -14 + 9 = -5, which is 7, or G.
    for (const Case& c : {Case{0, false, 0}, Case{0, true, 9}, Case{-3, false, 3}, Case{-2, true, 7},
                          Case{2, false, 2}, Case{-1, true, 2}}) {
        tunes::Score s;
        s.sharps = c.sharps;
        s.minor = c.minor;
        EXPECT_EQ(s.tonic(), c.tonic) << c.sharps << (c.minor ? " minor" : " major");
    }
}

TEST(TuneCheck, RefusesWhatIsNotAStandardMidiFile) {
    Bytes cut = Cadence{}.bytes();
    // The header takes 14 bytes and the track's tag and length 8, which leaves 18 of the first
    // track's 26.
    cut.resize(40);  // the first track says it is longer than what is left
    for (const Bytes& bytes : {Bytes{'M', 'Z', 0, 0}, Bytes{}, cut}) {
        std::string error;
        EXPECT_FALSE(tunes::readScore(bytes, error));
        EXPECT_FALSE(error.empty());
    }
}

TEST(TuneCheck, HoldsANoteNeverReleasedToTheEnd) {
    Cadence c;
    Bytes bytes = c.bytes();
    std::string error;
    auto score = tunes::readScore(bytes, error);
    ASSERT_TRUE(score);
    // Turn the melody's last release (note-off of C5 on channel 0) into a
    // controller message, so that the C5 is never let go.
    for (std::size_t i = 0; i + 2 < bytes.size(); ++i)
        if (bytes[i] == 0x80 && bytes[i + 1] == 72) bytes[i] = 0xb0;
    // Only the status byte has changed, and both messages carry two data bytes, so the delta times
    // and the track's length still fit.
    score = tunes::readScore(bytes, error);
    ASSERT_TRUE(score);
    int held = 0;
    for (const tunes::ScoreNote& n : score->notes) {
        if (n.channel == 0 && n.pitch == 72) {
            ++held;
            EXPECT_EQ(n.off, score->end);
        }
    }
    // Without the count, a reader that dropped the unreleased note would pass.
    EXPECT_EQ(held, 1);
}

}  // namespace

namespace {

// The Ode's first line, in quarters but for its dotted close.
std::vector<Sounding> odeLine() {
    // The two lists must be equally long, since the loop goes by the pitches alone. The lengths
    // add up to 16 quarters, four bars of 4/4.
    const int pitches[] = {76, 76, 77, 79, 79, 77, 76, 74, 72, 72, 74, 76, 76, 74, 74};
    const std::uint32_t lengths[] = {q, q, q, q, q, q, q, q, q, q, q, q, 3 * q / 2, q / 2, 2 * q};
    std::vector<Sounding> line;
    std::uint32_t at = 0;
    for (std::size_t i = 0; i < std::size(pitches); ++i) {
        line.push_back({at, lengths[i], pitches[i]});
        at += lengths[i];
    }
    return line;
}

tunes::Figures figuresOf(const Cadence& c) { return tunes::figures(read(c)); }

TEST(TuneSimilarity, HearsOneMelodyUnderTwoAccompanimentsAsOneTune) {
    // The melody over held chords, and over running broken chords whose top
    // line moves on every eighth.
    Cadence held, running, other;
    held.melody = running.melody = odeLine();
    held.chords.clear();
    running.chords.clear();
    for (std::uint32_t bar = 0; bar < 4; ++bar) {
        for (int p : {48, 52, 55}) held.chords.push_back({bar * 4 * q, 4 * q, p});
        // The top note here is G4, below the melody's lowest, C5, so the melody stays on top
        // throughout.
        const int broken[] = {48, 55, 64, 67, 64, 60, 55, 52};
        for (std::uint32_t e = 0; e < 8; ++e) running.chords.push_back({bar * 4 * q + e * q / 2, q / 2, broken[e]});
    }
    // Another melody over the same held chords: a line of its own.
    other.chords = held.chords;
    other.melody.clear();
    const int tune[] = {72, 79, 77, 81, 76, 74, 83, 72, 69, 71, 67, 72, 76, 79, 84};
    for (std::uint32_t i = 0; i < std::size(tune); ++i) other.melody.push_back({i * q, q, tune[i]});

    const auto a = figuresOf(held), b = figuresOf(running), c = figuresOf(other);
    ASSERT_TRUE(a.fromMelody);
    // Keeps the shares below from being compared on empty lists.
    ASSERT_FALSE(a.melody.empty());
    // Asked both ways, so that neither melody may hold figures the other lacks.
    EXPECT_EQ(tunes::share(a.melody, b.melody), 100);
    EXPECT_EQ(tunes::share(b.melody, a.melody), 100);
    EXPECT_EQ(tunes::share(a.both, b.both), 100);
    EXPECT_EQ(tunes::share(a.rhythm, b.rhythm), 100);
    EXPECT_EQ(tunes::share(a.melody, c.melody), 0);

    // Read by every track's top line instead, the running accompaniment's
    // figures count too, and the same melody no longer looks the same.
    held.markMelody = running.markMelody = false;
    const auto topA = figuresOf(held), topB = figuresOf(running);
    EXPECT_FALSE(topB.fromMelody);
    // The running version goes first, since it is the one with figures the held chords do not
    // have.
    EXPECT_LT(tunes::share(topB.melody, topA.melody), 100);
}

}  // namespace
