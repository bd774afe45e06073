#pragma once
// Small Standard MIDI Files for tests, put together byte by byte.

#include <cstdint>
#include <initializer_list>
#include <vector>

namespace plindor::test {

using Bytes = std::vector<std::uint8_t>;

inline Bytes chunk(const char* tag, const Bytes& body) {
    Bytes c(tag, tag + 4);
    const auto n = std::uint32_t(body.size());
    c.insert(c.end(), {std::uint8_t(n >> 24), std::uint8_t(n >> 16), std::uint8_t(n >> 8), std::uint8_t(n)});
    c.insert(c.end(), body.begin(), body.end());
    return c;
}

inline Bytes header(int format, int tracks, int division) {
    return chunk("MThd", {0, std::uint8_t(format), 0, std::uint8_t(tracks), std::uint8_t(division >> 8),
                          std::uint8_t(division)});
}

inline Bytes join(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

// One note of `quarters` quarter notes (at 96 ticks a quarter) at
// `microsecondsPerQuarter`, then the end of the track; middle C on the piano
// unless told otherwise.
inline Bytes oneNoteTune(int quarters = 2, std::uint32_t microsecondsPerQuarter = 500000, std::uint8_t program = 0,
                         std::uint8_t pitch = 60, std::uint8_t velocity = 100) {
    const std::uint32_t t = std::uint32_t(quarters) * 96, us = microsecondsPerQuarter;
    Bytes track{0x00, 0xff, 0x51, 0x03, std::uint8_t(us >> 16), std::uint8_t(us >> 8), std::uint8_t(us),
                0x00, 0xc0, program,
                0x00, 0x90, pitch, velocity};       // note on
    // delta time as a variable-length quantity
    Bytes delta;
    for (std::uint32_t v = t;;) {
        delta.insert(delta.begin(), std::uint8_t((v & 0x7f) | (delta.empty() ? 0 : 0x80)));
        v >>= 7;
        if (!v) break;
    }
    track.insert(track.end(), delta.begin(), delta.end());
    track.insert(track.end(), {0x80, pitch, 0, 0x00, 0xff, 0x2f, 0x00});
    return join({header(0, 1, 96), chunk("MTrk", track)});
}

// `count` copies of `message`, `perTick` at a time and `ticksApart` ticks
// one time after the other (960 ticks a quarter, 120 quarters a minute: a
// tick is about half a millisecond), then the end of the track a quarter
// later.
inline Bytes repeatedMessage(std::size_t count, std::uint8_t ticksApart, const Bytes& message, std::size_t perTick = 1) {
    Bytes track;
    track.reserve(count * (message.size() + 1) + 8);
    for (std::size_t i = 0; i < count; ++i) {
        track.push_back(i % perTick != 0 || i == 0 ? 0 : ticksApart);
        track.insert(track.end(), message.begin(), message.end());
    }
    track.insert(track.end(), {0x87, 0x40, 0xff, 0x2f, 0x00});
    return join({header(0, 1, 960), chunk("MTrk", track)});
}

}  // namespace plindor::test
