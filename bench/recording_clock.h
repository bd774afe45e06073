// Where in a recording of a sink's monitor a moment falls. monitor_record
// writes FILE and, beside it, FILE.times: one line per piece it read,
// "BYTES NANOSECONDS", the byte the piece starts at and the moment (on
// CLOCK_MONOTONIC) the sink played it, from the server's own clock. A moment's place is found from the last line before
// it and the recording's rate, so it is exact to a sample whatever size of
// piece the server hands the recorder. Without a FILE.times (parec), the
// file's size is the best there is.
#pragma once

#include <sys/stat.h>
#include <time.h>

#include <cstdint>
#include <fstream>
#include <string>

namespace bench {

inline std::int64_t monotonicNs() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return std::int64_t(t.tv_sec) * 1000000000 + t.tv_nsec;
}

// The byte of FILE (16-bit stereo at `rate`) that plays at `atNs`; -1 when
// the file cannot be read.
inline long long recordingPosition(const std::string& file, std::int64_t atNs, int rate = 48000) {
    std::ifstream times(file + ".times");
    if (!times) {
        struct stat st {};
        return stat(file.c_str(), &st) == 0 ? st.st_size : -1;
    }
    long long bytes = -1, lastBytes = -1;
    std::int64_t ns = 0, lastNs = 0;
    while (times >> bytes >> ns) {
        if (lastBytes >= 0 && ns > atNs) break;
        lastBytes = bytes;
        lastNs = ns;
    }
    if (lastBytes < 0) return -1;
    const long long frames = (atNs - lastNs) * rate / 1000000000;
    const long long at = lastBytes + frames * 4;
    return at < 0 ? 0 : at;
}

}  // namespace bench
