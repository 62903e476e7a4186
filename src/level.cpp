// SPDX-License-Identifier: GPL-3.0-or-later
#include "level.h"

#include <algorithm>
#include <cmath>

namespace {
// The levels' anchors, lowest first: a setting between two of them gets
// the node limit between theirs on a log scale, the spread in proportion.
// 1350 and 1600 are fitted by matches against Stockfish at the same UCI_Elo
// (bench/levels-match.py); 1850 is the full strength those matches measure at
// 10+0.1, its node count about what a 10+0.1 move searches. Stockfish's
// scale ends at 1350: below it the node limit goes on at the rate of the
// fitted anchors, five times fewer nodes every 250 Elo, and the spread and
// the lines grow, so that the weakest levels also pass up good moves.
struct LevelAnchor {
    int elo;
    double nodes;
    int lines;
    int spread;
};
constexpr LevelAnchor LEVEL_ANCHORS[] = {
    {800, 4800, 4, 200},   {1100, 28000, 3, 80},  {1350, 140000, 2, 30},
    {1600, 700000, 2, 15}, {1850, 3000000, 1, 0},
};
constexpr int ANCHOR_COUNT = sizeof(LEVEL_ANCHORS) / sizeof(LEVEL_ANCHORS[0]);

// A 64-bit mix with every input bit reaching every output bit.
uint64_t mix(uint64_t x) {
    x ^= x >> 30;
    x *= 0xbf58476d1ce4e5b9ULL;
    x ^= x >> 27;
    x *= 0x94d049bb133111ebULL;
    return x ^ (x >> 31);
}
} // namespace

LevelSettings level_settings(int elo) {
    elo = std::clamp(elo, LEVEL_ELO_MIN, LEVEL_ELO_MAX);
    if (elo >= LEVEL_ELO_MAX) return LevelSettings{0, 1, 0};
    int i = 0;
    while (i + 2 < ANCHOR_COUNT && LEVEL_ANCHORS[i + 1].elo <= elo) i++;
    const LevelAnchor &a = LEVEL_ANCHORS[i];
    const LevelAnchor &b = LEVEL_ANCHORS[i + 1];
    const double t = static_cast<double>(elo - a.elo) / (b.elo - a.elo);
    const double nodes = std::exp(std::log(a.nodes) + t * (std::log(b.nodes) - std::log(a.nodes)));
    const int spread = static_cast<int>(std::lround(a.spread + t * (b.spread - a.spread)));
    // The lines of the lower anchor while any spread is left to choose in.
    const int lines = spread > 0 ? std::max(a.lines, 2) : 1;
    return LevelSettings{static_cast<uint64_t>(nodes), lines, spread};
}

uint64_t level_seed(uint64_t key, int elo, uint64_t count) {
    return mix(key ^ mix(static_cast<uint64_t>(elo) << 32 ^ count));
}

int level_pick(const int *scores, int count, int spread, uint64_t seed) {
    int best = 0;
    for (int i = 1; i < count; i++)
        if (scores[i] > scores[best]) best = i;
    if (count <= 1 || spread <= 0) return best;
    int64_t best_sum = INT64_MIN;
    for (int i = 0; i < count; i++) {
        // A share of the spread from 0 to spread - 1, the line's own.
        const uint64_t draw = mix(seed + static_cast<uint64_t>(i) * 0x9e3779b97f4a7c15ULL);
        const int64_t sum = scores[i] + static_cast<int64_t>(draw % static_cast<uint64_t>(spread));
        if (sum > best_sum) {
            best_sum = sum;
            best = i;
        }
    }
    return best;
}
