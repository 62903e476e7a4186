// SPDX-License-Identifier: GPL-3.0-or-later
// Searches every row of the built-in tactical table to a fixed depth through
// the library, as `tarvolin epd` searches a record, and prints one report
// line per row (the bk form). bench/epd-vs-table.py compares it with the epd
// mode on the four published files.
//
//   build/bench/bench-suite-table <depth>

#include <cstdio>
#include <cstdlib>

#include "bb.h"
#include "bk.h"
#include "board.h"
#include "search.h"

int main(int argc, char **argv) {
    int depth = argc == 2 ? std::atoi(argv[1]) : 0;
    if (depth < 1 || depth > 99) {
        std::fprintf(stderr, "usage: bench-suite-table <depth 1..99>\n");
        return 2;
    }
    bb_init();
    std::setbuf(stdout, nullptr);
    for (int i = 0; i < TEST_COUNT; i++) {
        Board board;
        bk_load(&board, TESTS[i].fen);
        SearchLimits limits{};
        limits.depth_limit = depth;
        limits.explicit_limit = 1;
        char san[16];
        const std::atomic<int> never{0};
        int pass = bk_solve(&board, &limits, &never, TESTS[i].best, TESTS[i].avoid, san, nullptr);
        bk_report(i + 1, pass, san, TESTS[i].best, TESTS[i].avoid, "");
    }
    return 0;
}
