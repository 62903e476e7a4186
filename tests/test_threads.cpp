// SPDX-License-Identifier: GPL-3.0-or-later
// The helper threads: the pool's size, and searches of several threads that
// answer legal moves and keep the node limit.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "bench_positions.h"
#include "game_run.h"
#include "gen.h"
#include "move_text.h"
#include "search.h"
#include "test_support.h"

TEST(Threads, PoolGrowsAndShrinks) {
    // (The largest pool is not made here: each helper's pawn cache is 8 MiB
    // backed at once.)
    EXPECT_GE(search_max_threads(), 256);
    for (int threads : {4, 2, 7, 1}) EXPECT_EQ(search_threads_prepare(threads), threads);
    EXPECT_EQ(search_threads_prepare(0), 1);
    EXPECT_EQ(search_threads_prepare(-3), 1);
}

TEST(Threads, ASearchTakesThePoolAsItIsAndNeverResizesIt) {
    // The pool is sized where Threads is set; a search asking for more than
    // is ready says so and searches with what there is.
    for (int ready : {1, 2}) {
        SCOPED_TRACE(ready);
        ASSERT_EQ(search_threads_prepare(ready), ready);
        SearchLimits limits = uci_limits();
        limits.threads = 4;
        limits.depth_limit = 3;
        limits.explicit_limit = 1;
        GameRun run = run_game(KIWIPETE, limits, -1, -1);
        ASSERT_FALSE(run.lines.empty());
        EXPECT_EQ(run.lines[0], "info string " + std::to_string(ready) +
                                    " of 4 threads could start; searching with " +
                                    std::to_string(ready));
        EXPECT_EQ(search_threads_prepare(ready), ready); // nothing to start or end
    }
}

TEST(Threads, FourThreadsAnswerALegalMoveOnEveryBenchPosition) {
    // With the draw rules on every second position and three lines on every
    // third, so that the helpers' copies of the line and the first thread's
    // lines are exercised beside them.
    ASSERT_EQ(search_threads_prepare(4), 4);
    for (int i = 0; i < BENCH_POSITION_COUNT; i++) {
        SCOPED_TRACE(BENCH_POSITIONS[i]);
        SearchLimits limits = uci_limits();
        limits.threads = 4;
        limits.duration = 0.05;
        limits.explicit_limit = 1;
        limits.ponder_move = 1;
        limits.draw_rules = i % 2;
        limits.multipv = i % 3 == 0 ? 3 : 1;
        GameRun run = run_game(BENCH_POSITIONS[i], limits, -1, -1);
        ASSERT_FALSE(run.lines.empty());
        Board b = board_from(BENCH_POSITIONS[i]);
        Move moves[MAX_MOVES];
        if (gen_legal_moves(&b, moves) == 0) {
            EXPECT_EQ(run.lines.back(), "bestmove 0000");
            continue;
        }
        EXPECT_EQ(move_is_legal(&b, &run.result.move), 1);
        EXPECT_EQ(run.lines.back().rfind("bestmove " + move_text(run.result.move), 0), 0u)
            << run.lines.back();
        // The last info line counts no more than the search handed back.
        if (run.lines.size() >= 2) {
            const std::string &info = run.lines[run.lines.size() - 2];
            const size_t at = info.find(" nodes ");
            ASSERT_NE(at, std::string::npos) << info;
            EXPECT_LE(std::stoull(info.substr(at + 7)), run.result.nodes) << info;
        }
    }
}

TEST(Threads, NodeLimitCountsEveryThread) {
    // The helpers publish their counts in steps of 1024 nodes, and count on
    // for a moment after the first thread stops: the limit is kept to
    // within a few thousand nodes a thread.
    ASSERT_EQ(search_threads_prepare(4), 4);
    for (uint64_t limit : {50000ull, 400000ull}) {
        SearchLimits limits{};
        limits.threads = 4;
        limits.node_limit = limit;
        limits.explicit_limit = 1;
        GameRun run = run_game(KIWIPETE, limits, -1, -1);
        EXPECT_GE(run.result.nodes, limit);
        EXPECT_LT(run.result.nodes, limit + 4 * 4096) << limit;
        Board b = board_from(KIWIPETE);
        EXPECT_EQ(move_is_legal(&b, &run.result.move), 1);
    }
}
