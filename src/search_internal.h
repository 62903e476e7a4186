// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the files of the search share and no caller outside them sees: the
// driver's record of one search, the stop test every node makes, and the
// functions each file offers the others. The files, by concern:
//   search_order     move ordering: the keys, the picks, the sorted root list
//   search_node      the node searches: quiescence, alpha-beta with null
//                    move, the root, the draw rules they test
//   search_parallel  the other threads: busy moves, the helpers' work and
//                    depths, the deepest answer, the pool's size
//   search_clock     time: the clocks, the timer, the polls, the pauses, the
//                    waits for ponderhit and stop, the deepening's end test
//   search_report    what is printed: info lines, lines read from the table,
//                    the bestmove line
//   search_driver    the book, deepening, windows, several lines, the
//                    levels' choice, and the entry points of search.h
// The driver, the ordering and the threads reach the node search through
// root_search alone, so that another node search can sit beside
// search_node and share them.

#include <atomic>
#include <bit>
#include <chrono>
#include <cstdint>
#include <string>

#include "board.h"
#include "gen.h"
#include "search.h"
#include "search_order.h"
#include "timeman.h"

using SearchClock = std::chrono::steady_clock;

// Looks beyond the search's own nodes once they reach search->poll_at; sets
// the next count to look at. Kept out of line: it runs once in thousands of
// nodes.
[[gnu::noinline]] void search_poll(Search *search);

// Whether the search must end now: the caller's flag, or its own limits
// (timer, node count; the count raises the search's flag as the timer would).
inline int search_stopped(Search *search) {
    if (search->poll_at && search->nodes >= search->poll_at) search_poll(search);
    return search->halt.load(std::memory_order_relaxed) |
           search->stop->load(std::memory_order_relaxed);
}

// What the driver keeps for one search.
struct SearchRun {
    int wall;                           // the search's clock is wall time (more than one thread)
    SearchClock::time_point wall_start; // the start of the search
    // The start of the limits: the search's, or the ponderhit's when the
    // search pondered first; on the wall and on the search's clock.
    SearchClock::time_point limit_wall;
    double limit_clock;
    double limit; // the timer's limit, seconds from limit_wall
    int pending;  // pondering, and no ponderhit seen yet
    Timer timer;
    int timed; // the timer runs
    // The timer could not start: the first thread looks at the wall clock
    // every few thousand nodes and halts the search at `deadline` itself.
    int self_timed;
    SearchClock::time_point deadline;
    // The helpers' part: what they search. Their stop flag is the first
    // thread's `halt`: its timer and a node limit end every thread at once
    // (the first thread may be waiting for a core when there are more
    // threads than cores), and the first thread raises it when it ends. A
    // helper that sees the caller's stop raises it too, so that the others
    // end without waiting for the first thread to get a core.
    std::atomic<int> depth_now; // the depth the first thread searches
    int helpers;
    Search *first;
    Board root;
};

// The draw rules' line (SearchLine), as both node searches keep it.

// Returns 1 when neither side can ever mate: bare kings, or a king and one
// knight or bishop against a bare king.
inline bool search_dead_material(const Board *board) {
    return std::popcount(board->all) <= 3 &&
           !(board->white_pawns | board->black_pawns | board->white_rooks | board->black_rooks |
             board->white_queens | board->black_queens);
}

// Enters the position of `board` at `ply` into the search line, reached by a
// move that was a capture or pawn move (`irreversible`) or not.
inline void search_line_push(Search *search, const Board *board, int ply, bool irreversible) {
    SearchLine &line = search->line;
    const int i = line.root + ply;
    CHECK(ply > 0 && ply < SEARCH_MAX_PLY);
    line.keys[i] = board->hash;
    line.clock[i] = static_cast<int16_t>(irreversible ? 0 : line.clock[i - 1] + 1);
    line.floor[i] = static_cast<int16_t>(irreversible ? i : line.floor[i - 1]);
}

// After a null move: the clock runs on, but no repetition reaches across it
// (the position before it was never followed by this one in a game).
inline void search_line_push_null(Search *search, const Board *board, int ply) {
    SearchLine &line = search->line;
    const int i = line.root + ply;
    CHECK(ply > 0 && ply < SEARCH_MAX_PLY);
    line.keys[i] = board->hash;
    line.clock[i] = static_cast<int16_t>(line.clock[i - 1] + 1);
    line.floor[i] = static_cast<int16_t>(i);
}

// Returns 1 and the score of the position at `ply` when a draw rule decides
// it: a repetition since the last capture or pawn move, in the game or the
// line; the fifty-move rule (a mate on the hundredth half-move still counts
// as mate, `mate` - ply: only a position in check needs its moves counted);
// dead material.
inline int search_line_draw(Search *search, Board *board, int ply, int mate, int *score) {
    const SearchLine &line = search->line;
    const int i = line.root + ply;
    if (line.clock[i] >= 100) {
        *score = is_check(board) && gen_count_legal(board) == 0 ? ply - mate : 0;
        return 1;
    }
    // The same side is to move every second ply, and a position cannot come
    // back in fewer than four.
    for (int j = i - 4; j >= line.floor[i]; j -= 2) {
        if (line.keys[j] == line.keys[i]) {
            *score = 0;
            return 1;
        }
    }
    if (search_dead_material(board)) {
        *score = 0;
        return 1;
    }
    return 0;
}

