// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the files of the Modern search share: each thread's record (its
// histories, killers, counter-moves, the frames of its line and its
// principal variations), the score scale, and the node search the driver
// calls. The files:
//   search_modern_node    principal variation search, quiescence, the
//                         move picker, the histories, the draw rules
//   search_modern_driver  deepening in aspiration windows, several lines,
//                         time, the report, the entry point do_search takes
// They share the board, generator, make/unmake, the evaluation, the thread
// pool and the clock of the Classic search (search_internal.h); the table
// is tt's, kept from one search to the next.

#include <cstdint>

#include "search_internal.h"

// Mate scores: a mate in p plies scores MODERN_MATE - p; every score of a
// won position without a mate lies below MODERN_MATE_BOUND (the table keeps
// scores in 16 bits).
constexpr int MODERN_MATE = 32000;
constexpr int MODERN_MATE_BOUND = MODERN_MATE - 2 * SEARCH_MAX_PLY;
constexpr int MODERN_INF = 32001;
// The deepest ply a line reaches; nodes there return their evaluation.
constexpr int MODERN_MAX_PLY = SEARCH_MAX_PLY - 4;

// One ply of a thread's line.
struct ModernFrame {
    int eval;  // static evaluation (MODERN_INF when in check)
    Move move; // the move played from this ply (src == dst: null move)
    int piece; // the piece that moved
    Move killers[2];
    int8_t checked; // the side to move is in check: 1, 0, or -1 when not yet known
    int pv_length;
    Move pv[SEARCH_MAX_PLY];
};

// A root move with its scores, for ordering and several lines.
struct ModernRootMove {
    Move move;
    int score;    // this depth's score (-MODERN_INF until searched)
    int previous; // the last depth's
    int pv_length;
    Move pv[SEARCH_MAX_PLY];
    uint64_t nodes; // the nodes of its subtree this depth
};

// What the first thread keeps of the lines it printed.
struct ModernReport {
    Move move;   // the first move of the last line printed (src == dst: none yet)
    Move ponder; // its second move, if any
    int has_ponder;
};

// What each thread of a Modern search keeps for it.
struct ModernThread {
    Search *search;
    int16_t history[2][64][64]; // quiet moves by colour, from, to
    Move counters[32][64];      // the reply that refuted a move, by piece and destination
    int16_t capture_history[32][64][8];
    ModernFrame frames[SEARCH_MAX_PLY + 2];
    ModernRootMove roots[MAX_MOVES];
    int root_count;
    int root_first; // the index of the first root move this line searches (several lines)
    int root_depth;
    int seldepth;
    int print_currmove; // the first thread prints currmove lines (after a second)
    double start;       // the search's start on its clock
    ModernReport report;
};

// Returns the static evaluation for the side to move, within the mate bound.
int modern_evaluate(ModernThread *thread, const Board *board);

// Searches the root moves from roots[root_first] on at `depth` in the window
// (alpha, beta), principal variation search; sorts them by score (best first,
// stable) and returns the best score. Returns 0 when stopped (the moves
// keep the scores of the last finished ones).
int modern_root_search(ModernThread *thread, Board *board, int depth, int alpha, int beta);

// Returns the score of a quiescence search of `board` at `ply` (for tests).
int modern_quiesce(ModernThread *thread, Board *board, int ply, int alpha, int beta);

// Clears the histories, killers and counter-moves (a new game).
void modern_thread_clear(ModernThread *thread);

// Returns the thread record of `search`, made the first time.
ModernThread *modern_thread_of(Search *search);

// Prints one "currmove" line for the root move `move`, the `number`th.
void modern_print_currmove(ModernThread *thread, Board *board, const Move *move, int number);

// Sets up the thread record of `search` for a search of `board` starting at
// `start` on its clock: histories cleared, the root list made; returns the
// root moves (0: none legal).
int modern_start(Search *search, Board *board, double start);

// Runs a whole Modern search of `board` as do_search does a Classic one.
void modern_do_search(Search *search, Board *board);

// Releases the thread record of `search`, if any.
void modern_free(Search *search);

// The Modern deepening of one thread (the first prints and decides; a helper
// fills the table).
void modern_deepen(Search *search, Board *board, int max_depth, double start);
