// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// One whole search as the UCI loop runs it, with its stop and ponderhit
// flags raised from another thread, for the tests of the search and of its
// helper threads.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "search.h"
#include "test_support.h"

// One search_run_game on `fen`, with its stop and ponderhit flags raised
// `stop_ms` and `hit_ms` after the start (0: before it; -1: never): what it
// printed, what it handed back and how long it took (wall ms).
struct GameRun {
    std::vector<std::string> lines;
    SearchResult result;
    long long ms;
};

inline long long ms_since(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                 t0)
        .count();
}

inline GameRun run_game(const char *fen, const SearchLimits &limits, int stop_ms, int hit_ms,
                        const GameHistory *game = nullptr) {
    Board b = board_from(fen);
    std::atomic<int> stop{stop_ms == 0}, hit{hit_ms == 0}, done{0};
    const auto t0 = std::chrono::steady_clock::now();
    std::thread raiser([&] {
        while (!done.load()) {
            const long long t = ms_since(t0);
            if (stop_ms > 0 && t >= stop_ms) stop.store(1);
            if (hit_ms > 0 && t >= hit_ms) hit.store(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    GameRun run;
    testing::internal::CaptureStdout();
    search_run_game(&limits, &b, game, &stop, &hit, &run.result);
    run.ms = ms_since(t0);
    std::istringstream out(testing::internal::GetCapturedStdout());
    done.store(1);
    raiser.join();
    for (std::string line; std::getline(out, line);) run.lines.push_back(line);
    return run;
}

// Limits as "go" sets them before any field: a UCI search, nothing else asked.
inline SearchLimits uci_limits() {
    SearchLimits limits{};
    limits.uci = 1;
    return limits;
}
