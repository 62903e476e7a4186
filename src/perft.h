// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Perft: counts the leaves of the legal move tree, with a 2^20-slot table of
// subtree counts that lives for the whole process.

#include <atomic>
#include <cstdint>

#include "board.h"

struct PerftEntry {
    uint64_t key;
    uint64_t count;
    int32_t depth;
};

constexpr int PERFT_TABLE_BITS = 20;

// A self-test position: its FEN and the known counts of depths 0..n-1.
struct PerftPosition {
    const char *fen;
    int n;
    uint64_t expected[10];
};

// The six self-test positions, the one list that the "perft" command, the
// perft benchmark and the tests count.
constexpr int PERFT_POSITION_COUNT = 6;
extern const PerftPosition PERFT_POSITIONS[PERFT_POSITION_COUNT];

// Returns the number of legal move sequences of exactly `depth` plies (0 when
// the side not to move is in check); the board comes back unchanged.
uint64_t perft(Board *board, int depth);

// Loads `fen`, prints the board and one PASS/FAIL line per depth 0..n-1
// against `expected`, then an empty line; once `stop` is raised it returns
// without finishing the depth it is counting (nothing of it is stored).
void perft_test(const char *fen, const uint64_t *expected, int n, const std::atomic<int> *stop);

// The "perft" command: perft_test on the six built-in positions, until
// `stop` is raised.
void perft_tests(const std::atomic<int> *stop);

// Prints "<move>: <count>" per legal move of `board` in generation order, an
// empty line and "Nodes searched: <total>"; returns the total. Uses perft().
uint64_t perft_divide(Board *board, int depth);

// Returns the leaves taken from the table since the last reset (diagnostics).
uint64_t perft_hits();
