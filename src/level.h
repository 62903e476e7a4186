// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Playing levels: what a UCI_Elo setting makes of a search (a node limit,
// the best lines to choose from and how far below the best a chosen line
// may lie), and the choice among those lines, seeded so that the same
// commands give the same moves.

#include <cstdint>

// The range of UCI_Elo. The top is the engine's full strength on the scale
// the levels are measured on: at it the search is not limited at all.
constexpr int LEVEL_ELO_MIN = 800;
constexpr int LEVEL_ELO_MAX = 1850;

// What a level does to one search.
struct LevelSettings {
    uint64_t nodes; // the search stops after this many nodes (0: no limit)
    int32_t lines;  // best lines searched to choose from (1: the best line only)
    int32_t spread; // centipawns: the most a chosen line's score may lie below the best
};

// Returns the settings of `elo` (clamped to LEVEL_ELO_MIN..LEVEL_ELO_MAX):
// fewer nodes, more lines and a wider spread the lower it is; at
// LEVEL_ELO_MAX no limit, one line, no spread.
LevelSettings level_settings(int elo);

// Returns the seed of a level's choice for the position `key` at `elo`, the
// `count`-th limited search of the process: a different seed for each
// search of a session, the same one for the same commands.
uint64_t level_seed(uint64_t key, int elo, uint64_t count);

// Returns the index of the line chosen among `count` lines (`scores`
// centipawns, any order): each line's score gets a share of `spread` drawn
// from `seed`, and the highest sum wins, so that no line more than `spread`
// below the best can be chosen. Returns 0 when count is 1 or less or spread
// is 0 or less: the line with the highest score, the first of equals.
int level_pick(const int *scores, int count, int spread, uint64_t seed);
