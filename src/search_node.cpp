// SPDX-License-Identifier: GPL-3.0-or-later
// The node searches of the engine: quiescence with stand-pat, alpha-beta
// with the table and the null move, the root's move loop, and the draw
// rules they test (repetitions, the fifty-move rule, dead material), with
// the prefetches of the tables' slots. They take their moves in the order of
// search_order, mark busy moves through search_parallel when other threads
// share the table, and test the stop flag (search_internal.h); deepening,
// time and output are the driver's.

#include "search.h"

#include <algorithm>
#include <bit>

#include "eval.h"
#include "gen.h"
#include "move.h"
#include "platform.h"
#include "search_internal.h"
#include "search_order.h"

namespace {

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

template <bool DRAWS> int quiesce_t(Search *search, Board *board, int alpha, int beta) {
    if (is_illegal(board)) return INF;
    // Only captures lead here, and only dead material can make a capture's
    // position a draw (no position after a capture has been seen before).
    if constexpr (DRAWS) {
        if (search_dead_material(board)) return 0;
    }
    return quiesce_legal<DRAWS>(search, board, alpha, beta, nullptr);
}

// SHARED: the table is shared with other threads. The stores of the nodes
// at depth 1 and below, by far the most frequent, are then left out: each
// takes the line of its slot and tag from the other threads' caches, which
// costs them more than the stored results spare (at four threads: the same
// time to a depth, a tenth more nodes a second).
constexpr int SHARED_STORE_FROM = 2;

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

} // namespace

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
        t = known ? *known : search_table_move(search, board);
        search_order_keys(t, board, moves, n, keys);
    }
    // No capture lands on the en-passant square unless a piece stands there
    // (made-up positions only): then child_stands_pat gives no early answer.
    const bool ep_taken = (board->ep & board->all) != 0;
    const bool skips = !DRAWS || std::popcount(board->all) > 4;
    Undo undo;
    for (int i = 0; i < n; i++) {
        const int64_t key = n > 1 ? search_pick_key(keys, n) : 0;
        Move move = n > 1 ? search_unpack(static_cast<uint64_t>(key)) : moves[0];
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
            if (n > 1 && !ep_taken && !table_move_here && high + search_key_score(key) <= alpha) {
#ifdef TARVOLIN_CHECKS
                for (int j = i + 1; j < n; j++)
                    CHECK(child_stands_pat(board, search_pick(keys, n), rest, own, theirs, alpha));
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

// Nodes below this depth put nothing off (their subtrees are too small to be
// worth the marks).
constexpr int DEFER_FROM = 3;

template <bool DRAWS, bool SHARED>
int alpha_beta_t(Search *search, Board *board, int depth, int ply, int alpha, int beta) {
    if (is_illegal(board)) return INF;
    if constexpr (DRAWS) {
        int drawn;
        if (search_line_draw(search, board, ply, MATE, &drawn)) return drawn;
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
    if constexpr (DRAWS) search_line_push_null(search, board, ply + 1);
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
        if (depth >= 3) known = search_table_move(search, board);
        search_order_keys(known, board, moves, n, keys);
    }
    int legal = 0;
    uint8_t flag = TABLE_ALPHA;
    Move next = n > 1 ? search_pick(keys, n) : moves[0];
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
                next = search_pick(keys, n);
                prefetch_child(search, board, next, depth - 1);
            }
        }
        [[maybe_unused]] uint64_t busy = 0;
        if constexpr (SHARED) {
            if (i < n && depth >= DEFER_FROM) {
                busy = search_busy_key(board->hash, move);
                if (i > 0 && search_busy_is(busy)) {
                    deferred[deferred_count++] = move;
                    continue;
                }
                search_busy_enter(busy);
            }
        }
        search->nodes++;
        do_move(board, &move, &undo);
        if constexpr (DRAWS)
            search_line_push(search, board, ply + 1,
                             (undo.piece & 0x0F) == PAWN || undo.capture != EMPTY);
        prefetch_slots(search, board, depth - 1);
        score = -alpha_beta_t<DRAWS, SHARED>(search, board, depth - 1, ply + 1, -beta, -alpha);
        undo_move(board, &move, &undo);
        if constexpr (SHARED) {
            if (busy) search_busy_leave(busy);
        }
        if (search_stopped(search)) return 0;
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
            search_line_push(search, board, ply + 1,
                             (undo.piece & 0x0F) == PAWN || undo.capture != EMPTY);
        prefetch_slots(search, board, depth - 1);
        int score = -alpha_beta_t<DRAWS, SHARED>(search, board, depth - 1, ply + 1, -beta, -alpha);
        undo_move(board, &moves[i], &undo);
        if (search_stopped(search)) return 0;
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
