// Reads tunes as a musician would and reports, for each: its key and time
// signature, its last chord and how long the file rings on after its last
// note; then every finding (a clash against the melody on a strong beat,
// parallel fifths or octaves between melody and bass, a note outside its
// instrument's range, an ending off the tonic, too little time to ring out),
// with the reason the tune gives for those it means.
//   tune_check FILE.mid...
// Exits 1 when any finding is left unexplained, 2 when a file cannot be read.
#include <cstdio>
#include <string>
#include <vector>

#include "tune_rules.h"

int main(int argc, char* argv[]) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s FILE.mid...\n", argv[0]);
        return 2;
    }
    int unexplained = 0;
    for (int i = 1; i < argc; ++i) {
        std::string error;
        const auto score = tunes::readScoreFile(argv[i], error);
        if (!score) {
            std::fprintf(stderr, "%s: %s\n", argv[i], error.c_str());
            return 2;
        }
        std::printf("%s: %s\n", argv[i], tunes::summary(*score).c_str());
        for (const tunes::Finding& f : tunes::check(*score)) {
            const std::string where = f.bar ? "bar " + std::to_string(f.bar) : "tune";
            if (f.meant.empty()) {
                ++unexplained;
                std::printf("  %-8s %-7s %s\n", f.kind.c_str(), where.c_str(), f.text.c_str());
            } else {
                std::printf("  meant    %-7s %s: %s (%s)\n", where.c_str(), f.kind.c_str(), f.text.c_str(),
                            f.meant.c_str());
            }
        }
    }
    std::printf("%d unexplained finding%s\n", unexplained, unexplained == 1 ? "" : "s");
    return unexplained ? 1 : 0;
}
