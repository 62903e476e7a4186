// SPDX-License-Identifier: GPL-3.0-or-later
#include "bk.h"

#include <cstdio>
#include <cstring>

#include "board.h"
#include "move.h"
#include "search.h"
#include "session.h"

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

int bk_solve(Board *position, Search *record, const char *best, const char *avoid, char *san) {
    // use_book 0: none of the built-in positions is in the book anyway, and
    // another suite's might be.
    record->uci = 0;
    record->use_book = 0;
    do_search(record, position);
    // A search cut short before its first depth (by "quit") has no move to show.
    std::strcpy(san, "(none)");
    if (move_is_legal(position, &record->move)) notate_move(position, &record->move, san);
    return bk_passes(san, best, avoid);
}

void bk_report(int number, int pass, const char *san, const char *best, const char *avoid,
               const char *tail) {
    // The bracket shows best as stored, then "am" and the moves to avoid.
    const char *lead = avoid[0] == '\0' ? "" : best[0] == '\0' ? " am" : "am";
    std::printf("%4d) %s: %8s [%s%s%s]%s\n", number, pass ? "PASS" : "FAIL", san, best, lead, avoid,
                tail);
}

int bk_test(int index, const char *fen, const char *best, const char *avoid) {
    Board test_board;
    bk_load(&test_board, fen);
    // A record of the test's own: the game's search record stays as it was.
    Search test_search{};
    test_search.duration = 1.0;
    char san[16];
    int pass = bk_solve(&test_board, &test_search, best, avoid, san);
    bk_report(index + 1, pass, san, best, avoid, "");
    return pass;
}

void bk_tests() {
    search_prepare_tables(); // not inside the first row's second
    int passed = 0;
#ifdef TARVOLIN_FUZZING
    const int rows = 2; // fuzz builds only: a taste of the suite
#else
    const int rows = TEST_COUNT;
#endif
    for (int i = 0; i < rows; i++) {
        if (session_quit.load()) return;
        passed += bk_test(i, TESTS[i].fen, TESTS[i].best, TESTS[i].avoid);
        std::printf("%4d of %d tests passed.\r", passed, i + 1);
    }
}

void test_position(int n) {
    if (static_cast<unsigned>(n) >= static_cast<unsigned>(TEST_COUNT)) return;
    Board test_board;
    bk_load(&test_board, TESTS[n].fen);
    Search test_search{};
    test_search.uci = 1;
    test_search.duration = 0.0;
    do_search(&test_search, &test_board);
}
