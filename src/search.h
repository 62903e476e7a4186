#pragma once
// Move ordering, alpha-beta with null move and quiescence, and the driver:
// book first, iterative deepening in aspiration windows, timer, info lines.

#include "table.h"

#include <atomic>

constexpr int INF = 1000000;
constexpr int MATE = 100000;

// The record of the search in progress (null when none): the input reader
// sets its stop flag for "stop" (global record only) and "quit" (any record).
extern std::atomic<Search *> search_running;

// Orders `moves` in place: the table's move first, then by falling
// score_move, ties in generation order (stable insertion sort).
void sort_moves(const Search *search, const Board *board, Move *moves, int count);

// Returns the capture-only search score with stand-pat (INF when the side to
// move can take the king).
int quiesce(Search *search, Board *board, int alpha, int beta);

// Returns the negamax score of a fixed-depth search with table and null move;
// returns 0 at once, storing nothing, when search->stop is set.
int alpha_beta(Search *search, Board *board, int depth, int ply, int alpha, int beta);

// Returns the root score; writes the best move (if any move raised alpha) to
// `move` and stores it in the table. Returns 0 when stopped.
int root_search(Search *search, Board *board, int depth, int ply, int alpha, int beta, Move *move);

// Prints up to `n` moves of the principal variation read from the table.
void print_pv(Search *search, Board *board, int n);

// Runs a whole search of `board` with the caller's uci, use_book and
// duration; the chosen move ends in search->move; the board is unchanged.
void do_search(Search *search, Board *board);

// Searches `board` to exactly `depth` without book, timer or pauses, with
// fresh tables; returns the nodes and writes the move (for "bench").
uint64_t search_fixed_depth(Board *board, int depth, Move *move);
