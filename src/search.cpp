// SPDX-License-Identifier: GPL-3.0-or-later
#include "search.h"

#include <algorithm>
#include <bit>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "book.h"
#include "eval.h"
#include "level.h"
#include "move.h"
#include "move_text.h"
#include "out.h"
#include "platform.h"
#include "table_cache.h"
#include "threads.h"
#include "timeman.h"
#include "util.h"

namespace {
using Clock = std::chrono::steady_clock;

// The one-second pause that starts at `from`. Under the caller's own limit it
// ends by the search's deadline, and without a time limit there is none.
void pause_second(const Search *search, Clock::time_point start, Clock::time_point from) {
    Clock::time_point end = from + std::chrono::seconds(1);
    if (search->limits.explicit_limit) {
        if (search->limits.duration <= 0) return;
        end = std::min(end, start + time_seconds(time_deadline(search->limits.duration)));
    }
    time_pause_until(search->stop, end);
}

// Looks beyond the search's own nodes once they reach search->poll_at; sets
// the next count to look at. Kept out of line: it runs once in thousands of
// nodes.
[[gnu::noinline]] void poll(Search *search);

// Whether the search must end now: the caller's flag, or its own limits
// (timer, node count; the count raises the search's flag as the timer would).
inline int stopped(Search *search) {
    if (search->poll_at && search->nodes >= search->poll_at) poll(search);
    return search->halt.load(std::memory_order_relaxed) |
           search->stop->load(std::memory_order_relaxed);
}

// Returns 1 when neither side can ever mate: bare kings, or a king and one
// knight or bishop against a bare king.
inline bool dead_material(const Board *board) {
    return std::popcount(board->all) <= 3 &&
           !(board->white_pawns | board->black_pawns | board->white_rooks | board->black_rooks |
             board->white_queens | board->black_queens);
}

// Enters the position of `board` at `ply` into the search line, reached by a
// move that was a capture or pawn move (`irreversible`) or not.
inline void line_push(Search *search, const Board *board, int ply, bool irreversible) {
    SearchLine &line = search->line;
    const int i = line.root + ply;
    CHECK(ply > 0 && ply < SEARCH_MAX_PLY);
    line.keys[i] = board->hash;
    line.clock[i] = static_cast<int16_t>(irreversible ? 0 : line.clock[i - 1] + 1);
    line.floor[i] = static_cast<int16_t>(irreversible ? i : line.floor[i - 1]);
}

// After a null move: the clock runs on, but no repetition reaches across it
// (the position before it was never followed by this one in a game).
inline void line_push_null(Search *search, const Board *board, int ply) {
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
// as mate: only a position in check needs its moves counted); dead material.
inline int line_draw(Search *search, Board *board, int ply, int *score) {
    const SearchLine &line = search->line;
    const int i = line.root + ply;
    if (line.clock[i] >= 100) {
        *score = is_check(board) && gen_count_legal(board) == 0 ? ply - MATE : 0;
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
    if (dead_material(board)) {
        *score = 0;
        return 1;
    }
    return 0;
}

// Starts loading what a node of alpha_beta at `depth` will read, so that the
// random reads into the large tables overlap the work before them: the tag of
// its slot, the slot from SLOT_FROM on, the pawn slot where quiescence reads it.
// Forced inline: as functions of their own, whose prefetches write nothing,
// the optimiser takes them for free of effects and drops the calls.
// Without prefetches (WebAssembly) they compute nothing.
constexpr int SLOT_FROM = 0;
[[gnu::always_inline]] inline void prefetch_keys(const Search *search, uint64_t hash, uint64_t pawn,
                                                 int depth) {
    if constexpr (!PLATFORM_PREFETCHES) return;
    __builtin_prefetch(table_tag_address(&search->table, hash));
    if (depth >= SLOT_FROM) __builtin_prefetch(table_slot_address(&search->table, hash));
    if (depth <= 0) __builtin_prefetch(pawn_table_slot_address(&search->pawn_table, pawn));
}

// As prefetch_keys for the position of `board`.
[[gnu::always_inline]] inline void prefetch_slots(const Search *search, const Board *board,
                                                  int depth) {
    prefetch_keys(search, board->hash, board->pawn_hash, depth);
}

// As prefetch_keys for the position after a null move from `board`.
[[gnu::always_inline]] inline void prefetch_null_child(const Search *search, const Board *board,
                                                       int depth) {
    if constexpr (!PLATFORM_PREFETCHES) return;
    // A null move changes the side and clears the en-passant square.
    uint64_t state = HASH_COLOR ^ board_ep_key(board);
    prefetch_keys(search, board->hash ^ state, board->pawn_hash ^ state, depth);
}

// As prefetch_keys for the position after `move`, with its keys as
// move_child_keys guesses them (a wrong guess only makes the prefetch miss).
// Called for the later moves of a list while earlier ones are searched, so
// several slow reads are under way at once.
[[gnu::always_inline]] inline void prefetch_child(const Search *search, const Board *board,
                                                  const Move &move, int depth) {
    if constexpr (!PLATFORM_PREFETCHES) return;
    uint64_t hash, pawn_hash;
    move_child_keys(board, &move, &hash, &pawn_hash);
    prefetch_keys(search, hash, pawn_hash, depth);
}

// Starts loading the tag a quiescence child after `move` reads for its move
// probe. Its pawn slot is left alone: most children stop at the stand-pat
// test before they read it, and loading it for every capture costs more
// than it spares.
[[gnu::always_inline]] inline void prefetch_quiesce_child(const Search *search, const Board *board,
                                                          const Move &move) {
    if constexpr (!PLATFORM_PREFETCHES) return;
    uint64_t hash, pawn_hash;
    move_child_keys(board, &move, &hash, &pawn_hash);
    __builtin_prefetch(table_tag_address(&search->table, hash));
}

// Packs a move into 24 bits and back, for the ordering keys below.
inline uint32_t pack(const Move &m) {
    return static_cast<uint32_t>(m.src) | static_cast<uint32_t>(m.dst) << 8 |
           static_cast<uint32_t>(m.promotion) << 16;
}
inline Move unpack(uint64_t key) {
    return Move{static_cast<uint8_t>(key), static_cast<uint8_t>(key >> 8),
                static_cast<uint8_t>(key >> 16)};
}

// Writes the ordering key of each move: the score (with the bonus of the
// table's move `t`) on top, then the inverted list index, then the move
// itself. Keys are distinct, and their descending order is exactly the
// stable descending order by score that sort_moves gives.
void order_keys(const TableMove &t, const Board *board, const Move *moves, int count,
                int64_t *keys) {
    for (int i = 0; i < count; i++) {
        int s = score_move(board, &moves[i]);
        if (t.found && moves[i].src == t.move.src && moves[i].dst == t.move.dst) s += 1000000;
        keys[i] = static_cast<int64_t>(s) * (int64_t{1} << 32) +
                  static_cast<int64_t>(static_cast<uint32_t>(255 - i) << 24 | pack(moves[i]));
    }
}

// The table's move for the position of `board`, as order_keys takes it.
TableMove table_move(const Search *search, const Board *board) {
    TableMove t{0, Move{0, 0, 0}};
    t.found = table_get_move(&search->table, board->hash, &t.move);
    return t;
}

// A key no move has: marks a key already taken.
constexpr int64_t TAKEN = INT64_MIN;

// Returns the move of the largest key among keys[0..count) and marks that
// key taken: the nodes take their moves in sorted order one at a time, and
// a cut-off spares ordering the rest. Keys stay where order_keys put them,
// so a key's own index bits tell its place, and the search for the largest
// is a branch-free maximum over the whole list.
inline int64_t pick_key(int64_t *keys, int count) {
    int64_t best = keys[0];
    for (int j = 1; j < count; j++) best = std::max(best, keys[j]);
    keys[255 - (best >> 24 & 255)] = TAKEN;
    return best;
}

inline Move pick(int64_t *keys, int count) {
    return unpack(static_cast<uint64_t>(pick_key(keys, count)));
}

// The ordering score in a key of order_keys (with the table move's bonus).
inline int key_score(int64_t key) {
    return static_cast<int>(key >> 32);
}

// Writes the first legal move of the sorted root list into `move`; returns 0
// (and leaves `move`) when the side to move has no legal move.
int first_legal_root_move(Search *search, Board *board, Move *move) {
    Move moves[MAX_MOVES];
    int n = gen_moves(board, moves);
    sort_moves(search, board, moves, n);
    Undo undo;
    for (int i = 0; i < n; i++) {
        do_move(board, &moves[i], &undo);
        int illegal = is_illegal(board);
        undo_move(board, &moves[i], &undo);
        if (!illegal) {
            *move = moves[i];
            return 1;
        }
    }
    return 0;
}

// Returns 1 when the quiescence child after the capture `move` would stand
// pat and hand `alpha` back: its balance (`rest` plus the move's ordering
// score) and a bound of the pawn term of `own` and `theirs` (the pawns before
// the move) cannot lift it above `alpha`. Such a child changes nothing, legal
// or not, so the move is not made (en-passant captures and promotions are).
inline bool child_stands_pat(const Board *board, const Move &move, int rest, bb_t own, bb_t theirs,
                             int alpha) {
    const bb_t dst_bit = 1ULL << move.dst;
    if ((board->ep & dst_bit) || move.promotion) return false;
    const int piece = board->squares[move.src], capture = board->squares[move.dst];
    const int after = rest + score_move(board, &move);
    if ((piece & 0x0F) == PAWN) own ^= (1ULL << move.src) | dst_bit;
    if ((capture & 0x0F) == PAWN) theirs ^= dst_bit;
    if (after + evaluate_pawns_bound(theirs) <= alpha) return true;
    if (after - evaluate_pawns_bound(own) > alpha) return false;
    return after + evaluate_pawns_of(own, theirs) <= alpha;
}

template <bool DRAWS> int quiesce_t(Search *search, Board *board, int alpha, int beta);

// quiesce() for a position known to be legal. `known`, when given, is what
// the table holds for this position's move, read by the caller (nothing has
// been stored since). With DRAWS a capture that leaves dead material scores
// 0, so the shortcuts that skip children by their stand-pat score are off
// once four pieces or fewer are left.
template <bool DRAWS>
int quiesce_legal(Search *search, Board *board, int alpha, int beta, const TableMove *known) {
    // The pawn term lies within [-bound(own pawns), bound(opponent's)]: when
    // the rest of the evaluation decides the stand-pat test with either
    // extreme, the term is neither needed nor looked up.
    int rest = evaluate(board);
    bb_t own = board->color ? board->black_pawns : board->white_pawns;
    bb_t theirs = board->color ? board->white_pawns : board->black_pawns;
    if (rest - evaluate_pawns_bound(own) >= beta) return beta;
    int high = rest + evaluate_pawns_bound(theirs);
    if (high > alpha || high >= beta) {
        int pawn;
        if (!pawn_table_get(&search->pawn_table, board->pawn_hash, &pawn)) {
            pawn = evaluate_pawns(board);
            pawn_table_set(&search->pawn_table, board->pawn_hash, pawn);
        }
        int stand = rest + pawn;
        if (stand >= beta) return beta;
        if (stand > alpha) alpha = stand;
    }

    Move moves[MAX_MOVES];
    int n = gen_attacks(board, moves);
    // Quiescence nodes store nothing: their slots matter only when the tag
    // matches, so the children's tags are what to load.
    for (int i = 0; i < n; i++) prefetch_quiesce_child(search, board, moves[i]);
    int64_t keys[MAX_MOVES];
    TableMove t{0, Move{0, 0, 0}};
    if (n > 1) {
        t = known ? *known : table_move(search, board);
        order_keys(t, board, moves, n, keys);
    }
    // No capture lands on the en-passant square unless a piece stands there
    // (made-up positions only): then child_stands_pat gives no early answer.
    const bool ep_taken = (board->ep & board->all) != 0;
    const bool skips = !DRAWS || std::popcount(board->all) > 4;
    Undo undo;
    for (int i = 0; i < n; i++) {
        const int64_t key = n > 1 ? pick_key(keys, n) : 0;
        Move move = n > 1 ? unpack(static_cast<uint64_t>(key)) : moves[0];
        search->nodes++;
        // An empty window (alpha == beta, which callers may pass) ends the
        // loop at the first legal child: nothing is skipped there.
        if (skips && alpha < beta && child_stands_pat(board, move, rest, own, theirs, alpha)) {
#ifdef TARVOLIN_CHECKS
            // The skipped child, searched after all: it must count no node
            // and must not lift alpha.
            const uint64_t before = search->nodes;
            do_move(board, &move, &undo);
            const int skipped = -quiesce_t<DRAWS>(search, board, -beta, -alpha);
            undo_move(board, &move, &undo);
            CHECK(skipped <= alpha && search->nodes == before);
#endif
            // The captures still to come score no more than this one (the
            // table's move, with its bonus, comes first). When even the
            // largest pawn term the opponent's pawns allow (`high`, which
            // only falls as a capture takes a pawn) leaves this one at or
            // below alpha, each of them stands pat as well: they are counted
            // and the node returns alpha, as the loop would.
            const bool table_move_here =
                t.found && move.src == t.move.src && move.dst == t.move.dst;
            if (n > 1 && !ep_taken && !table_move_here && high + key_score(key) <= alpha) {
#ifdef TARVOLIN_CHECKS
                for (int j = i + 1; j < n; j++)
                    CHECK(child_stands_pat(board, pick(keys, n), rest, own, theirs, alpha));
#endif
                search->nodes += static_cast<uint64_t>(n - 1 - i);
                return alpha;
            }
            continue;
        }
        do_move(board, &move, &undo);
        int score = -quiesce_t<DRAWS>(search, board, -beta, -alpha);
        undo_move(board, &move, &undo);
        if (score >= beta) return beta;
        if (score > alpha) alpha = score;
    }
    return alpha;
}

template <bool DRAWS> int quiesce_t(Search *search, Board *board, int alpha, int beta) {
    if (is_illegal(board)) return INF;
    // Only captures lead here, and only dead material can make a capture's
    // position a draw (no position after a capture has been seen before).
    if constexpr (DRAWS) {
        if (dead_material(board)) return 0;
    }
    return quiesce_legal<DRAWS>(search, board, alpha, beta, nullptr);
}

// SHARED: the table is shared with other threads. The stores of the nodes
// at depth 1 and below, by far the most frequent, are then left out: each
// takes the line of its slot and tag from the other threads' caches, which
// costs them more than the stored results spare (at four threads: the same
// time to a depth, a tenth more nodes a second).
constexpr int SHARED_STORE_FROM = 2;

// Moves some thread is searching now, each as its position's key mixed
// with the move: another thread that reaches the same move of the same
// position puts it off until its other moves are searched, so that threads
// sharing a table spread over a node's moves instead of all searching the
// same one. Sets of four words; a word is 0 when free.
constexpr int BUSY_SETS = 1 << 13;
constexpr int BUSY_WAYS = 4;
// Nodes below this depth put nothing off (their subtrees are too small to be
// worth the marks).
constexpr int DEFER_FROM = 3;
std::atomic<uint64_t> busy_moves[BUSY_SETS * BUSY_WAYS];

// The move spread over all 64 bits by a multiply with 2^64 / phi (Fibonacci
// hashing), so that the set index (the top bits) depends on it; bit 0 set
// keeps a key from reading as a free word.
inline uint64_t busy_key(uint64_t hash, const Move &m) {
    return (hash ^ (pack(m) + 1) * 0x9E3779B97F4A7C15ull) | 1;
}

inline std::atomic<uint64_t> *busy_set(uint64_t key) {
    return &busy_moves[(key >> 40 & (BUSY_SETS - 1)) * BUSY_WAYS];
}

inline int busy_is(uint64_t key) {
    std::atomic<uint64_t> *set = busy_set(key);
    for (int w = 0; w < BUSY_WAYS; w++)
        if (set[w].load(std::memory_order_relaxed) == key) return 1;
    return 0;
}

// Marks `key` in a free word of its set; a full set leaves it unmarked (the
// move is then only searched by more than one thread).
inline void busy_enter(uint64_t key) {
    std::atomic<uint64_t> *set = busy_set(key);
    for (int w = 0; w < BUSY_WAYS; w++) {
        uint64_t free = 0;
        if (set[w].compare_exchange_strong(free, key, std::memory_order_relaxed)) return;
    }
}

// Frees one word holding `key` (two threads on a node's first move both
// mark it, each in a word of its own).
inline void busy_leave(uint64_t key) {
    std::atomic<uint64_t> *set = busy_set(key);
    for (int w = 0; w < BUSY_WAYS; w++) {
        uint64_t mine = key;
        if (set[w].compare_exchange_strong(mine, 0, std::memory_order_relaxed)) return;
    }
}

template <bool DRAWS, bool SHARED>
int alpha_beta_t(Search *search, Board *board, int depth, int ply, int alpha, int beta) {
    if (is_illegal(board)) return INF;
    if constexpr (DRAWS) {
        int drawn;
        if (line_draw(search, board, ply, &drawn)) return drawn;
    }
    // The null move's child comes first; its reads go alongside this probe.
    // It stores into its slot only from depth 0, that is from depth 3 here.
    if (depth > 0) prefetch_null_child(search, board, depth - 3);
    int score;
    TableMove known;
    if (table_probe(&search->table, board->hash, depth, alpha, beta, &score, &known)) return score;
    if (depth <= 0) {
        // Nothing is stored between the probe and the store below: the
        // quiescence search takes the probe's move, and the slot the store
        // writes (deciding from the tag alone unless the slot is deep) is
        // loaded while it runs.
        if (PLATFORM_PREFETCHES && depth == 0)
            __builtin_prefetch(table_slot_address(&search->table, board->hash));
        score = quiesce_legal<DRAWS>(search, board, alpha, beta, &known);
        if constexpr (!SHARED) table_set(&search->table, board->hash, depth, score, TABLE_EXACT);
        return score;
    }

    // Null move at every node; in check the child is illegal and scores
    // -INF, so it never cuts off there.
    Undo undo;
    search->nodes++;
    do_null_move(board, &undo);
    if constexpr (DRAWS) line_push_null(search, board, ply + 1);
    score = -alpha_beta_t<DRAWS, SHARED>(search, board, depth - 3, ply + 1, -beta, -beta + 1);
    undo_null_move(board, &undo);
    const bool store = !SHARED || depth >= SHARED_STORE_FROM;
    if (score >= beta) {
        if (store) table_set(&search->table, board->hash, depth, beta, TABLE_BETA);
        return beta;
    }

    Move moves[MAX_MOVES];
    int n = gen_moves(board, moves);
    int64_t keys[MAX_MOVES];
    if (n > 1) {
        // Below depth 3 the null-move search stored nothing (its nodes lie
        // below depth 0), so the probe's move still stands.
        if (depth >= 3) known = table_move(search, board);
        order_keys(known, board, moves, n, keys);
    }
    int legal = 0;
    uint8_t flag = TABLE_ALPHA;
    Move next = n > 1 ? pick(keys, n) : moves[0];
    if (n > 0) prefetch_child(search, board, next, depth - 1);
    // With other threads, the moves put off follow the node's others, in the
    // same loop (deferred_count stays 0 for one thread).
    [[maybe_unused]] Move deferred[SHARED ? MAX_MOVES : 1];
    int deferred_count = 0;
    for (int i = 0; i < n + deferred_count; i++) {
        Move move;
        if (SHARED && i >= n) {
            move = deferred[i - n];
        } else {
            move = next;
            if (i + 1 < n) {
                // The next move in order is known already: start its reads now.
                next = pick(keys, n);
                prefetch_child(search, board, next, depth - 1);
            }
        }
        [[maybe_unused]] uint64_t busy = 0;
        if constexpr (SHARED) {
            if (i < n && depth >= DEFER_FROM) {
                busy = busy_key(board->hash, move);
                if (i > 0 && busy_is(busy)) {
                    deferred[deferred_count++] = move;
                    continue;
                }
                busy_enter(busy);
            }
        }
        search->nodes++;
        do_move(board, &move, &undo);
        if constexpr (DRAWS)
            line_push(search, board, ply + 1, (undo.piece & 0x0F) == PAWN || undo.capture != EMPTY);
        prefetch_slots(search, board, depth - 1);
        score = -alpha_beta_t<DRAWS, SHARED>(search, board, depth - 1, ply + 1, -beta, -alpha);
        undo_move(board, &move, &undo);
        if constexpr (SHARED) {
            if (busy) busy_leave(busy);
        }
        if (stopped(search)) return 0;
        if (score > -INF) legal = 1;
        if (score >= beta) {
            if (store) {
                table_set(&search->table, board->hash, depth, beta, TABLE_BETA);
                table_set_move(&search->table, board->hash, depth, &move);
            }
            return beta;
        }
        if (score > alpha) {
            if (store) table_set_move(&search->table, board->hash, depth, &move);
            alpha = score;
            flag = TABLE_EXACT;
        }
    }
    if (!legal) return is_check(board) ? ply - MATE : 0;
    if (store) table_set(&search->table, board->hash, depth, alpha, flag);
    return alpha;
}

// Drops the moves of search->excluded from the sorted list, keeping the
// order of the rest; returns the new count.
int drop_excluded(const Search *search, Move *moves, int n) {
    int kept = 0;
    for (int i = 0; i < n; i++) {
        bool out = false;
        for (int j = 0; j < search->excluded_count && !out; j++) {
            const Move &x = search->excluded[j];
            out =
                x.src == moves[i].src && x.dst == moves[i].dst && x.promotion == moves[i].promotion;
        }
        if (!out) moves[kept++] = moves[i];
    }
    return kept;
}

template <bool DRAWS, bool SHARED>
int root_search_t(Search *search, Board *board, int depth, int ply, int alpha, int beta,
                  Move *move) {
    Move moves[MAX_MOVES];
    int n = gen_moves(board, moves);
    sort_moves(search, board, moves, n);
    if (search->excluded_count) n = drop_excluded(search, moves, n);
    if (n == 0) return alpha;
    int best = -1;
    Undo undo;
    for (int i = 0; i < n; i++) {
        search->nodes++;
        do_move(board, &moves[i], &undo);
        if constexpr (DRAWS)
            line_push(search, board, ply + 1, (undo.piece & 0x0F) == PAWN || undo.capture != EMPTY);
        prefetch_slots(search, board, depth - 1);
        int score = -alpha_beta_t<DRAWS, SHARED>(search, board, depth - 1, ply + 1, -beta, -alpha);
        undo_move(board, &moves[i], &undo);
        if (stopped(search)) return 0;
        if (score > alpha) {
            best = i;
            alpha = score;
        }
    }
    if (best >= 0) {
        *move = moves[best];
        table_set_move(&search->table, board->hash, depth, &moves[best]);
    }
    return alpha;
}

// Writes up to `n` moves of the principal variation from the table into
// `out` (room for n); returns how many. Only a legal move of each position
// continues the line: a slot whose score was written for a new key keeps
// the move of the position it held before (or none, "a1a1"), and another
// thread may be writing the slot as it is read.
int collect_pv(Search *search, Board *board, int n, Move *out) {
    if (n <= 0) return 0;
    TableSlot e = table_slot(&search->table, board->hash);
    if (e.key != board->hash) return 0;
    Move move = e.move;
    if (!move_is_legal(board, &move)) return 0;
    out[0] = move;
    Undo undo;
    do_move(board, &move, &undo);
    int length = 1 + collect_pv(search, board, n - 1, out + 1);
    undo_move(board, &move, &undo);
    return length;
}

// Appends " <move>" for each of the first `n` moves played from `board`
// (restored on return): a castle's text depends on the position it is
// played in.
void append_moves(std::string *text, Board *board, const Move *moves, int n) {
    Undo undo[SEARCH_MAX_PLY];
    n = std::min(n, SEARCH_MAX_PLY);
    for (int i = 0; i < n; i++) {
        char move[8];
        move_to_uci(board, &moves[i], move);
        *text += ' ';
        *text += move;
        do_move(board, &moves[i], &undo[i]);
    }
    for (int i = n - 1; i >= 0; i--) undo_move(board, &moves[i], &undo[i]);
}

// Appends up to `n` moves of the principal variation, each after a blank.
void append_pv(std::string *text, Search *search, Board *board, int n) {
    Move line[SEARCH_MAX_PLY];
    const int length = collect_pv(search, board, std::min(n, SEARCH_MAX_PLY), line);
    append_moves(text, board, line, length);
}

} // namespace

// What the driver keeps for one search.
struct SearchRun {
    int wall;                     // the search's clock is wall time (more than one thread)
    Clock::time_point wall_start; // the start of the search
    // The start of the limits: the search's, or the ponderhit's when the
    // search pondered first; on the wall and on the search's clock.
    Clock::time_point limit_wall;
    double limit_clock;
    double limit; // the timer's limit, seconds from limit_wall
    int pending;  // pondering, and no ponderhit seen yet
    Timer timer;
    int timed; // the timer runs
    // The timer could not start: the first thread looks at the wall clock
    // every CLOCK_POLL_NODES nodes and halts the search at `deadline` itself.
    int self_timed;
    Clock::time_point deadline;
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

namespace {

// Returns 1 when `flag` is given and raised.
inline int raised(const std::atomic<int> *flag) {
    return flag && flag->load(std::memory_order_relaxed);
}

double wall_seconds() {
    return std::chrono::duration<double>(Clock::now().time_since_epoch()).count();
}

// The search's clock in seconds: the thread's processor time for a search of
// one thread, wall time for more (their processor times add up, and a
// thread's own can fall behind the wall when they outnumber the cores).
double run_clock(const SearchRun *run) {
    return run && run->wall ? wall_seconds() : now();
}

// The helpers' records, each with its own pawn cache, kept for the process
// beside the pool's threads.
std::vector<Search *> &helper_records() {
    static std::vector<Search *> *records = new std::vector<Search *>;
    return *records;
}

// The counts the helpers of `run` last published.
uint64_t helpers_published(const SearchRun *run) {
    uint64_t total = 0;
    for (int i = 0; i < run->helpers; i++)
        total +=
            helper_records()[static_cast<size_t>(i)]->published.load(std::memory_order_relaxed);
    return total;
}

// The nodes the threads of the first thread's search `search` have counted:
// its own, and what its helpers last published.
uint64_t total_nodes(const Search *search) {
    return search->nodes + (search->run ? helpers_published(search->run) : 0);
}

// Nodes between two looks of a pondering search for its ponderhit, a
// millisecond or so; and between two counts a helper publishes, often
// enough for a node limit over all threads to be kept closely (one relaxed
// store in a thousand nodes costs nothing to see).
constexpr uint64_t POLL_NODES = 8192;
constexpr uint64_t PUBLISH_NODES = 1024;
// Nodes between two looks at the clock of a search whose timer could not
// start: well under a millisecond at the engine's speed, so the limit holds
// within a few milliseconds (bench-timer-fallback measures it).
constexpr uint64_t CLOCK_POLL_NODES = 2048;

// Starts the timer of `run` to halt `search` at `deadline`; without a timer
// thread the search watches the clock itself from its next poll.
void start_timer(Search *search, Clock::time_point deadline) {
    SearchRun *run = search->run;
    run->timed = time_timer_start(&run->timer, deadline, &search->halt);
    run->self_timed = !run->timed;
    run->deadline = deadline;
}

// Starts the limits at this moment: the timer, and the clock the deepening's
// time test reads.
void start_limits(Search *search, Clock::time_point wall) {
    SearchRun *run = search->run;
    run->pending = 0;
    run->limit_wall = wall;
    run->limit_clock = run_clock(run);
    if (search->limits.duration > 0) start_timer(search, wall + time_seconds(run->limit));
    // A pondering search may be past its depth already: it ends now.
    if (search->limits.depth_limit > 0 && search->depth >= search->limits.depth_limit)
        search->halt.store(1, std::memory_order_relaxed);
}

// The next count at which `search` (the first thread) looks beyond itself
// for a node limit `next` (0: none): sooner when it watches the clock.
uint64_t next_poll(const Search *search, uint64_t next) {
    if (!search->run->self_timed) return next;
    const uint64_t clock = search->nodes + CLOCK_POLL_NODES;
    return next ? std::min(next, clock) : clock;
}

void poll(Search *search) {
    SearchRun *run = search->run;
    if (search->helper >= 0) {
        // Each thread tests the node limit over all counts as it publishes
        // its own, and looks for the caller's stop: the first thread alone
        // would overrun the limit by what the others count while it is held
        // up, and with more threads than cores it may wait long for a core.
        search->published.store(search->nodes, std::memory_order_relaxed);
        search->poll_at = search->nodes + PUBLISH_NODES;
        Search *first = run->first;
        const uint64_t limit = first->limits.node_limit;
        if (raised(first->stop) ||
            (limit &&
             first->published.load(std::memory_order_relaxed) + helpers_published(run) >= limit)) {
            first->halt.store(1, std::memory_order_relaxed);
        }
        return;
    }
    if (!run) {
        search->poll_at = 0;
        return;
    }
    if (run->pending) {
        if (!raised(search->ponderhit)) {
            search->poll_at = search->nodes + POLL_NODES;
            return;
        }
        start_limits(search, Clock::now());
    }
    if (run->self_timed && Clock::now() >= run->deadline) {
        search->halt.store(1, std::memory_order_relaxed);
        search->poll_at = 0;
        return;
    }
    const uint64_t limit = search->limits.node_limit;
    if (!limit) {
        search->poll_at = next_poll(search, 0);
        return;
    }
    const uint64_t total = total_nodes(search);
    if (run->helpers) search->published.store(search->nodes, std::memory_order_relaxed);
    if (total >= limit) {
        search->halt.store(1, std::memory_order_relaxed);
        search->poll_at = 0;
        return;
    }
    // Alone, the search looks again exactly at its limit; with helpers the
    // total grows about that many times faster than its own count, and it
    // looks often enough to stop near the limit.
    const uint64_t left = limit - total;
    search->poll_at = next_poll(
        search,
        search->nodes + (run->helpers ? std::min(left / static_cast<uint64_t>(run->helpers + 1) + 1,
                                                 PUBLISH_NODES)
                                      : left));
}

// Returns 1 while a pondering search has seen no ponderhit; a raised flag
// starts its limits here, as the poll does between the depths' ends.
int ponder_pending(Search *search) {
    SearchRun *run = search->run;
    if (!run || search->helper >= 0 || !run->pending) return 0;
    if (!raised(search->ponderhit)) return 1;
    start_limits(search, Clock::now());
    return 0;
}

#ifdef TARVOLIN_FUZZING
constexpr int DEPTH_CEILING = 2; // fuzz builds only: shallow searches
#else
constexpr int DEPTH_CEILING = 99;
#endif

// Returns 1 when the deepening ends after finishing `depth` with score `r`,
// the search's clock reading `clock` then: the time limit is past (counted
// from the ponderhit after pondering), a mate lies within the depth, or the
// last depth is done (a pondering search without its ponderhit goes on to
// the deepest).
int deepening_ends(Search *search, int depth, int r, int max_depth, double clock, double start) {
    const int pending = ponder_pending(search);
    // Only the first thread has a time limit, and only it reads the clock of
    // the limits, which it alone writes (on a ponderhit, between any two of a
    // helper's nodes): the helpers end on its flag.
    if (!pending && search->limits.duration > 0) {
        const double since = search->run ? clock - search->run->limit_clock : clock - start;
        if (since > search->limits.duration) return 1;
    }
    if (r < depth - (MATE - 1) || r >= MATE - depth) return 1;
    return depth + 1 == 100 || depth >= (pending ? DEPTH_CEILING : max_depth);
}

// The first depth of a thread's deepening: every second helper starts one
// deeper, so that the threads do not finish their depths in step.
int first_depth(const Search *search) {
    return search->helper >= 0 && search->helper % 2 == 0 ? 2 : 1;
}

// Returns the depth a thread searches next after `depth`: the first thread
// announces its own; a helper never falls behind it, and every second one
// goes one deeper. Helpers at the first thread's depth share its tree
// through the table and the busy marks, so that its depth ends sooner; those
// one deeper leave deeper results for its later probes.
int next_depth(Search *search, int depth) {
    SearchRun *run = search->run;
    if (!run) return depth;
    if (search->helper < 0) {
        run->depth_now.store(depth, std::memory_order_relaxed);
        return depth;
    }
    return std::max(depth, run->depth_now.load(std::memory_order_relaxed) + search->helper % 2);
}

// The start of a one-line depth's info line, up to "pv": every thread's
// nodes, and `seconds` since the search began.
std::string line_head(const Search *search, int depth, int score, double seconds) {
    char head[128];
    std::snprintf(head, sizeof head, "info depth %d score cp %d nodes %llu time %d pv", depth,
                  score, static_cast<unsigned long long>(total_nodes(search)),
                  static_cast<int>(1000 * seconds));
    return head;
}

// Iterative deepening of one line from the first depth to `max_depth` in
// aspiration windows. Ends on the stop flag, the time limit, a mate within
// the depth or the last depth; prints one info line per finished depth when
// `uci` is set.
void deepen_one(Search *search, Board *board, int max_depth, double start) {
    int c = 0;
    for (int depth = first_depth(search);; depth++) {
        depth = next_depth(search, depth);
        if (depth > DEPTH_CEILING) return;
        Window w{c, 20, 20};
        int r, widened;
        do {
            r = root_search(search, board, depth, 0, w.c - w.lo, w.c + w.hi, &search->move);
            if (stopped(search)) return;
            widened = window_widen(&w, r);
        } while (widened > 0);
        if (widened < 0) return;
        if (r == -INF) return;
        search->depth = depth;
        search->depth_move = search->move;
        search->depth_score = r;
        const double clock = run_clock(search->run);
        if (search->limits.uci) {
            // One write per line: the input reader may answer "isready"
            // meanwhile, and its reply must not split this line.
            std::string text = line_head(search, depth, r, clock - start);
            append_pv(&text, search, board, depth);
            text += '\n';
            out_write(text.data(), text.size());
        }
        if (deepening_ends(search, depth, r, max_depth, clock, start)) return;
        c = r;
    }
}

// The lines each depth searches: MultiPV's, or more for a playing level.
int searched_lines(const SearchLimits *limits) {
    return std::max(limits->multipv, limits->level_lines);
}

// A line of a multi-line depth: its score and its moves from the root.
struct PvLine {
    int score;
    int length;
    Move moves[SEARCH_MAX_PLY];
};

// The index of the line a playing level plays among the first of the `k`
// `lines` of a finished depth, best first (0: the best, and without a level).
int level_choice(const Search *search, const PvLine *lines, int k) {
    const SearchLimits &limits = search->limits;
    if (limits.level_spread <= 0 || limits.level_lines <= 1) return 0;
    int scores[MAX_MOVES];
    const int count = std::min(k, limits.level_lines);
    for (int i = 0; i < count; i++) scores[i] = lines[i].score;
    return level_pick(scores, count, limits.level_spread, limits.level_seed);
}

// Iterative deepening of the `multipv` best lines: at each depth line i
// searches the root moves the lines before it did not take, in its own
// window around its score of the depth before, and its moves are read from
// the table at once (the next line's search overwrites slots). A finished
// depth prints its lines best first; the end tests look at the best line.
void deepen_lines(Search *search, Board *board, int max_depth, double start) {
    Move legal[MAX_MOVES];
    const int k = std::min(searched_lines(&search->limits), gen_legal_moves(board, legal));
    // A level searches more lines than it shows: as many as MultiPV asks,
    // and without the multipv field when that is one.
    const int shown = std::min(k, std::max(search->limits.multipv, 1));
    std::vector<PvLine> lines(static_cast<size_t>(std::max(k, 0)));
    std::vector<int> centre(lines.size(), 0);
    for (int depth = 1; k > 0; depth++) {
        next_depth(search, depth);
        search->excluded_count = 0;
        for (int i = 0; i < k; i++) {
            Window w{centre[static_cast<size_t>(i)], 20, 20};
            Move move{0, 0, 0};
            int r, widened;
            do {
                r = root_search(search, board, depth, 0, w.c - w.lo, w.c + w.hi, &move);
                widened = stopped(search) ? -1 : window_widen(&w, r);
            } while (widened > 0);
            if (widened < 0 || r == -INF) {
                search->excluded_count = 0;
                return;
            }
            PvLine &line = lines[static_cast<size_t>(i)];
            line.score = r;
            line.moves[0] = move;
            Undo undo;
            do_move(board, &move, &undo);
            line.length = 1 + collect_pv(search, board, depth - 1, line.moves + 1);
            undo_move(board, &move, &undo);
            // The first line searched every root move: its move is the
            // answer even when a later line of the depth is cut short.
            if (i == 0) search->move = move;
            search->excluded[search->excluded_count++] = move;
        }
        search->excluded_count = 0;
        std::stable_sort(lines.begin(), lines.end(),
                         [](const PvLine &a, const PvLine &b) { return a.score > b.score; });
        // The root's slot holds the last line's move; the next depth starts
        // from the best one.
        table_set_move(&search->table, board->hash, depth, &lines[0].moves[0]);
        search->move = lines[0].moves[0];
        search->depth = depth;
        const int pick = level_choice(search, lines.data(), k);
        search->level_move = lines[static_cast<size_t>(pick)].moves[0];
        search->has_level_move = 1;
        const double clock = run_clock(search->run);
        if (search->limits.uci) {
            // The lines of a depth in one write, as one block.
            const unsigned long long nodes = total_nodes(search);
            std::string text;
            for (int i = 0; i < shown; i++) {
                // One line shown: the one the level plays, so that the
                // bestmove starts the last line printed.
                const PvLine &line = lines[static_cast<size_t>(shown == 1 ? pick : i)];
                char head[160];
                if (search->limits.multipv > 1)
                    std::snprintf(head, sizeof head,
                                  "info depth %d multipv %d score cp %d nodes %llu time %d pv",
                                  depth, i + 1, line.score, nodes,
                                  static_cast<int>(1000 * (clock - start)));
                else
                    std::snprintf(head, sizeof head,
                                  "info depth %d score cp %d nodes %llu time %d pv", depth,
                                  line.score, nodes, static_cast<int>(1000 * (clock - start)));
                text += head;
                append_moves(&text, board, line.moves, line.length);
                text += '\n';
            }
            out_write(text.data(), text.size());
        }
        if (deepening_ends(search, depth, lines[0].score, max_depth, clock, start)) return;
        for (int i = 0; i < k; i++)
            centre[static_cast<size_t>(i)] = lines[static_cast<size_t>(i)].score;
    }
}

// Iterative deepening as the limits ask: one line, or several.
void deepen(Search *search, Board *board, int max_depth, double start) {
    if (searched_lines(&search->limits) > 1 && search->helper < 0)
        deepen_lines(search, board, max_depth, start);
    else
        deepen_one(search, board, max_depth, start);
}

// Makes search->move the answer: the null move when the root has no legal
// move (`has_move` 0), else the deepening's move, or the first legal move of
// the sorted list when the deepening left none of this position.
void settle_move(Search *search, Board *board, int has_move) {
    if (!has_move)
        search->move = Move{0, 0, 0};
    else if (!move_is_legal(board, &search->move))
        first_legal_root_move(search, board, &search->move);
}

// Writes the table's reply to `move` into `ponder`: the second move of the
// principal variation; returns 0 when the table has no legal one.
int ponder_reply(Search *search, Board *board, const Move *move, Move *ponder) {
    Undo undo;
    do_move(board, move, &undo);
    Move reply;
    int ok = table_get_move(&search->table, board->hash, &reply) && move_is_legal(board, &reply);
    undo_move(board, move, &undo);
    if (ok) *ponder = reply;
    return ok;
}

// Prints the bestmove line of `board`: `move` (null: 0000), and `ponder`
// (the reply to it) when given.
void print_bestmove(Board *board, const Move *move, const Move *ponder = nullptr) {
    char text[8] = "0000";
    if (move) move_to_uci(board, move, text);
    if (!ponder) {
        out_printf("bestmove %s\n", text);
        return;
    }
    char reply[8];
    Undo undo;
    do_move(board, move, &undo);
    move_to_uci(board, ponder, reply);
    undo_move(board, move, &undo);
    out_printf("bestmove %s ponder %s\n", text, reply);
}

// Holds the answer back while the caller's flags forbid it: a pondering
// search's until its ponderhit (or stop) while it has seen none, an infinite
// one's until its stop. Returns 1 when it held the answer, which then comes
// at once, without a pause.
int hold_answer(Search *search) {
    int held = 0;
    if (search->limits.pondering && search->run->pending) {
        time_wait_either(search->stop, search->ponderhit);
        held = 1;
    }
    if (search->limits.infinite) {
        time_wait_either(search->stop, nullptr);
        held = 1;
    }
    return held;
}

// A playing level's answer: one of the lines of the last finished depth
// (level_pick), its move checked for legality like any other.
void choose_level_line(Search *search, Board *board) {
    if (search->has_level_move && search->limits.level_lines > 1 &&
        move_is_legal(board, &search->level_move))
        search->move = search->level_move;
}

// Waits for the `helpers` (stopped) and takes the move of the one that
// finished the deepest depth when that lies beyond the first thread's: the
// helpers search ahead of it, and a deeper finished depth is the better
// answer. A single line only (the lines are the first thread's). Returns 1
// when it printed that move's line.
int take_deepest(Search *search, Board *board, int helpers, double start) {
    threads_wait();
    if (searched_lines(&search->limits) > 1) return 0;
    const Search *deepest = nullptr;
    for (int i = 0; i < helpers; i++) {
        const Search *helper = helper_records()[static_cast<size_t>(i)];
        Move move = helper->depth_move;
        if (helper->depth > (deepest ? deepest->depth : search->depth) &&
            move_is_legal(board, &move)) {
            deepest = helper;
            search->move = move;
        }
    }
    // The line of a helper's move is printed as well, so that the bestmove
    // begins the last line shown: its move, then the table's line after it.
    if (!deepest || !search->limits.uci) return 0;
    std::string text =
        line_head(search, deepest->depth, deepest->depth_score, run_clock(search->run) - start);
    append_moves(&text, board, &search->move, 1);
    Undo undo;
    do_move(board, &search->move, &undo);
    append_pv(&text, search, board, deepest->depth - 1);
    undo_move(board, &search->move, &undo);
    text += '\n';
    out_write(text.data(), text.size());
    return 1;
}

// A helper thread's search: the first thread's root in the shared table,
// with its own board, pawn cache and count, until the first thread ends.
void helper_work(int index, void *context) {
    SearchRun *run = static_cast<SearchRun *>(context);
    Search *helper = helper_records()[static_cast<size_t>(index)];
    pawn_table_clear(&helper->pawn_table);
    Board board = run->root;
    Move move;
    if (first_legal_root_move(helper, &board, &move))
        deepen(helper, &board, DEPTH_CEILING, run_clock(run));
    helper->published.store(helper->nodes, std::memory_order_relaxed);
}

// Sets up the helpers' records for a search by `search` of `board` and
// starts `helpers` of them.
void start_helpers(Search *search, const Board *board, int helpers) {
    SearchRun *run = search->run;
    run->helpers = helpers;
    run->root = *board;
    run->first = search;
    search->published.store(0);
    for (int i = 0; i < helpers; i++) {
        Search *helper = helper_records()[static_cast<size_t>(i)];
        helper->limits = SearchLimits{};
        helper->limits.draw_rules = search->limits.draw_rules;
        helper->stop = &search->halt;
        helper->halt.store(0);
        helper->nodes = 0;
        helper->poll_at = PUBLISH_NODES;
        helper->depth = 0;
        helper->depth_move = Move{0, 0, 0};
        helper->table = search->table;
        helper->helper = i;
        helper->run = run;
        helper->published.store(0);
        helper->excluded_count = 0;
        helper->line = search->line;
    }
    threads_start(helpers, helper_work, run);
}

} // namespace

int window_widen(Window *window, int r) {
    if (r == window->c - window->lo) {
        // A bound at or past -INF: no root move is legal (or there is none
        // at all); widening further would only overflow the margins.
        if (r <= -INF) return -1;
        window->c = r;
        window->lo *= 5;
        return 1;
    }
    if (r == window->c + window->hi) {
        if (r >= INF) return -1;
        window->c = r;
        window->hi *= 5;
        return 1;
    }
    return 0;
}

void sort_moves(const Search *search, const Board *board, Move *moves, int count) {
    if (count <= 1) return; // one move or none: nothing to order
    int64_t keys[MAX_MOVES];
    order_keys(table_move(search, board), board, moves, count, keys);
    for (int i = 1; i < count; i++) {
        int64_t k = keys[i];
        int j = i;
        for (; j > 0 && keys[j - 1] < k; j--) keys[j] = keys[j - 1];
        keys[j] = k;
    }
    for (int i = 0; i < count; i++) moves[i] = unpack(static_cast<uint64_t>(keys[i]));
}

int quiesce(Search *search, Board *board, int alpha, int beta) {
    return search->limits.draw_rules ? quiesce_t<true>(search, board, alpha, beta)
                                     : quiesce_t<false>(search, board, alpha, beta);
}

int alpha_beta(Search *search, Board *board, int depth, int ply, int alpha, int beta) {
    return search->limits.draw_rules
               ? alpha_beta_t<true, false>(search, board, depth, ply, alpha, beta)
               : alpha_beta_t<false, false>(search, board, depth, ply, alpha, beta);
}

int root_search(Search *search, Board *board, int depth, int ply, int alpha, int beta, Move *move) {
    // One branch a root search picks the instantiation: the draw rules'
    // checks and the shared table's fewer stores cost nothing elsewhere.
    const bool shared = search->run && search->run->helpers > 0;
    if (search->limits.draw_rules)
        return shared ? root_search_t<true, true>(search, board, depth, ply, alpha, beta, move)
                      : root_search_t<true, false>(search, board, depth, ply, alpha, beta, move);
    return shared ? root_search_t<false, true>(search, board, depth, ply, alpha, beta, move)
                  : root_search_t<false, false>(search, board, depth, ply, alpha, beta, move);
}

void print_pv(Search *search, Board *board, int n) {
    std::string text;
    append_pv(&text, search, board, n);
    out_write(text.data(), text.size());
}

void print_moves(Board *board, const Move *moves, int n) {
    std::string text;
    append_moves(&text, board, moves, n);
    out_write(text.data(), text.size());
}

const std::atomic<int> SEARCH_NEVER_STOPPED{0};

void search_line_start(Search *search, const Board *board, const GameHistory *game) {
    SearchLine &line = search->line;
    const size_t have = game ? game->keys.size() : 0;
    const size_t kept = std::min<size_t>(have, SEARCH_GAME_KEYS);
    line.root = static_cast<int32_t>(kept);
    for (size_t i = 0; i < kept; i++) line.keys[i] = game->keys[have - kept + i];
    const int clock = game ? std::clamp(game->halfmove, 0, 1000) : 0;
    line.keys[kept] = board->hash;
    line.clock[kept] = static_cast<int16_t>(clock);
    line.floor[kept] = static_cast<int16_t>(std::max<int>(0, static_cast<int>(kept) - clock));
}

int search_is_unlimited(const SearchLimits *limits) {
    return limits->duration <= 0 && limits->depth_limit <= 0 && limits->node_limit == 0;
}

void do_search(Search *search, Board *board) {
    const SearchLimits &limits = search->limits;
    SearchRun *run = new SearchRun{};
    search->run = run;
    run->wall_start = Clock::now();
    run->wall = limits.threads > 1;
    run->pending = limits.pondering && !raised(search->ponderhit);
    search->nodes = 0;
    search->depth = 0;
    if (limits.use_book && book_move(board, &search->move)) {
        // Pondering or infinite, the book move waits for its flag, then
        // comes at once; else after the book's pause.
        if (!hold_answer(search) && !limits.pondering)
            pause_second(search, run->wall_start, run->wall_start);
        if (limits.uci) {
            char text[8];
            move_to_uci(board, &search->move, text);
            // Match runners take a bestmove without an info line before it,
            // one with a depth and score, for a broken engine. A book move
            // has no search behind it: depth 0, no nodes, a level score.
            out_printf("info string book move %s\ninfo depth 0 score cp 0 nodes 0 time 0 pv %s\n",
                       text, text);
            print_bestmove(board, &search->move);
        }
        search->run = nullptr;
        delete run;
        return;
    }

    TableSpare spare;
    const int full = table_cache_open(&search->table, &search->pawn_table, &spare);
    if (!full && limits.uci)
        out_printf("info string not enough memory for the hash tables; searching without them\n");
    int helpers = 0;
    if (limits.threads > 1) {
        const int asked = std::min(limits.threads, search_max_threads());
        const int ready = search_threads_prepare(asked);
        if (ready < asked && limits.uci)
            out_printf("info string %d of %d threads could start; searching with %d\n", ready,
                       asked, ready);
        // The helpers share a full-size table only: the one-slot stand-in
        // is no place for several threads.
        helpers = full ? ready - 1 : 0;
    }
    const double start = run_clock(run);

    // Until a root search completes, the answer is the first legal move of
    // the sorted root list, never a move left from an earlier search.
    int has_move = first_legal_root_move(search, board, &search->move);

    // The plain limit runs its full length; the caller's own limit ends a
    // little early, so the answer arrives inside it.
    run->limit = limits.explicit_limit ? time_deadline(limits.duration) : limits.duration;
    search->halt = 0;
    search->poll_at = 0;
    search->excluded_count = 0;
    search->has_level_move = 0;
    if (!run->pending) {
        run->limit_wall = run->wall_start;
        run->limit_clock = start;
        if (limits.duration > 0) start_timer(search, run->limit_wall + time_seconds(run->limit));
    }
    // A search stopped before it began (a "stop" read while it was queued)
    // wakes no helper only to end it.
    if (!has_move || raised(search->stop)) helpers = 0;
    if (helpers > 0) start_helpers(search, board, helpers);
    poll(search); // the first count to look at
    int max_depth = limits.depth_limit > 0 ? std::min(limits.depth_limit, 99) : 99;
    max_depth = std::min(max_depth, DEPTH_CEILING);
    deepen(search, board, max_depth, start);
    // Every thread ends with the first.
    search->halt.store(1);
    if (run->timed) time_timer_retire(&run->timer);
    const int helper_line = helpers > 0 && take_deepest(search, board, helpers, start);
    choose_level_line(search, board);

    if (!hold_answer(search) && run_clock(run) - start < 1.0)
        pause_second(search, run->limit_wall, Clock::now());
    settle_move(search, board, has_move);
    // Match runners take a bestmove without an info line before it for a
    // broken engine's: a search stopped before its first depth names its
    // move in a line of depth 0, as a book move does.
    if (limits.uci && has_move && search->depth == 0 && !helper_line) {
        std::string text = line_head(search, 0, 0, run_clock(run) - start);
        append_moves(&text, board, &search->move, 1);
        text += '\n';
        out_write(text.data(), text.size());
    }
    Move ponder;
    const int has_ponder =
        has_move && limits.ponder_move && ponder_reply(search, board, &search->move, &ponder);
    if (limits.uci)
        print_bestmove(board, has_move ? &search->move : nullptr, has_ponder ? &ponder : nullptr);
    if (run->helpers) {
        threads_wait();
        for (int i = 0; i < run->helpers; i++)
            search->nodes += helper_records()[static_cast<size_t>(i)]->nodes;
    }
    table_cache_close(&search->table, &search->pawn_table, &spare);
    search->run = nullptr;
    delete run;
}

void search_run(const SearchLimits *limits, Board *board, const std::atomic<int> *stop,
                SearchResult *result) {
    search_run_game(limits, board, nullptr, stop, nullptr, result);
}

void search_run_game(const SearchLimits *limits, Board *board, const GameHistory *game,
                     const std::atomic<int> *stop, const std::atomic<int> *ponderhit,
                     SearchResult *result) {
    Search *search = new Search{};
    search->limits = *limits;
    search->stop = stop;
    search->ponderhit = ponderhit;
    search_line_start(search, board, game);
    do_search(search, board);
    result->move = search->move;
    result->nodes = search->nodes;
    result->depth = search->depth;
    delete search;
}

uint64_t search_fixed_depth(Board *board, int depth, Move *move) {
    Search *search = new Search{};
    TableSpare spare;
    table_cache_open(&search->table, &search->pawn_table, &spare);
    int has_move = first_legal_root_move(search, board, &search->move);
    deepen(search, board, depth, now());
    settle_move(search, board, has_move);
    *move = search->move;
    uint64_t nodes = search->nodes;
    table_cache_close(&search->table, &search->pawn_table, &spare);
    delete search;
    return nodes;
}

int search_max_threads() {
    return threads_max() + 1;
}

constexpr int HELPER_PAWN_BITS = 16;

int search_threads_prepare(int threads) {
    std::vector<Search *> &records = helper_records();
    const size_t want = static_cast<size_t>(std::clamp(threads, 1, search_max_threads()) - 1);
    // A record and its pawn cache for each new helper first: a helper
    // without one cannot search. A helper's cache is small (1 MiB): pawn
    // structures repeat, and every full-size one would crowd the shared
    // table out of the processor's cache.
    while (records.size() < want) {
        Search *helper = new Search{};
        if (!pawn_table_alloc(&helper->pawn_table, HELPER_PAWN_BITS)) {
            delete helper;
            break;
        }
        records.push_back(helper);
    }
    const size_t ready =
        static_cast<size_t>(threads_prepare(static_cast<int>(std::min(want, records.size()))));
    while (records.size() > ready) {
        pawn_table_free(&records.back()->pawn_table);
        delete records.back();
        records.pop_back();
    }
    return static_cast<int>(ready) + 1;
}