// Returns 1 when `flag` is given and raised.
inline int search_raised(const std::atomic<int> *flag) {
    return flag && flag->load(std::memory_order_relaxed);
}

// Nodes between two counts a helper publishes: often enough for a node
// limit over all threads to be kept closely (one relaxed store in a thousand
// nodes costs nothing to see).
constexpr uint64_t SEARCH_PUBLISH_NODES = 1024;

#ifdef TARVOLIN_FUZZING
constexpr int SEARCH_DEPTH_CEILING = 2; // fuzz builds only: shallow searches
#else
constexpr int SEARCH_DEPTH_CEILING = 99;
#endif

// The driver (search_driver.cpp).

// Returns the lines each depth searches: MultiPV's, or more for a playing level.
int search_searched_lines(const SearchLimits *limits);
// Iterative deepening from the first depth to `max_depth` as the limits ask,
// one line or several, `start` on the search's clock.
void search_deepen(Search *search, Board *board, int max_depth, double start);

// The other threads (search_parallel.cpp).

// Returns 1 when another thread marked `key` (search_busy_key) as being searched.
int search_busy_is(uint64_t key);
// Marks `key` as being searched by this thread (a full set leaves it unmarked).
void search_busy_enter(uint64_t key);
// Frees this thread's mark of `key`.
void search_busy_leave(uint64_t key);
// The busy-move key of `m` in the position keyed `hash`: the move spread over
// all 64 bits by a multiply with 2^64 / phi (Fibonacci hashing), so that the
// set index (the top bits) depends on it; bit 0 set keeps a key from reading
// as a free word.
inline uint64_t search_busy_key(uint64_t hash, const Move &m) {
    return (hash ^ (search_pack(m) + 1) * 0x9E3779B97F4A7C15ull) | 1;
}
// Returns the counts the helpers of `run` last published.
uint64_t search_helpers_published(const SearchRun *run);
// Returns the nodes of every thread of the first thread's `search`: its own
// and what its helpers last published.
uint64_t search_total_nodes(const Search *search);
// Returns the first depth of a thread's deepening.
int search_first_depth(const Search *search);
// Returns the depth a thread searches next after `depth` (the first thread
// announces it to the helpers).
int search_next_depth(Search *search, int depth);
// Starts `helpers` helper threads on the search of `board` by the first
// thread's `search`.
void search_start_helpers(Search *search, const Board *board, int helpers);
// Waits for the (stopped) helpers and takes a deeper helper's move as the
// answer; returns 1 when it printed that move's line.
int search_take_deepest(Search *search, Board *board, int helpers, double start);
// Waits for the helpers of `search` to end and adds their nodes to its count.
void search_helpers_end(Search *search);
// Returns the searching threads ready (search_threads_prepare), at least 1.
int search_threads_ready();
// Returns the helpers a search under `limits` takes: those its Threads asks
// for that are ready (one "info string" when fewer are, with `limits.uci`).
int search_helpers_ready(const SearchLimits *limits);

// Time (search_clock.cpp).

// Returns the search's clock in seconds (processor time with one thread,
// wall time with more).
double search_run_clock(const SearchRun *run);
// Starts the timer to halt `search` at `deadline` (or the search's own look
// at the clock when no timer thread starts).
void search_start_timer(Search *search, SearchClock::time_point deadline);
// Returns 1 when the deepening ends after `depth` scored `r` at `clock`.
int search_deepening_ends(Search *search, int depth, int r, int max_depth, double clock,
                          double start);
// Holds the answer while the caller's flags forbid it; returns 1 when it held it.
int search_hold_answer(Search *search);
// The one-second pause from `from`, inside the caller's own limit counted from `start`.
void search_pause_second(const Search *search, SearchClock::time_point start,
                         SearchClock::time_point from);

// The report (search_report.cpp).

// Writes up to `n` legal moves of the table's principal variation into
// `out`; returns how many.
int search_collect_pv(Search *search, Board *board, int n, Move *out);
// Appends " <move>" for each of the `n` moves played in turn from `board` (restored).
void search_append_moves(std::string *text, Board *board, const Move *moves, int n);
// Appends up to `n` moves of the table's principal variation, each after a blank.
void search_append_pv(std::string *text, Search *search, Board *board, int n);
// Returns the head of a one-line depth's info line, up to "pv".
std::string search_line_head(const Search *search, int depth, int score, double seconds);
// Writes the table's reply to `move` into `ponder`; returns 0 when it has no legal one.
int search_ponder_reply(Search *search, Board *board, const Move *move, Move *ponder);
// Prints the bestmove line: `move` (null: 0000), and `ponder` when given.
void search_print_bestmove(Board *board, const Move *move, const Move *ponder = nullptr);
