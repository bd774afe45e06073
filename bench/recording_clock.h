// Where in a recording of a sink's monitor a moment falls. monitor_record
// writes FILE and, beside it, FILE.times: one line per piece it read,
// "BYTES NANOSECONDS", the byte the piece starts at and the moment (on
// CLOCK_MONOTONIC) the sink played it, from the server's own clock. A
// moment's place is found from the last mark and the recording's rate, so
// it is exact to a sample whatever the size of the pieces. Without a
// FILE.times (parec), the file's size at that moment is the best there is.
#pragma once

#include <sys/stat.h>
#include <time.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>

namespace bench {

inline std::int64_t monotonicNs() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return std::int64_t(t.tv_sec) * 1000000000 + t.tv_nsec;
}

// A byte of the recording and when it played.
struct Mark {
    long long bytes = -1;  // -1: the recording cannot be read
    std::int64_t ns = 0;
    bool timed = false;    // from FILE.times; else the file's size, now
};

// The last mark of FILE: its last whole line of times (a line being written
// is left out), read from the end of the file; or, without times, its size.
inline Mark lastMark(const std::string& file) {
    Mark mark;
    std::ifstream times(file + ".times", std::ios::binary);
    if (!times) {
        struct stat st {};
        if (stat(file.c_str(), &st) == 0) mark = {st.st_size, monotonicNs(), false};
        return mark;
    }
    times.seekg(0, std::ios::end);
    const std::streamoff size = times.tellg();
    const std::streamoff from = size > 4096 ? size - 4096 : 0;
    std::string tail(std::size_t(size - from), '\0');
    times.seekg(from);
    times.read(tail.data(), std::streamsize(tail.size()));
    const std::size_t end = tail.rfind('\n');
    if (end == std::string::npos || end == 0) return mark;
    const std::size_t start = tail.rfind('\n', end - 1);
    const std::size_t first = start == std::string::npos ? 0 : start + 1;
    const std::string line = tail.substr(first, end - first);
    long long bytes = 0, ns = 0;
    if (std::sscanf(line.c_str(), "%lld %lld", &bytes, &ns) == 2) mark = {bytes, ns, true};
    return mark;
}

// The byte that plays at `atNs` (16-bit stereo at `rate`), from a mark; -1
// when there is none.
inline long long positionAt(const Mark& mark, std::int64_t atNs, int rate = 48000) {
    if (mark.bytes < 0) return -1;
    if (!mark.timed) return mark.bytes;
    const std::int64_t elapsed = atNs - mark.ns;
    const long long frames = elapsed / 1000000000 * rate + elapsed % 1000000000 * rate / 1000000000;
    const long long at = mark.bytes + frames * 4;
    return at < 0 ? 0 : at;
}

inline long long recordingPosition(const std::string& file, std::int64_t atNs, int rate = 48000) {
    return positionAt(lastMark(file), atNs, rate);
}

}  // namespace bench
