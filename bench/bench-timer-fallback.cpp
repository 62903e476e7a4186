// SPDX-License-Identifier: GPL-3.0-or-later
// How closely a timed search keeps its limit with its timer thread and
// without one (the search then watches the clock itself): the milliseconds
// from the start of each search to its return, past the moment it aims to
// stop at (the limit less min(20 ms, a tenth of it)) and past the limit
// itself. Prints a Markdown table.
//
//   build/bench/bench-timer-fallback [searches] [ms ...]   (default: 20 and 50 200 1000)

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "bb.h"
#include "board.h"
#include "search.h"
#include "table_cache.h"
#include "timeman.h"

namespace {
using Clock = std::chrono::steady_clock;

// Middlegames with no book move, searched in turn.
const char *const POSITIONS[] = {
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq -",
    "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - -",
    "r1b2rk1/2q1b1pp/p2ppn2/1p6/3QP3/1BN1B3/PPP3PP/R4RK1 w - -",
};
} // namespace

int main(int argc, char **argv) {
    int searches = argc > 1 ? std::atoi(argv[1]) : 20;
    std::vector<int> times;
    for (int i = 2; i < argc; i++) times.push_back(std::atoi(argv[i]));
    if (times.empty()) times = {50, 200, 1000};
    if (searches < 1) searches = 1;
    bb_init();
    table_cache_prepare();
    std::printf("| limit ms | timer | median past the aim | worst past the aim | worst past the "
                "limit |\n|---|---|---|---|---|\n");
    for (int ms : times) {
        for (int refused : {0, 1}) {
            time_timer_refuse(refused);
            std::vector<double> late;
            for (int i = 0; i < searches; i++) {
                Board b;
                board_load_fen(&b, POSITIONS[i % 3]);
                SearchLimits limits{};
                limits.duration = ms / 1000.0;
                limits.explicit_limit = 1;
                SearchResult result;
                Clock::time_point t0 = Clock::now();
                search_run(&limits, &b, &SEARCH_NEVER_STOPPED, &result);
                double took = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
                late.push_back(took - 1000.0 * time_deadline(ms / 1000.0));
            }
            std::sort(late.begin(), late.end());
            double worst = late.back();
            double worst_limit = worst + 1000.0 * time_deadline(ms / 1000.0) - ms;
            std::printf("| %d | %s | %.2f | %.2f | %.2f |\n", ms, refused ? "none" : "thread",
                        late[late.size() / 2], worst, worst_limit);
        }
    }
    time_timer_refuse(0);
    return 0;
}
