// SPDX-License-Identifier: GPL-3.0-or-later
// Perft benchmark: the six self-test positions to fixed depths, with leaves,
// seconds and leaves per second per position and in total, and the peak
// resident memory. Prints a Markdown table; exits 1 when a count is wrong.
// With --positions it prints "<FEN>|<depth>" per position instead (for
// bench/perft-vs-stockfish.sh, which runs the same positions elsewhere).
//
//   build/bench/bench-perft [--positions]

#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <sys/resource.h>

#include "bb.h"
#include "perft.h"

namespace {
// The depth each self-test position is counted to: deep enough to time and
// within its known counts (position 5 has none past depth 3).
constexpr int DEPTHS[PERFT_POSITION_COUNT] = {6, 5, 7, 6, 3, 5};

double seconds_since(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}
} // namespace

int main(int argc, char **argv) {
    if (argc == 2 && std::strcmp(argv[1], "--positions") == 0) {
        for (int i = 0; i < PERFT_POSITION_COUNT; i++)
            std::printf("%s|%d\n", PERFT_POSITIONS[i].fen, DEPTHS[i]);
        return 0;
    }
    if (argc != 1) {
        std::fprintf(stderr, "usage: bench-perft [--positions]\n");
        return 2;
    }
    bb_init();
    std::printf("| position | depth | leaves | seconds | leaves/s |\n");
    std::printf("|---|---|---|---|---|\n");
    uint64_t total = 0;
    double total_seconds = 0;
    int failures = 0;
    for (int i = 0; i < PERFT_POSITION_COUNT; i++) {
        const PerftPosition &p = PERFT_POSITIONS[i];
        uint64_t expected = p.expected[DEPTHS[i]];
        Board board;
        board_load_fen(&board, p.fen);
        auto t0 = std::chrono::steady_clock::now();
        uint64_t leaves = perft(&board, DEPTHS[i]);
        double s = seconds_since(t0);
        if (leaves != expected) failures++;
        total += leaves;
        total_seconds += s;
        std::printf("| %d | %d | %" PRIu64 "%s | %.3f | %.0f |\n", i + 1, DEPTHS[i], leaves,
                    leaves == expected ? "" : " (WRONG)", s, leaves / s);
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("| total | | %" PRIu64 " | %.3f | %.0f |\n\n", total, total_seconds,
                total / total_seconds);
    std::printf("peak resident memory: %.1f MiB\n", usage.ru_maxrss / 1024.0);
    return failures ? 1 : 0;
}
