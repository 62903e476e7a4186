#pragma once
// Move ordering, alpha-beta with null move and quiescence, and the driver:
// book first, iterative deepening in aspiration windows, timer, info lines.

#include "table.h"

#include <atomic>

constexpr int INF = 1000000;
constexpr int MATE = 100000;

// Values of Search::stop, weakest first: the search's own limit ran out
// (timer, node count); the caller said "stop", which also cuts the pauses
// short; "quit", which every later search obeys too.
constexpr int SEARCH_TIMEOUT = 1;
constexpr int SEARCH_STOP = 2;
constexpr int SEARCH_QUIT = 3;

// What the engine keeps back from the clock for its own overheads (start of
// the search, stop latency, output) and for the interface's, in ms.
constexpr int CLOCK_RESERVE_MS = 50;
// Moves the rest of the game is assumed to last when no "movestogo" is given.
constexpr int CLOCK_MOVES_LEFT = 30;

// Returns the milliseconds to spend on this move from the mover's clock:
// left = time_ms - CLOCK_RESERVE_MS (at least 0), then
// min(left / moves + inc_ms * 3 / 4, left / 2), at least 1, with moves =
// movestogo when it is 1..50 (50 when larger), else CLOCK_MOVES_LEFT.
// Example: 10 s + 0.1 s a move gives 9950 / 30 + 75 = 406 ms.
int search_clock_budget(int64_t time_ms, int64_t inc_ms, int64_t movestogo);

// Returns the seconds before a limit of `limit` seconds at which an explicitly
// limited search stops: the limit less min(20 ms, a tenth of it), so the
// answer reaches the caller inside the limit.
double search_deadline(double limit);

// Raises the stop flag of `search` to `value` unless it already holds a
// stronger request (any thread may call it).
void search_raise_stop(Search *search, int value);

// Returns 1 when only a stop can end `search`: no time, depth or node limit.
int search_is_unlimited(const Search *search);

// Sets up the process's pair of full-size tables now, when no search has yet
// (allocated and backed by memory), so that the next search starts without
// that cost; returns 1 when the pair is there (0: no memory, and a search
// then tries again). Called on "isready" and before bench, bk and epd runs.
int search_prepare_tables();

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

// An aspiration window around the centre c: (c - lo, c + hi).
struct Window {
    int c;
    int lo;
    int hi;
};

// Widens `window` after a root search returned `r`: on a fail (r equal to a
// bound) the window is rebuilt around r with the failing side's margin five
// times wider, and 1 is returned; 0 when r lies inside (the depth is done);
// -1 when r failed at or past -INF or INF (no legal root move: stop widening).
int window_widen(Window *window, int r);

// Prints up to `n` moves of the principal variation read from the table.
void print_pv(Search *search, Board *board, int n);

// The body of the timer thread: waits `duration` seconds (to the
// microsecond) unless its search retires it first, then sets `stop`; returns 0.
int thread_func(Search *search);

// Runs a whole search of `board` with the caller's uci, use_book, duration,
// depth_limit, node_limit and explicit_limit; the chosen move ends in
// search->move; the board is unchanged.
void do_search(Search *search, Board *board);

// Deepens to `depth` (or an earlier mate) as do_search does, but without
// book, timer, output or pauses, with fresh tables; returns the nodes and
// writes the chosen move (0000 when there is no legal move). For "bench".
uint64_t search_fixed_depth(Board *board, int depth, Move *move);
