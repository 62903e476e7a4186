// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The tactical test suite: 384 built-in positions with their solutions.

#include <atomic>

struct Board;
struct SearchLimits;
struct SearchResult;

struct TestCase {
    const char *fen;   // first four FEN fields
    const char *best;  // solution moves in SAN, " m1 m2 " form ("" when none)
    const char *avoid; // moves to avoid, same form; only rows without best have them
};

constexpr int TEST_COUNT = 384;
extern const TestCase TESTS[TEST_COUNT];

// Loads a row's FEN for its search: the published fields, less the castling
// rights its pieces cannot have (the table keeps the published text).
void bk_load(Board *loaded, const char *fen);
// The pass rule: returns 1 when the move `san` is in `best` (or best is
// empty) and not in `avoid`, matching whole moves (Rf8 is not Rf8+).
int bk_passes(const char *san, const char *best, const char *avoid);
// Searches `position` under `limits` (duration, depth_limit, node_limit,
// explicit_limit; book and output off whatever they say), reading `stop`;
// writes the chosen move's SAN into `san` (16 chars, "(none)" without a
// move) and what the search reached into `result` (when not null); returns
// bk_passes of the move.
int bk_solve(Board *position, const SearchLimits *limits, const std::atomic<int> *stop,
             const char *best, const char *avoid, char *san, SearchResult *result);
// Prints the report line of a row numbered `number` (counted from 1):
// "%4d) %s: %8s [best am avoid]", then `tail` before the newline.
void bk_report(int number, int pass, const char *san, const char *best, const char *avoid,
               const char *tail);
// Runs every row with a one-second search and prints the reports and tally;
// returns early, between rows or within one, once `stop` is raised.
void bk_tests(const std::atomic<int> *stop);
// Runs one row with a one-second search reading `stop`; prints its report
// line; returns 1 for a pass, 0 for a fail.
int bk_test(int index, const char *fen, const char *best, const char *avoid,
            const std::atomic<int> *stop);
// Runs row `n` with full search output and no time limit until `stop` is
// raised (nothing outside 0..383).
void test_position(int n, const std::atomic<int> *stop);
