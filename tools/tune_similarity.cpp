// Reports how much musical material tunes share: for every pair of Standard
// MIDI Files given, the share of the first one's figures that the second one
// also has, whatever the key and the tempo.
//   tune_similarity FILE.mid...
// Figures are taken from each tune's melody line, as the tune marks it
// (tune_rules.h tells how), so that an accompaniment under the same melody
// changes nothing; a file that marks no melody is read by every track's top
// line, drums left out, and says so:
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
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "tune_rules.h"

using tunes::Figure;
using tunes::share;

int main(int argc, char* argv[]) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s FILE.mid FILE.mid...\n", argv[0]);
        return 2;
    }
    std::vector<std::string> names;
    std::vector<tunes::Figures> material;
    for (int i = 1; i < argc; ++i) {
        std::string error;
        const auto score = tunes::readScoreFile(argv[i], error);
        if (!score) {
            std::fprintf(stderr, "%s: not a Standard MIDI File (%s)\n", argv[i], error.c_str());
            return 1;
        }
        std::string name = argv[i];
        name = name.substr(name.find_last_of('/') + 1);
        names.push_back(name.substr(0, name.find('.')));
        material.push_back(tunes::figures(*score));
        if (!material.back().fromMelody) std::printf("%s marks no melody: every track's top line is read\n", argv[i]);
    }
    std::map<std::string, int> largest;
    for (const char* what : {"melody", "both", "rhythm"}) {
        const std::string kind = what;
        auto figures = [&](const tunes::Figures& m) -> const std::set<Figure>& {
            return kind == "melody" ? m.melody : kind == "both" ? m.both : m.rhythm;
        };
        std::printf("%s: per cent of the row's figures that the column's tune has too\n%-8s", what, "");
        for (const std::string& n : names) std::printf("%7s", n.c_str());
        std::printf("\n");
        for (std::size_t a = 0; a < material.size(); ++a) {
            std::printf("%-8s", names[a].c_str());
            for (std::size_t b = 0; b < material.size(); ++b) {
                if (a == b) {
                    std::printf("%7s", "-");
                    continue;
                }
                const int s = share(figures(material[a]), figures(material[b]));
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
