// Reports how much musical material tunes share: for every pair of Standard
// MIDI Files given, the share of the first one's figures that the second one
// also has, whatever the key and the tempo.
//   tune_similarity FILE.mid...
// Figures are taken from each track's line (its highest note at each onset;
// drums left out):
//   melody  six notes in a row, as the five intervals between them in
//           semitones (which leaves out the key);
//   both    the same six notes' intervals and the five gaps between their
//           onsets: what a listener recognises as the same phrase;
//   rhythm  nine onsets in a row, as the eight gaps between them in twelfths
//           of a quarter note (which leaves out the tempo).
// Figures that only repeat one note or one gap are left out: a repeated note
// or an even run of eighths says nothing of a tune. A tune's own repeats
// count once. Each row says, for one tune, how many of its figures each
// other tune has as well, in per cent.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

struct Onset {
    std::uint32_t tick;
    int pitch;
};

// Every track's line: the highest note starting at each tick, drums left out.
std::vector<std::vector<Onset>> lines(const std::vector<std::uint8_t>& f, bool& ok) {
    ok = false;
    std::vector<std::vector<Onset>> out;
    if (f.size() < 14 || std::string(f.begin(), f.begin() + 4) != "MThd") return out;
    auto be32 = [&](std::size_t at) {
        return std::uint32_t(f[at]) << 24 | std::uint32_t(f[at + 1]) << 16 | std::uint32_t(f[at + 2]) << 8 | f[at + 3];
    };
    std::size_t at = 8 + be32(4);
    while (at + 8 <= f.size()) {
        const std::size_t length = be32(at + 4), begin = at + 8, end = std::min(f.size(), begin + length);
        if (std::string(f.begin() + std::ptrdiff_t(at), f.begin() + std::ptrdiff_t(at) + 4) == "MTrk") {
            std::map<std::uint32_t, int> highest;
            std::uint32_t tick = 0;
            std::uint8_t status = 0;
            std::size_t i = begin;
            auto vlq = [&] {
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
                if (status == 0xff) {
                    ++i;
                    const std::uint32_t n = vlq();
                    i += n;
                } else if (status == 0xf0 || status == 0xf7) {
                    const std::uint32_t n = vlq();
                    i += n;
                } else {
                    const int kind = status & 0xf0, channel = status & 0x0f;
                    const int size = kind == 0xc0 || kind == 0xd0 ? 1 : 2;
                    if (i + std::size_t(size) > end) break;
                    if (kind == 0x90 && f[i + 1] > 0 && channel != 9) {
                        auto [it, fresh] = highest.emplace(tick, f[i]);
                        if (!fresh) it->second = std::max(it->second, int(f[i]));
                    }
                    i += std::size_t(size);
                }
            }
            std::vector<Onset> line;
            for (const auto& [t, p] : highest) line.push_back({t, p});
            if (!line.empty()) out.push_back(line);
        }
        at = begin + length;
    }
    ok = true;
    return out;
}

using Figure = std::vector<int>;

struct Material {
    std::set<Figure> melody, both, rhythm;
};

Material material(const std::vector<std::vector<Onset>>& tracks, int ticksPerQuarter) {
    Material m;
    auto gap = [&](const Onset& a, const Onset& b) {
        return int(std::lround(12.0 * double(b.tick - a.tick) / ticksPerQuarter));
    };
    auto uniform = [](const Figure& f) { return std::all_of(f.begin(), f.end(), [&](int v) { return v == f[0]; }); };
    for (const auto& line : tracks) {
        for (std::size_t i = 0; i + 6 <= line.size(); ++i) {
            Figure intervals, gaps;
            for (std::size_t j = i; j + 1 < i + 6; ++j) {
                intervals.push_back(line[j + 1].pitch - line[j].pitch);
                gaps.push_back(gap(line[j], line[j + 1]));
            }
            if (intervals == Figure(5, 0)) continue;
            m.melody.insert(intervals);
            intervals.insert(intervals.end(), gaps.begin(), gaps.end());
            m.both.insert(intervals);
        }
        for (std::size_t i = 0; i + 9 <= line.size(); ++i) {
            Figure gaps;
            for (std::size_t j = i; j + 1 < i + 9; ++j) gaps.push_back(gap(line[j], line[j + 1]));
            if (!uniform(gaps)) m.rhythm.insert(gaps);
        }
    }
    return m;
}

int share(const std::set<Figure>& a, const std::set<Figure>& b) {
    if (a.empty()) return 0;
    std::size_t common = 0;
    for (const Figure& f : a) common += b.count(f);
    return int(std::lround(100.0 * double(common) / double(a.size())));
}

}  // namespace

int main(int argc, char* argv[]) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s FILE.mid FILE.mid...\n", argv[0]);
        return 2;
    }
    std::vector<std::string> names;
    std::vector<Material> tunes;
    for (int i = 1; i < argc; ++i) {
        std::ifstream in(argv[i], std::ios::binary);
        const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
        bool ok = false;
        const auto tracks = lines(bytes, ok);
        if (!ok) {
            std::fprintf(stderr, "%s: not a Standard MIDI File\n", argv[i]);
            return 1;
        }
        std::string name = argv[i];
        name = name.substr(name.find_last_of('/') + 1);
        names.push_back(name.substr(0, name.find('.')));
        tunes.push_back(material(tracks, std::max(1, bytes[12] << 8 | bytes[13])));
    }
    std::map<std::string, int> largest;
    for (const char* what : {"melody", "both", "rhythm"}) {
        const std::string kind = what;
        auto figures = [&](const Material& m) -> const std::set<Figure>& {
            return kind == "melody" ? m.melody : kind == "both" ? m.both : m.rhythm;
        };
        std::printf("%s: per cent of the row's figures that the column's tune has too\n%-8s", what, "");
        for (const std::string& n : names) std::printf("%7s", n.c_str());
        std::printf("\n");
        for (std::size_t a = 0; a < tunes.size(); ++a) {
            std::printf("%-8s", names[a].c_str());
            for (std::size_t b = 0; b < tunes.size(); ++b) {
                if (a == b) {
                    std::printf("%7s", "-");
                    continue;
                }
                const int s = share(figures(tunes[a]), figures(tunes[b]));
                largest[kind] = std::max(largest[kind], s);
                std::printf("%7d", s);
            }
            std::printf("\n");
        }
        std::printf("\n");
    }
    std::printf("largest share: melody %d %%, both %d %%, rhythm %d %%\n", largest["melody"], largest["both"],
                largest["rhythm"]);
    return 0;
}
