// Perft benchmark: the six self-test positions to fixed depths, with leaves,
// seconds and leaves per second per position and in total, and the peak
// resident memory. Prints a Markdown table.
//
//   build/bench/bench-perft

#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <sys/resource.h>

#include "bb.h"
#include "perft.h"

namespace {
// The expected count holds for this depth alone, so the two values of a row must change together.
struct BenchPosition {
    const char *fen;
    int depth;
    uint64_t expected;
};

// main compares leaves with these counts exactly and prints a row's index plus one as its number.
const BenchPosition POSITIONS[6] = {
    {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 6, 119060324},
    {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq -", 5, 193690690},
    {"8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - -", 7, 178633661},
    {"r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1", 6, 706045033},
    {"rnbqkb1r/pp1p1ppp/2p5/4P3/2B5/8/PPP1NnPP/RNBQK2R w KQkq - 0 6", 3, 53392},
    {"r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10", 5, 164075551},
};

// steady_clock never runs backwards, so a change of the system time cannot distort a result.
double seconds_since(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}
} // namespace

int main() {
    // Must precede the first board_load_fen, which mixes the hash keys drawn here into the board.
    bb_init();
    std::printf("| position | depth | leaves | seconds | leaves/s |\n");
    std::printf("|---|---|---|---|---|\n");
    uint64_t total = 0;
    double total_seconds = 0;
    int failures = 0;
    for (int i = 0; i < 6; i++) {
        Board board;
        board_load_fen(&board, POSITIONS[i].fen);
        // The clock starts after the FEN is loaded, so only perft is timed.
        auto t0 = std::chrono::steady_clock::now();
        uint64_t leaves = perft(&board, POSITIONS[i].depth);
        double s = seconds_since(t0);
        // A wrong count is marked and the run goes on; it shows in the exit status at the end.
        if (leaves != POSITIONS[i].expected) failures++;
        total += leaves;
        total_seconds += s;
        std::printf("| %d | %d | %" PRIu64 "%s | %.3f | %.0f |\n", i + 1, POSITIONS[i].depth,
                    leaves, leaves == POSITIONS[i].expected ? "" : " (WRONG)", s, leaves / s);
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("| total | | %" PRIu64 " | %.3f | %.0f |\n\n", total, total_seconds,
                total / total_seconds);
    // Linux gives ru_maxrss in KiB, hence the single division by 1024.
    std::printf("peak resident memory: %.1f MiB\n", usage.ru_maxrss / 1024.0);
    return failures ? 1 : 0;
}
