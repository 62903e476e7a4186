// SPDX-License-Identifier: GPL-3.0-or-later
#include "bk.h"

#include <cstdio>
#include <cstring>

#include "board.h"
#include "move_text.h"
#include "out.h"
#include "search.h"
#include "table_cache.h"

void bk_load(Board *loaded, const char *fen) {
    board_load_fen(loaded, fen);
    // LCT II CMB.06 is published with a black queen-side right but no rook
    // on a8; castling on it would make a rook from nothing inside the tree.
    board_drop_impossible_rights(loaded);
}

int bk_passes(const char *san, const char *best, const char *avoid) {
    char probe[20];
    std::snprintf(probe, sizeof probe, " %s ", san);
    // The spaces around the probe make the match whole-move: Rf8 is not Rf8+.
    return (best[0] == '\0' || std::strstr(best, probe) != nullptr) &&
           std::strstr(avoid, probe) == nullptr;
}

int bk_solve(Board *position, const SearchLimits *limits, const std::atomic<int> *stop,
             const char *best, const char *avoid, char *san, SearchResult *result) {
    // No book: none of the built-in positions is in the book anyway, and
    // another suite's might be.
    SearchLimits quiet = *limits;
    quiet.uci = 0;
    quiet.use_book = 0;
    SearchResult reached;
    search_run(&quiet, position, stop, &reached);
    std::strcpy(san, "(none)");
    if (move_is_legal(position, &reached.move)) notate_move(position, &reached.move, san);
    if (result) *result = reached;
    return bk_passes(san, best, avoid);
}

void bk_report(int number, int pass, const char *san, const char *best, const char *avoid,
               const char *tail) {
    // The bracket shows best as stored, then "am" and the moves to avoid.
    const char *lead = avoid[0] == '\0' ? "" : best[0] == '\0' ? " am" : "am";
    out_printf("%4d) %s: %8s [%s%s%s]%s\n", number, pass ? "PASS" : "FAIL", san, best, lead, avoid,
               tail);
}

int bk_test(int index, const char *fen, const char *best, const char *avoid,
            const std::atomic<int> *stop) {
    Board test_board;
    bk_load(&test_board, fen);
    SearchLimits limits{};
    limits.duration = 1.0;
    char san[16];
    int pass = bk_solve(&test_board, &limits, stop, best, avoid, san, nullptr);
    bk_report(index + 1, pass, san, best, avoid, "");
    return pass;
}

void bk_tests(const std::atomic<int> *stop) {
    table_cache_prepare(); // not inside the first row's second
    int passed = 0;
#ifdef TARVOLIN_FUZZING
    const int rows = 2; // fuzz builds only: a taste of the suite
#else
    const int rows = TEST_COUNT;
#endif
    for (int i = 0; i < rows; i++) {
        if (stop->load()) return;
        int pass = bk_test(i, TESTS[i].fen, TESTS[i].best, TESTS[i].avoid, stop);
        if (stop->load()) return; // a row cut short has no verdict
        passed += pass;
        out_printf("%4d of %d tests passed.\r", passed, i + 1);
    }
}

void test_position(int n, const std::atomic<int> *stop) {
    if (static_cast<unsigned>(n) >= static_cast<unsigned>(TEST_COUNT)) return;
    Board test_board;
    bk_load(&test_board, TESTS[n].fen);
    SearchLimits limits{};
    limits.uci = 1;
    SearchResult result;
    search_run(&limits, &test_board, stop, &result);
}
