#pragma once
// The tactical test suite: 384 built-in positions with their solutions.

struct Board;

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
// Runs every row with a one-second search and prints the reports and tally.
void bk_tests();
// Runs one row; prints its report line; returns 1 for a pass, 0 for a fail.
int bk_test(int index, const char *fen, const char *best, const char *avoid);
// Runs row `n` with full search output and no time limit (nothing outside 0..383).
void test_position(int n);
