// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Move ordering, alpha-beta with null move and quiescence, and the driver:
// book first, iterative deepening in aspiration windows, timer, info lines;
// and the options around them: waits for "stop" or "ponderhit", the ponder
// move, helper threads on a shared table, several best lines a depth, and
// the draw rules. The code lies in files by concern (search_internal.h
// names them); this header is what callers use.

#include <atomic>
#include <cstdint>
#include <vector>

#include "board.h"
#include "gen.h"
#include "table.h"

constexpr int INF = 1000000;
constexpr int MATE = 100000;

// What the caller asks of one search.
struct SearchLimits {
    int32_t uci;         // print the info lines and the bestmove line
    int32_t use_book;    // try the opening book first
    double duration;     // time limit in seconds; 0 or less: none
    int32_t depth_limit; // deepening ends after this depth (0: up to 99)
    uint64_t node_limit; // the search stops once this many nodes are counted (0: none)
    // Non-zero when the caller set the limit ("movetime", a clock, "depth",
    // "nodes"): the pauses before a book move and after a short search never
    // take the answer past `duration`, and without a duration there are none.
    int32_t explicit_limit;
    // The options; every one of them 0 leaves the search node for node as it
    // is without them.
    int32_t infinite; // "go infinite": the bestmove waits for a stop, even after a mate or depth 99
    int32_t pondering;   // "go ponder": searches as infinite until the ponderhit flag, then under
                         // the limits above counted from the ponderhit
    int32_t threads;     // searching threads sharing the table (0 or 1: one)
    int32_t multipv;     // best lines a depth (0 or 1: one, printed without a multipv field)
    int32_t draw_rules;  // repetitions, the fifty-move rule and dead material score 0
    int32_t ponder_move; // the bestmove line names a ponder move where the line has one
    // A playing level: the best `level_lines` lines are searched (as many as
    // `multipv` are printed), and the answer is one of them, at most
    // `level_spread` centipawns below the best, chosen by `level_seed`
    // (level_pick). 0 or 1 line, or no spread: the best line.
    int32_t level_lines;
    int32_t level_spread;
    uint64_t level_seed;
    // Mode Modern: the search, time use and report of a modern engine (0:
    // the engine as above, every field below but no_pause unread).
    int32_t modern;
    // No pause before a book move or after a short search (UCI_AnalyseMode,
    // and a level in Mode Modern).
    int32_t no_pause;
    // Modern: the deepening ends after a depth past this many seconds from
    // the limits' start, stretched while the best move changes (0: none);
    // `duration` is then the hard limit.
    double soft_duration;
    int32_t mate_moves; // Modern, "go mate N": ends once a mate in N or fewer is found
    // Modern, "go searchmoves": the root searches only these legal moves (0: all).
    int32_t searchmoves_count;
    Move searchmoves[MAX_MOVES];
};

// The game around a searched position, for the draw rules: the keys of the
// positions played before it since the last capture or pawn move, oldest
// first, and the half-move clock of the searched position.
struct GameHistory {
    std::vector<uint64_t> keys;
    int32_t halfmove;
};

// What a search hands back.
struct SearchResult {
    Move move;      // the chosen move; src == dst (0000) when there is no legal move
    uint64_t nodes; // moves and null moves made
    int32_t depth;  // the last depth the deepening finished (0: none, as for a book move)
};

// A stop flag that is never raised: the default of a record's `stop`.
extern const std::atomic<int> SEARCH_NEVER_STOPPED;

// The deepest ply a search line reaches (the deepening's 99 plies and the
// null moves among them fit), and the most positions of the game before the
// root the draw rules look at (after 100 half-moves without a capture or
// pawn move every position is a draw anyway).
constexpr int SEARCH_MAX_PLY = 128;
constexpr int SEARCH_GAME_KEYS = 128;

// The positions of the game and of the line searched, for the draw rules:
// index `root` holds the searched root, the ones below it the game before
// it, root + ply the position at that ply. Each entry has its half-move
// clock and the lowest index a repetition of it may be found at (the
// position after the last capture, pawn move or null move).
struct SearchLine {
    int32_t root;
    uint64_t keys[SEARCH_GAME_KEYS + SEARCH_MAX_PLY];
    int16_t clock[SEARCH_GAME_KEYS + SEARCH_MAX_PLY];
    int16_t floor[SEARCH_GAME_KEYS + SEARCH_MAX_PLY];
};

struct SearchRun;
struct ModernThread;

