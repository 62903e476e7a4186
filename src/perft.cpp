// SPDX-License-Identifier: GPL-3.0-or-later
#include "perft.h"

#include <cinttypes>
#include <cstdio>
#include <memory>

#include "gen.h"
#include "move.h"
#include "move_text.h"
#include "out.h"
#include "util.h"

namespace {
constexpr uint64_t PERFT_MASK = (1ULL << PERFT_TABLE_BITS) - 1;

// 24 MiB, zero at start-up; entries outlive every command.
PerftEntry TABLE[1 << PERFT_TABLE_BITS];
uint64_t hits = 0;

} // namespace

const PerftPosition PERFT_POSITIONS[PERFT_POSITION_COUNT] = {
    {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
     7,
     {1, 20, 400, 8902, 197281, 4865609, 119060324}},
    {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq -",
     6,
     {1, 48, 2039, 97862, 4085603, 193690690}},
    {"8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - -",
     8,
     {1, 14, 191, 2812, 43238, 674624, 11030083, 178633661}},
    {"r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
     7,
     {1, 6, 264, 9467, 422333, 15833292, 706045033}},
    {"rnbqkb1r/pp1p1ppp/2p5/4P3/2B5/8/PPP1NnPP/RNBQK2R w KQkq - 0 6", 4, {1, 42, 1352, 53392}},
    {"r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10",
     10,
     {1, 46, 2079, 89890, 3894594, 164075551, 6923051137ULL, 287188994746ULL, 11923589843526ULL,
      490154852788714ULL}},
};

namespace {
// Checked after each move of the nodes this far from the leaves and more:
// a move's subtree below them takes microseconds, so a stop is seen at once
// at any depth, and the checks cost nothing.
constexpr int STOP_CHECK_DEPTH = 3;

// perft(), ending early once `stop` (never null) is raised: the counts of a
// stopped subtree are wrong, so none of them is stored.
uint64_t count_leaves(Board *board, int depth, const std::atomic<int> *stop) {
    // 1. The move that led here left the mover's king attacked.
    if (is_illegal(board)) return 0;
    // 2. A leaf.
    if (depth == 0) return 1;
    // 3. A count stored for this position and depth.
    PerftEntry *slot = &TABLE[board->hash & PERFT_MASK];
    if (slot->key == board->hash && slot->depth == depth) {
        hits += slot->count;
        return slot->count;
    }
    // 4. Expand; the last ply only needs the number of legal moves.
    uint64_t total = 0;
    if (depth == 1) {
        total = static_cast<uint64_t>(gen_count_legal(board));
    } else {
        Move moves[MAX_MOVES];
        int n = gen_moves(board, moves);
        Undo undo;
        for (int i = 0; i < n; i++) {
            do_move(board, &moves[i], &undo);
            total += count_leaves(board, depth - 1, stop);
            undo_move(board, &moves[i], &undo);
            // After every move, not only after the last: a node near the
            // root would otherwise count all its moves before it saw the flag.
            if (depth >= STOP_CHECK_DEPTH && stop->load(std::memory_order_relaxed)) return 0;
        }
    }
    // 5. Store, whatever the slot held.
    slot->key = board->hash;
    slot->count = total;
    slot->depth = depth;
    return total;
}

const std::atomic<int> NEVER_STOPPED{0};
} // namespace

uint64_t perft(Board *board, int depth) {
    return count_leaves(board, depth, &NEVER_STOPPED);
}

void perft_test(const char *fen, const uint64_t *expected, int n, const std::atomic<int> *stop) {
    Board board;
    board_load_fen(&board, fen);
    board_print(&board);
    double t0 = now();
    for (int d = 0; d < n; d++) {
        hits = 0;
        uint64_t actual = count_leaves(&board, d, stop);
        if (stop->load()) return;
        double share =
            actual ? static_cast<double>(hits) * 100.0 / static_cast<double>(actual) : 0.0;
        out_printf(
            "%s: depth = %2d, time = %.3f, expected = %12llu, actual = %12llu, hits = %g%%\n",
            actual == expected[d] ? "PASS" : "FAIL", d, now() - t0,
            static_cast<unsigned long long>(expected[d]), static_cast<unsigned long long>(actual),
            share);
    }
    out_printf("\n");
}

void perft_tests(const std::atomic<int> *stop) {
    for (const PerftPosition &p : PERFT_POSITIONS) {
        // A stopped run prints no board of the positions after it.
        if (stop->load()) return;
#ifdef TARVOLIN_FUZZING
        // Fuzz builds only: depths 0..2, so that "perft" costs milliseconds.
        const int n = p.n < 3 ? p.n : 3;
#else
        const int n = p.n;
#endif
        perft_test(p.fen, p.expected, n, stop);
    }
}

uint64_t perft_divide(Board *board, int depth) {
    Move moves[MAX_MOVES];
    int n = depth >= 1 ? gen_legal_moves(board, moves) : 0;
    uint64_t total = depth >= 1 ? 0 : perft(board, 0);
    Undo undo;
    for (int i = 0; i < n; i++) {
        do_move(board, &moves[i], &undo);
        uint64_t count = perft(board, depth - 1);
        undo_move(board, &moves[i], &undo);
        char text[6];
        move_to_uci(board, &moves[i], text);
        out_printf("%s: %" PRIu64 "\n", text, count);
        total += count;
    }
    out_printf("\nNodes searched: %" PRIu64 "\n", total);
    return total;
}

uint64_t perft_hits() {
    return hits;
}
