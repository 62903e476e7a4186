// SPDX-License-Identifier: GPL-3.0-or-later
#include "search.h"

#include <algorithm>
#include <bit>
#include <chrono>
#include <cstdio>

#include "book.h"
#include "eval.h"
#include "move.h"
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

// Whether the search must end now: the caller's flag, or its own limits
// (timer, node count; the count raises the search's flag as the timer would).
inline int stopped(Search *search) {
    if (search->limits.node_limit && search->nodes >= search->limits.node_limit)
        search->halt.store(1, std::memory_order_relaxed);
    return search->halt.load(std::memory_order_relaxed) |
           search->stop->load(std::memory_order_relaxed);
}

// Starts loading what a node of alpha_beta at `depth` with keys `hash` and
// `pawn` will read: the tag of its transposition slot; the slot itself from
// depth 0 on (SLOT_FROM), which a probe reads when the tag matches and a
// store when the slot is deep; and its pawn slot at depth 0 or below, where
// the node's own quiescence search reads it (a deeper node reads none). The
// probes are random reads into large tables, and the work before them runs
// meanwhile.
//
// The helpers are forced inline: as functions of their own the compiler's
// interprocedural analysis takes them for free of side effects (a prefetch
// writes nothing) and drops their calls, so that most prefetches never reach
// the program.
constexpr int SLOT_FROM = 0;
[[gnu::always_inline]] inline void prefetch_keys(const Search *search, uint64_t hash, uint64_t pawn,
                                                 int depth) {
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

// Iterative deepening from depth 1 to `max_depth` in aspiration windows.
// Ends on the stop flag, the time limit, a mate within the depth or the last
// depth; prints one info line per finished depth when `uci` is set.
void deepen(Search *search, Board *board, int max_depth, double start) {
    int c = 0;
    for (int depth = 1;; depth++) {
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
        double elapsed = now() - start;
        if (search->limits.uci) {
            // One locked write per line: the input reader may answer
            // "isready" meanwhile, and its reply must not split this line.
            flockfile(stdout);
            std::printf("info depth %d score cp %d nodes %llu time %d pv", depth, r,
                        static_cast<unsigned long long>(search->nodes),
                        static_cast<int>(1000 * elapsed));
            print_pv(search, board, depth);
            std::printf("\n");
            funlockfile(stdout);
        }
        if (search->limits.duration > 0 && elapsed > search->limits.duration) return;
        if (r < depth - (MATE - 1) || r >= MATE - depth) return;
        if (depth + 1 == 100 || depth >= max_depth) return;
        c = r;
    }
}

// Returns 1 when the quiescence child after the capture `move` (the mover's
// pawns `own`, the opponent's `theirs`, as they stand before it) would return
// at its stand-pat test, which hands `alpha` back unchanged: a child whose
// material and piece-square balance after the capture (`rest`, the parent's,
// plus the move's ordering score, which is exactly that change for a capture
// without promotion) cannot lift the parent above `alpha`. An illegal child
// changes nothing either, so the answer holds whether the move is legal or
// not, and the move need not be made. The pawn term is bounded first and
// computed only when the bounds do not decide. A capture onto the en-passant
// square (made-up positions only) takes another pawn too, and a promotion
// changes more than the ordering score counts: those are made.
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

// quiesce() for a position known to be legal. `known`, when given, is what
// the table holds for this position's move, read by the caller (nothing has
// been stored since).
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
    Undo undo;
    for (int i = 0; i < n; i++) {
        const int64_t key = n > 1 ? pick_key(keys, n) : 0;
        Move move = n > 1 ? unpack(static_cast<uint64_t>(key)) : moves[0];
        search->nodes++;
        // An empty window (alpha == beta, which callers may pass) ends the
        // loop at the first legal child: nothing is skipped there.
        if (alpha < beta && child_stands_pat(board, move, rest, own, theirs, alpha)) {
#ifdef TARVOLIN_CHECKS
            // The skipped child, searched after all: it must count no node
            // and must not lift alpha.
            const uint64_t before = search->nodes;
            do_move(board, &move, &undo);
            const int skipped = -quiesce(search, board, -beta, -alpha);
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
        int score = -quiesce(search, board, -beta, -alpha);
        undo_move(board, &move, &undo);
        if (score >= beta) return beta;
        if (score > alpha) alpha = score;
    }
    return alpha;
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

void print_bestmove(const Move *move) {
    char text[8] = "0000";
    if (move) move_to_string(move, text);
    std::printf("bestmove %s\n", text);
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
    if (is_illegal(board)) return INF;
    return quiesce_legal(search, board, alpha, beta, nullptr);
}

int alpha_beta(Search *search, Board *board, int depth, int ply, int alpha, int beta) {
    if (is_illegal(board)) return INF;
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
        if (depth == 0) __builtin_prefetch(table_slot_address(&search->table, board->hash));
        score = quiesce_legal(search, board, alpha, beta, &known);
        table_set(&search->table, board->hash, depth, score, TABLE_EXACT);
        return score;
    }

    // Null move at every node; in check the child is illegal and scores
    // -INF, so it never cuts off there.
    Undo undo;
    search->nodes++;
    do_null_move(board, &undo);
    score = -alpha_beta(search, board, depth - 3, ply + 1, -beta, -beta + 1);
    undo_null_move(board, &undo);
    if (score >= beta) {
        table_set(&search->table, board->hash, depth, beta, TABLE_BETA);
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
    for (int i = 0; i < n; i++) {
        Move move = next;
        if (i + 1 < n) {
            // The next move in order is known already: start its reads now.
            next = pick(keys, n);
            prefetch_child(search, board, next, depth - 1);
        }
        search->nodes++;
        do_move(board, &move, &undo);
        prefetch_slots(search, board, depth - 1);
        score = -alpha_beta(search, board, depth - 1, ply + 1, -beta, -alpha);
        undo_move(board, &move, &undo);
        if (stopped(search)) return 0;
        if (score > -INF) legal = 1;
        if (score >= beta) {
            table_set(&search->table, board->hash, depth, beta, TABLE_BETA);
            table_set_move(&search->table, board->hash, depth, &move);
            return beta;
        }
        if (score > alpha) {
            table_set_move(&search->table, board->hash, depth, &move);
            alpha = score;
            flag = TABLE_EXACT;
        }
    }
    if (!legal) return is_check(board) ? ply - MATE : 0;
    table_set(&search->table, board->hash, depth, alpha, flag);
    return alpha;
}

int root_search(Search *search, Board *board, int depth, int ply, int alpha, int beta, Move *move) {
    Move moves[MAX_MOVES];
    int n = gen_moves(board, moves);
    sort_moves(search, board, moves, n);
    if (n == 0) return alpha;
    int best = -1;
    Undo undo;
    for (int i = 0; i < n; i++) {
        search->nodes++;
        do_move(board, &moves[i], &undo);
        prefetch_slots(search, board, depth - 1);
        int score = -alpha_beta(search, board, depth - 1, ply + 1, -beta, -alpha);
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

void print_pv(Search *search, Board *board, int n) {
    if (n <= 0) return;
    TableSlot e = table_slot(&search->table, board->hash);
    if (e.key != board->hash) return;
    // A slot whose score was written for a new key keeps the move of the
    // position it held before (or none, "a1a1"): only a legal move of this
    // position continues the line.
    Move move = e.move;
    if (!move_is_legal(board, &move)) return;
    char text[8];
    move_to_string(&move, text);
    std::printf(" %s", text);
    Undo undo;
    do_move(board, &move, &undo);
    print_pv(search, board, n - 1);
    undo_move(board, &move, &undo);
}

const std::atomic<int> SEARCH_NEVER_STOPPED{0};

int search_is_unlimited(const SearchLimits *limits) {
    return limits->duration <= 0 && limits->depth_limit <= 0 && limits->node_limit == 0;
}

void do_search(Search *search, Board *board) {
    const SearchLimits &limits = search->limits;
    Clock::time_point wall_start = Clock::now();
    search->nodes = 0;
    search->depth = 0;
    if (limits.use_book && book_move(board, &search->move)) {
        pause_second(search, wall_start, wall_start);
        print_bestmove(&search->move);
        return;
    }

    TableSpare spare;
    if (!table_cache_open(&search->table, &search->pawn_table, &spare) && limits.uci)
        std::printf("info string not enough memory for the hash tables; searching without them\n");
    double start = now();

    // Until a root search completes, the answer is the first legal move of
    // the sorted root list, never a move left from an earlier search.
    int has_move = first_legal_root_move(search, board, &search->move);

    // The plain limit runs its full length; the caller's own limit ends a
    // little early, so the answer arrives inside it.
    double limit = limits.explicit_limit ? time_deadline(limits.duration) : limits.duration;
    Timer timer;
    search->halt = 0;
    int timed = limits.duration > 0 &&
                time_timer_start(&timer, wall_start + time_seconds(limit), &search->halt);
    int max_depth = limits.depth_limit > 0 ? std::min(limits.depth_limit, 99) : 99;
#ifdef TARVOLIN_FUZZING
    max_depth = std::min(max_depth, 2); // fuzz builds only: shallow searches
#endif
    deepen(search, board, max_depth, start);
    if (timed) time_timer_retire(&timer);

    if (now() - start < 1.0) pause_second(search, wall_start, Clock::now());
    settle_move(search, board, has_move);
    if (limits.uci) print_bestmove(has_move ? &search->move : nullptr);
    table_cache_close(&search->table, &search->pawn_table, &spare);
}

void search_run(const SearchLimits *limits, Board *board, const std::atomic<int> *stop,
                SearchResult *result) {
    Search *search = new Search{};
    search->limits = *limits;
    search->stop = stop;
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

void search_run_game(const SearchLimits *limits, Board *board, const GameHistory *,
                     const std::atomic<int> *stop, const std::atomic<int> *, SearchResult *result) {
    // TODO(threads, draws, ponder): the options are not searched yet.
    search_run(limits, board, stop, result);
}

int search_max_threads() {
    return 1;
}

int search_threads_prepare(int) {
    return 1;
}