// The record every searching function is handed, for one search.
struct Search {
    SearchLimits limits;
    // The caller's flag, read and never written: non-zero ends the search at
    // once and cuts its pauses short.
    const std::atomic<int> *stop = &SEARCH_NEVER_STOPPED;
    // Raised by the search's own limits (its timer, its node count): ends the
    // search, but not the pauses, which run to the caller's limit. A line of
    // its own: the helpers read it every node, and the counts beside it change
    // every node (sharing their line would cost every helper a miss a node).
    alignas(64) std::atomic<int> halt;
    alignas(64) Move move;
    uint64_t nodes; // 64-bit: a long analysis passes 2^31 moves
    // Once `nodes` reaches this count (0: never) the search looks beyond
    // itself: its node limit, a pending ponderhit, the count a helper thread
    // publishes. One comparison a node, as a node limit alone would cost.
    uint64_t poll_at;
    int32_t depth;           // the last depth finished
    Move depth_move;         // the move of that depth (`move` may hold a later one's)
    int32_t depth_score = 0; // the score of that depth
    Table table;
    PawnTable pawn_table;
    // Raised by the caller when a pondering search becomes a timed one
    // (null: never).
    const std::atomic<int> *ponderhit = nullptr;
    // What the driver keeps for the search (its clocks and timer, a pending
    // ponderhit, the helper threads); null for the bare searches of the
    // tests and search_fixed_depth.
    SearchRun *run = nullptr;
    int32_t helper = -1; // -1: the first thread, which prints and decides
    // The thread's node count as last published for the other threads (by
    // a helper, and by the first thread under a node limit).
    std::atomic<uint64_t> published{0};
    // The root moves the root search skips: the lines a multi-line depth
    // has searched already.
    Move excluded[MAX_MOVES];
    int32_t excluded_count = 0;
    // A playing level's choice among the lines of the last depth finished
    // (has_level_move 0: none yet).
    Move level_move;
    int32_t has_level_move = 0;
    SearchLine line;
    ModernThread *modern = nullptr; // the Modern search's record of this thread (made on use)
};

// Returns 1 when only a stop can end a search under `limits`: no time, depth
// or node limit.
int search_is_unlimited(const SearchLimits *limits);

// Runs a whole search of `board` under `limits` (book, timer, info lines,
// pauses, bestmove as the limits ask), reading `stop` (never writing it);
// writes the chosen move, the node count (every thread's) and the last depth
// finished into `result`. The board comes back unchanged. Example: limits {uci 1, use_book 0,
// duration 0, depth 4} prints "info depth 1 ..." to "info depth 4 ...", then "bestmove ...".
void search_run(const SearchLimits *limits, Board *board, const std::atomic<int> *stop,
                SearchResult *result);

// As search_run for a game's position: `game` (null: none) gives the draw
// rules the positions before it, and `ponderhit` (null: never raised), read
// only, turns a pondering search into its timed one (the limits counted from
// the moment it is seen). Infinite and pondering searches hold the bestmove
// for their flag; a book move is named in an "info string book move" line
// first. With `threads` above 1 it searches with the threads made ready
// before (search_threads_prepare, where Threads is set: the pool is sized
// there only), and one "info string" line says when fewer are ready than
// asked; one threaded search runs at a time.
void search_run_game(const SearchLimits *limits, Board *board, const GameHistory *game,
                     const std::atomic<int> *stop, const std::atomic<int> *ponderhit,
                     SearchResult *result);

// Sets up the draw rules' line of `search` for the root `board`: the game's
// positions before it (`game`, null: none; the latest SEARCH_GAME_KEYS
// count), then the root with the game's half-move clock.
void search_line_start(Search *search, const Board *board, const GameHistory *game);

// The most searching threads one search can have on this platform.
int search_max_threads();

// Makes `threads` searching threads ready for the searches to come (helper
// threads started or ended, each with its own 8 MiB pawn cache, backed at
// once); returns how many are ready, at least 1, fewer when a thread could
// not be started. Call it between searches (on "setoption"), not during one.
int search_threads_prepare(int threads);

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
// Prints " <move>" for each of the `n` moves (at most SEARCH_MAX_PLY) played
// in turn from `board`, castles in the UCI_Chess960 form; the board is restored.
void print_moves(Board *board, const Move *moves, int n);

// Runs a whole search of `board` with the limits, flag and tables of
// `search` as search_run does; the chosen move ends in search->move and the
// count in search->nodes.
void do_search(Search *search, Board *board);

// Deepens to `depth` (or an earlier mate) as do_search does, but without
// book, timer, output or pauses, with fresh tables; returns the nodes and
// writes the chosen move (0000 when there is no legal move). For "bench";
// `modern` 1: the Modern search, to `depth`, with the Modern table as it is.
uint64_t search_fixed_depth(Board *board, int depth, Move *move, int modern = 0);
