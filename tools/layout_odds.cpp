// Prints, for every layout of a layouts file, the chance that a game of random legal jumps wins
// it (one marble left, in the centre), the figure by which the shipped collection runs from easy
// to hard, and marks each layout that is easier than the one before it.
//
// Usage: layout_odds FILE [FIRST [LAST]]   (layout numbers, 1-based; default all)
#include <QFile>
#include <bit>
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "layouts/modLoad.h"
#include "tools/RandomPlay.h"

int main(int argc, char** argv) {
    if (argc < 2 || argc > 4) {
        std::fprintf(stderr, "usage: %s FILE [FIRST [LAST]]\n", argv[0]);
        return 2;
    }
    QFile file(QString::fromLocal8Bit(argv[1]));
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "%s: %s\n", argv[1], qPrintable(file.errorString()));
        return 1;
    }
    const modLoad::ParseResult parsed = modLoad::ParseMaps(file.readAll());
    for (const modLoad::Skipped& s : parsed.Rejected)
        std::fprintf(stderr, "%s:%d: %s\n", argv[1], s.FileLine, qPrintable(s.Reason));
    const long count = static_cast<long>(parsed.Maps.size());
    const long first = argc > 2 ? std::strtol(argv[2], nullptr, 10) : 1;
    const long last = argc > 3 ? std::strtol(argv[3], nullptr, 10) : count;
    if (first < 1 || last > count || first > last) {
        std::fprintf(stderr, "the file holds layouts 1 to %ld\n", count);
        return 2;
    }
    std::printf("  #  marbles   win chance     1 in ...  positions  seconds  name\n");
    double before = 0;
    for (long n = first; n <= last; ++n) {
        const modLoad::MapRec& map = parsed.Maps[static_cast<std::size_t>(n - 1)];
        const uint64_t marbles = RandomPlay::MaskOf(map.Cells);
        const auto start = std::chrono::steady_clock::now();
        const RandomPlay::Odds odds = *RandomPlay::OddsOf(marbles);
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        // The first layout stands apart: the game starts there, whatever its figure.
        const bool easier = n > first && n > 2 && odds.WinChance > before;
        std::printf("%3ld  %7d  %11.5e  %11.5g  %9zu  %7.2f  %s%s\n", n, std::popcount(marbles),
                    odds.WinChance, odds.WinChance > 0 ? 1 / odds.WinChance : 0.0, odds.Positions,
                    took.count(), qPrintable(map.Name),
                    easier ? "  (easier than the one before)" : "");
        std::fflush(stdout);
        before = odds.WinChance;
    }
    return 0;
}
