#include "sound/smf.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace plindor {

namespace {

std::uint32_t bigEndian(std::span<const std::uint8_t> b, std::size_t at, int n) {
    std::uint32_t v = 0;
    for (int i = 0; i < n; ++i) v = v << 8 | b[at + std::size_t(i)];
    return v;
}

// A tempo change: from `tick` on, a quarter note lasts `microseconds`.
struct Tempo {
    std::uint64_t tick;
    std::uint32_t microseconds;
};

// The length in ticks of one track's events, or nothing when they are
// damaged or never reach their end-of-track event. Tempo changes are added
// to `tempi`, and the tick of every event but the end to `events`.
std::optional<std::uint32_t> trackLength(std::span<const std::uint8_t> t, std::vector<Tempo>& tempi,
                                         std::vector<std::uint64_t>& events, int& systemExclusive) {
    std::size_t i = 0;
    std::uint64_t ticks = 0;
    std::uint8_t running = 0;
    auto vlq = [&]() -> std::optional<std::uint32_t> {
        std::uint32_t v = 0;
        for (int n = 0; n < 4 && i < t.size(); ++n) {
            const std::uint8_t c = t[i++];
            v = v << 7 | (c & 0x7f);
            if (!(c & 0x80)) return v;
        }
        return {};
    };
    while (i < t.size()) {
        const auto delta = vlq();
        if (!delta || i >= t.size()) return {};
        ticks += *delta;
        if (events.size() >= maxMidiEvents) return {};
        events.push_back(ticks);
        std::uint8_t status = t[i];
        if (status & 0x80) ++i;
        else if (running) status = running;  // running status: the byte is data
        else return {};

        if (status < 0xf0) {  // a channel message
            running = status;
            const std::size_t data = (status & 0xe0) == 0xc0 ? 1 : 2;  // program, pressure: one byte
            if (t.size() - i < data) return {};
            for (std::size_t k = 0; k < data; ++k)
                if (t[i + k] & 0x80) return {};
            i += data;
        } else if (status == 0xf0 || status == 0xf7 || status == 0xff) {
            running = 0;  // system exclusive and meta events cancel running status
            std::uint8_t type = 0;
            if (status == 0xff) {
                if (i >= t.size()) return {};
                type = t[i++];
            }
            const auto length = vlq();
            if (!length || t.size() - i < *length) return {};
            if (status != 0xff && ++systemExclusive > maxSystemExclusive) return {};
            if (status == 0xff && type == 0x51 && *length == 3)
                tempi.push_back({ticks, std::uint32_t(t[i]) << 16 | std::uint32_t(t[i + 1]) << 8 | t[i + 2]});
            i += *length;
            if (status == 0xff && type == 0x2f) {
                events.pop_back();
                return ticks <= UINT32_MAX ? std::optional<std::uint32_t>(std::uint32_t(ticks)) : std::nullopt;
            }
        } else {
            return {};  // real-time and system-common messages have no place in a file
        }
    }
    return {};
}

}  // namespace

std::optional<MidiFileInfo> readMidiFile(std::span<const std::uint8_t> b) {
    if (b.size() < 14 || std::memcmp(b.data(), "MThd", 4) != 0) return {};
    const std::uint32_t headerLength = bigEndian(b, 4, 4);
    if (headerLength < 6 || b.size() - 8 < headerLength) return {};
    MidiFileInfo info;
    info.format = int(bigEndian(b, 8, 2));
    info.tracks = int(bigEndian(b, 10, 2));
    const std::uint32_t division = bigEndian(b, 12, 2);
    if (info.format > 1 || info.tracks == 0 || (info.format == 0 && info.tracks != 1)) return {};
    if (division == 0 || (division & 0x8000)) return {};  // only metrical time
    info.ticksPerQuarter = int(division);

    std::vector<Tempo> tempi;
    std::vector<std::uint64_t> events;
    int systemExclusive = 0;
    std::size_t at = 8 + headerLength;
    for (int found = 0; found < info.tracks;) {
        if (b.size() - at < 8) return {};  // cut short
        const bool track = std::memcmp(b.data() + at, "MTrk", 4) == 0;
        const std::uint32_t length = bigEndian(b, at + 4, 4);
        at += 8;
        if (b.size() - at < length) return {};
        if (track) {
            const auto ticks = trackLength(b.subspan(at, length), tempi, events, systemExclusive);
            if (!ticks) return {};
            info.lengthTicks = std::max(info.lengthTicks, *ticks);
            ++found;
        }  // chunks of other kinds are skipped, as the format asks
        at += length;
    }
    if (info.lengthTicks == 0) return {};

    // Play time: each stretch between tempo changes at its own tempo, 120
    // beats a minute until the first change.
    std::stable_sort(tempi.begin(), tempi.end(), [](const Tempo& a, const Tempo& b) { return a.tick < b.tick; });
    std::size_t next = 0;
    std::uint64_t tick = 0;
    std::uint32_t microseconds = 500000;
    double us = 0;
    const auto timeAt = [&](std::uint64_t t) {  // for ticks in rising order
        for (; next < tempi.size() && tempi[next].tick <= t; ++next) {
            us += double(tempi[next].tick - tick) * microseconds / info.ticksPerQuarter;
            tick = tempi[next].tick;
            microseconds = tempi[next].microseconds;
        }
        return us + double(t - tick) * microseconds / info.ticksPerQuarter;
    };

    // A synthesiser works through every event when its time comes; a file
    // that crowds more of them into a second than any music needs would
    // hold it up for as long as it plays.
    std::sort(events.begin(), events.end());
    std::vector<double> times(events.size());
    for (std::size_t e = 0; e < events.size(); ++e) times[e] = timeAt(events[e]);
    for (std::size_t second = 0, instant = 0, last = 0; last < times.size(); ++last) {
        while (times[last] - times[second] >= 1e6) ++second;
        while (times[last] - times[instant] >= 1e4) ++instant;
        if (last - second + 1 > maxMidiEventsPerSecond || last - instant + 1 > maxMidiEventsAtOnce) return {};
    }
    info.seconds = timeAt(info.lengthTicks) / 1e6;
    return info;
}

}  // namespace plindor
