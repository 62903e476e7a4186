// SPDX-License-Identifier: GPL-3.0-or-later
// The node searches of Mode Modern: principal variation search with a
// fail-soft alpha-beta, the table kept across searches, null move, reverse
// futility, futility and late-move pruning, late-move reductions, internal
// iterative reduction, mate-distance pruning, the check extension, and a
// quiescence search that prunes captures by their static exchange. Moves
// come from a picker: the table's move, good captures, killers, the
// counter-move, quiet moves by history, bad captures last. The draw rules
// (repetition, the fifty-move rule, dead material) always hold.

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "eval.h"
#include "gen.h"
#include "move.h"
#include "search_modern.h"
#include "see.h"
#include "tt.h"

namespace {

// Late-move reductions by depth and move number: about ln(d) ln(m) / 2.
struct LmrTable {
    int8_t r[64][64];
};
LmrTable make_lmr() {
    LmrTable t{};
    for (int d = 1; d < 64; d++)
        for (int m = 1; m < 64; m++)
            t.r[d][m] = static_cast<int8_t>(0.75 + std::log(d) * std::log(m) / 2.25);
    return t;
}
const LmrTable LMR = make_lmr();

inline bool same_move(const Move &a, const Move &b) {
    return a.src == b.src && a.dst == b.dst && a.promotion == b.promotion;
}
inline bool is_none(const Move &m) {
    return m.src == m.dst;
}

// Whether `m` takes a piece (en passant included; a castle written as the
// king taking its own rook does not).
inline bool is_capture(const Board *board, const Move &m) {
    const int victim = board->squares[m.dst];
    if (victim) return (victim & BLACK) != board->color;
    return (board->squares[m.src] & 7) == PAWN && (board->ep & (1ULL << m.dst));
}

// Starts loading the table's bucket of the position after `move`, with the
// key move_child_keys guesses (a wrong guess only misses), so that the read
// overlaps making the move and testing its legality.
inline void prefetch_child(const Board *board, const Move &move) {
    uint64_t hash, pawn_hash;
    move_child_keys(board, &move, &hash, &pawn_hash);
    tt_prefetch(hash);
}

inline int victim_kind(const Board *board, const Move &m) {
    const int victim = board->squares[m.dst];
    return victim ? victim & 7 : PAWN; // en passant takes a pawn
}

// Whether the side to move has a piece besides its king and pawns.
inline bool has_pieces(const Board *board) {
    return board->color == WHITE ? (board->white_knights | board->white_bishops |
                                    board->white_rooks | board->white_queens) != 0
                                 : (board->black_knights | board->black_bishops |
                                    board->black_rooks | board->black_queens) != 0;
}

// A mate score is stored as the distance from the node, read back as the
// distance from the root.
inline int score_to_tt(int score, int ply) {
    return score >= MODERN_MATE_BOUND    ? score + ply
           : score <= -MODERN_MATE_BOUND ? score - ply
                                         : score;
}
inline int score_from_tt(int score, int ply) {
    return score >= MODERN_MATE_BOUND    ? score - ply
           : score <= -MODERN_MATE_BOUND ? score + ply
                                         : score;
}

// Makes the line of `frame` the move that raised alpha and the line of the
// child after it.
inline void pv_take(ModernFrame *frame, const ModernFrame &child, const Move &move) {
    frame->pv[0] = move;
    std::memcpy(frame->pv + 1, child.pv, sizeof(Move) * static_cast<size_t>(child.pv_length));
    frame->pv_length = child.pv_length + 1;
}

// The history's update: a bonus (or malus) pulled toward its limit so that
// entries stay within +-HISTORY_MAX and old results fade.
constexpr int HISTORY_MAX = 16384;
inline void history_add(int16_t *entry, int bonus) {
    const int v = *entry + bonus - *entry * std::abs(bonus) / HISTORY_MAX;
    *entry = static_cast<int16_t>(std::clamp(v, -HISTORY_MAX, HISTORY_MAX));
}
inline int history_bonus(int depth) {
    return std::min(16 * depth * depth + 32 * depth, 1600);
}

// The picker's stages: each move gets one key; the table move first, then
// good captures and promotions by victim and history, killers, the
// counter-move, quiet moves by history, bad captures.
constexpr int KEY_TT = 1 << 30;
constexpr int KEY_GOOD = 1 << 28;
constexpr int KEY_KILLER = 1 << 27;
constexpr int KEY_COUNTER = KEY_KILLER - 2;
constexpr int KEY_BAD = -(1 << 28);

// A capture's static exchange is worked out only when the capture comes up
// for its turn (most nodes cut off before): until then it counts as good.
struct Picker {
    Move moves[MAX_MOVES];
    int keys[MAX_MOVES];
    uint8_t unchecked[MAX_MOVES]; // a capture whose exchange is still to be tested
    int count;
    int next;
};

inline void pick_score(ModernThread *thread, const Board *board, Picker *p, const Move &tt_move,
                       int ply) {
    const ModernFrame &frame = thread->frames[ply];
    Move counter{0, 0, 0};
    if (ply > 0) {
        const ModernFrame &before = thread->frames[ply - 1];
        if (!is_none(before.move)) counter = thread->counters[before.piece][before.move.dst];
    }
    const int color = board->color ? 1 : 0;
    for (int i = 0; i < p->count; i++) {
        const Move &m = p->moves[i];
        int key;
        if (same_move(m, tt_move)) {
            key = KEY_TT;
        } else if (is_capture(board, m) || m.promotion == QUEEN) {
            const int piece = board->squares[m.src];
            const int victim = is_capture(board, m) ? victim_kind(board, m) : 0;
            const int order = SEE_VALUE[victim] * 16 +
                              thread->capture_history[piece][m.dst][victim] / 32 +
                              (m.promotion ? SEE_VALUE[QUEEN] : 0);
            p->keys[i] = KEY_GOOD + order;
            p->unchecked[i] = 1;
            continue;
        } else if (m.promotion) {
            key = KEY_BAD - 1; // under-promotions last
        } else if (same_move(m, frame.killers[0])) {
            key = KEY_KILLER;
        } else if (same_move(m, frame.killers[1])) {
            key = KEY_KILLER - 1;
        } else if (same_move(m, counter)) {
            key = KEY_COUNTER;
        } else {
            key = thread->history[color][m.src][m.dst];
        }
        p->keys[i] = key;
        p->unchecked[i] = 0;
    }
    p->next = 0;
}

// Returns the next move by key, or 0 when none is left. A capture that
// loses material by its exchange goes back among the bad ones first.
inline int pick_next(const Board *board, Picker *p, Move *move, int *key) {
    if (p->next >= p->count) return 0;
    int best;
    while (true) {
        best = p->next;
        for (int i = p->next + 1; i < p->count; i++)
            if (p->keys[i] > p->keys[best]) best = i;
        if (!p->unchecked[best]) break;
        p->unchecked[best] = 0;
        if (see_ge(board, &p->moves[best], 0)) break;
        p->keys[best] += KEY_BAD - KEY_GOOD;
    }
    std::swap(p->unchecked[best], p->unchecked[p->next]);
    std::swap(p->moves[best], p->moves[p->next]);
    std::swap(p->keys[best], p->keys[p->next]);
    *move = p->moves[p->next];
    *key = p->keys[p->next];
    p->next++;
    return 1;
}

// Whether the table's score `s` with `bound` answers a search in (alpha, beta).
inline bool tt_answers(int bound, int s, int alpha, int beta) {
    return bound == TT_EXACT || (bound == TT_LOWER && s >= beta) ||
           (bound == TT_UPPER && s <= alpha);
}

// The evaluation `eval` brought nearer by the table's bound on the score.
inline int tt_refined(int bound, int s, int eval) {
    return (bound == TT_LOWER && s > eval) || (bound == TT_UPPER && s < eval) ? s : eval;
}

// Makes `move` at `ply`: returns 0 (the board restored) when it leaves the
// mover's king attacked, else enters the new position into the line and
// the move into the frame.
inline int make_in_node(ModernThread *thread, Board *board, const Move &move, int ply, bool capture,
                        Undo *undo) {
    prefetch_child(board, move);
    do_move(board, &move, undo);
    if (is_illegal(board)) {
        undo_move(board, &move, undo);
        return 0;
    }
    search_line_push(thread->search, board, ply + 1,
                     (undo->piece & 7) == PAWN || capture || undo->capture != EMPTY);
    thread->frames[ply].move = move;
    thread->frames[ply].piece = undo->piece;
    return 1;
}

template <bool PV> int quiesce(ModernThread *thread, Board *board, int ply, int alpha, int beta) {
    Search *search = thread->search;
    search->nodes++;
    if (PV) thread->frames[ply].pv_length = 0;
    thread->seldepth = std::max(thread->seldepth, ply);
    int drawn;
    if (search_line_draw(search, board, ply, MODERN_MATE, &drawn)) return drawn;
    const int8_t checked = thread->frames[ply].checked;
    const bool in_check = checked >= 0 ? checked != 0 : is_check(board) != 0;
    if (ply >= MODERN_MAX_PLY) return in_check ? 0 : modern_evaluate(thread, board);

    TtHit hit{};
    const int found = tt_probe(board->hash, &hit);
    if (found && !PV) {
        const int s = score_from_tt(hit.score, ply);
        if (tt_answers(hit.bound, s, alpha, beta)) return s;
    }

    int best, eval = MODERN_INF;
    if (in_check) {
        best = ply - MODERN_MATE;
    } else {
        eval = found ? hit.eval : modern_evaluate(thread, board);
        best = eval;
        // The table's bound may be a better guess than the evaluation.
        if (found) { best = tt_refined(hit.bound, score_from_tt(hit.score, ply), best); }
        if (best >= beta) {
            if (!found)
                tt_store(board->hash, TT_DEPTH_MIN, score_to_tt(best, ply), eval, TT_LOWER,
                         &hit.move);
            return best;
        }
        alpha = std::max(alpha, best);
    }

    Picker picker;
    picker.count = in_check ? gen_moves(board, picker.moves) : gen_attacks(board, picker.moves);
    pick_score(thread, board, &picker, found ? hit.move : Move{0, 0, 0}, ply);
    Move move, best_move{0, 0, 0};
    int key, legal = 0;
    const int old_alpha = alpha;
    Undo undo;
    while (pick_next(board, &picker, &move, &key)) {
        const bool capture = is_capture(board, move);
        if (!in_check && best > -MODERN_MATE_BOUND) {
            // A capture that loses material, or that cannot bring the score
            // near alpha, is not worth a node.
            if (key < KEY_GOOD && key != KEY_TT) continue;
            if (capture && !move.promotion &&
                eval + SEE_VALUE[victim_kind(board, move)] + 200 <= alpha) {
                best = std::max(best, eval + SEE_VALUE[victim_kind(board, move)] + 200);
                continue;
            }
        }
        if (!make_in_node(thread, board, move, ply, capture, &undo)) continue;
        legal++;
        thread->frames[ply + 1].checked = -1;
        const int score = -quiesce<PV>(thread, board, ply + 1, -beta, -alpha);
        undo_move(board, &move, &undo);
        if (score > best) {
            best = score;
            if (score > alpha) {
                best_move = move;
                alpha = score;
                if (PV) pv_take(&thread->frames[ply], thread->frames[ply + 1], move);
                if (score >= beta) break;
            }
        }
    }
    if (in_check && legal == 0) return ply - MODERN_MATE;
    const int bound = best >= beta ? TT_LOWER : best > old_alpha ? TT_EXACT : TT_UPPER;
    tt_store(board->hash, in_check ? 0 : -1, score_to_tt(best, ply), eval, bound, &best_move);
    return best;
}

template <bool PV>
int pvs(ModernThread *thread, Board *board, int depth, int ply, int alpha, int beta, bool cut) {
    if (depth <= 0) return quiesce<PV>(thread, board, ply, alpha, beta);
    Search *search = thread->search;
    search->nodes++;
    ModernFrame &frame = thread->frames[ply];
    if (PV) frame.pv_length = 0;
    thread->seldepth = std::max(thread->seldepth, ply);
    if (search_stopped(search)) return 0;
    int drawn;
    if (search_line_draw(search, board, ply, MODERN_MATE, &drawn)) return drawn;
    const bool in_check = frame.checked != 0; // the parent tells
    if (ply >= MODERN_MAX_PLY) return in_check ? 0 : modern_evaluate(thread, board);
    // No line from here can end in a mate sooner than one already found.
    alpha = std::max(alpha, ply - MODERN_MATE);
    beta = std::min(beta, MODERN_MATE - ply - 1);
    if (alpha >= beta) return alpha;

    TtHit hit{};
    const int found = tt_probe(board->hash, &hit);
    const Move tt_move = found ? hit.move : Move{0, 0, 0};
    if (found && !PV && hit.depth >= depth) {
        const int s = score_from_tt(hit.score, ply);
        if (tt_answers(hit.bound, s, alpha, beta)) return s;
    }

    int eval = MODERN_INF;
    bool improving = false;
    if (!in_check) {
        eval = found ? hit.eval : modern_evaluate(thread, board);
        if (!found) tt_store(board->hash, TT_DEPTH_MIN, 0, eval, TT_NONE, &tt_move);
        frame.eval = eval;
        if (found) { eval = tt_refined(hit.bound, score_from_tt(hit.score, ply), eval); }
        if (ply >= 2 && thread->frames[ply - 2].eval != MODERN_INF)
            improving = frame.eval > thread->frames[ply - 2].eval;
    } else {
        frame.eval = MODERN_INF;
    }
    thread->frames[ply + 1].killers[0] = thread->frames[ply + 1].killers[1] = Move{0, 0, 0};

    Undo undo;
    if (!PV && !in_check) {
        // Reverse futility: far enough above beta, a shallow node will not
        // fall below it.
        if (depth <= 8 && eval - 80 * (depth - improving) >= beta && eval < MODERN_MATE_BOUND)
            return eval;
        // Null move: passing still holds beta, so a move will. Not with
        // pawns alone, where passing may be the only thing that loses.
        const bool after_null = ply > 0 && is_none(thread->frames[ply - 1].move);
        if (depth >= 3 && eval >= beta && !after_null && has_pieces(board)) {
            const int r = 3 + depth / 3 + std::min((eval - beta) / 200, 3);
            frame.move = Move{0, 0, 0};
            frame.piece = 0;
            do_null_move(board, &undo);
            search_line_push_null(search, board, ply + 1);
            thread->frames[ply + 1].checked = 0;
            int score = -pvs<false>(thread, board, depth - r, ply + 1, -beta, -beta + 1, !cut);
            undo_null_move(board, &undo);
            if (search_stopped(search)) return 0;
            if (score >= beta) return score >= MODERN_MATE_BOUND ? beta : score;
        }
    }
    // No table move at a node worth one: a shallower search finds one
    // sooner than a full one would.
    if ((PV || cut) && depth >= 4 && is_none(tt_move)) depth--;

    Picker picker;
    picker.count = gen_moves(board, picker.moves);
    pick_score(thread, board, &picker, tt_move, ply);
    Move move, best_move{0, 0, 0};
    Move quiets[MAX_MOVES];
    Move captures[MAX_MOVES];
    int quiet_count = 0, capture_count = 0;
    int key, legal = 0, best = -MODERN_INF;
    const int old_alpha = alpha;
    const int color = board->color ? 1 : 0;
    while (pick_next(board, &picker, &move, &key)) {
        const bool capture = is_capture(board, move);
        const bool quiet = !capture && !move.promotion;
        // Pruning of late moves, once a line that is not lost is in hand.
        if (ply > 0 && best > -MODERN_MATE_BOUND && has_pieces(board)) {
            const int lmr_depth =
                std::max(0, depth - 1 - LMR.r[std::min(depth, 63)][std::min(legal + 1, 63)]);
            if (quiet) {
                if (depth <= 8 && quiet_count >= (3 + depth * depth) / (2 - improving)) continue;
                if (!in_check && lmr_depth <= 8 && eval + 100 + 100 * lmr_depth <= alpha) continue;
                if (depth <= 8 && !see_ge(board, &move, -40 * lmr_depth * lmr_depth)) continue;
            } else if (depth <= 8 && !see_ge(board, &move, -100 * depth)) {
                continue;
            }
        }
        if (!make_in_node(thread, board, move, ply, capture, &undo)) continue;
        legal++;
        const bool gives_check = is_check(board) != 0;
        thread->frames[ply + 1].checked = gives_check;
        const int extension = gives_check ? 1 : 0;
        const int new_depth = depth - 1 + extension;
        int score;
        if (depth >= 3 && legal > 1 + (PV ? 1 : 0) && (quiet || key < KEY_GOOD - 1)) {
            int r = LMR.r[std::min(depth, 63)][std::min(legal, 63)];
            r += !PV;
            r += !improving;
            r += cut;
            if (key >= KEY_COUNTER) r--; // killers and the counter-move
            if (quiet) r -= thread->history[color][move.src][move.dst] / 6000;
            r = std::clamp(r, 0, new_depth - 1);
            score = -pvs<false>(thread, board, new_depth - r, ply + 1, -alpha - 1, -alpha, true);
            if (score > alpha && r > 0)
                score = -pvs<false>(thread, board, new_depth, ply + 1, -alpha - 1, -alpha, !cut);
        } else if (!PV || legal > 1) {
            score = -pvs<false>(thread, board, new_depth, ply + 1, -alpha - 1, -alpha, !cut);
        } else {
            score = alpha + 1; // the first move of a principal node: searched in full below
        }
        if (PV && (legal == 1 || (score > alpha && score < beta)))
            score = -pvs<true>(thread, board, new_depth, ply + 1, -beta, -alpha, false);
        undo_move(board, &move, &undo);
        if (search_stopped(search)) return 0;
        if (score > best) {
            best = score;
            if (score > alpha) {
                best_move = move;
                alpha = score;
                if (PV) pv_take(&frame, thread->frames[ply + 1], move);
                if (score >= beta) break;
            }
        }
        if (quiet)
            quiets[quiet_count++] = move;
        else if (capture)
            captures[capture_count++] = move;
    }
    if (legal == 0) return in_check ? ply - MODERN_MATE : 0;

    if (best >= beta) {
        // The cut's move gains, the moves tried before it lose.
        const int bonus = history_bonus(depth);
        if (!is_capture(board, best_move) && !best_move.promotion) {
            if (!same_move(frame.killers[0], best_move)) {
                frame.killers[1] = frame.killers[0];
                frame.killers[0] = best_move;
            }
            if (ply > 0 && !is_none(thread->frames[ply - 1].move)) {
                const ModernFrame &before = thread->frames[ply - 1];
                thread->counters[before.piece][before.move.dst] = best_move;
            }
            history_add(&thread->history[color][best_move.src][best_move.dst], bonus);
            for (int i = 0; i < quiet_count; i++)
                history_add(&thread->history[color][quiets[i].src][quiets[i].dst], -bonus);
        } else if (is_capture(board, best_move)) {
            const int piece = board->squares[best_move.src];
            history_add(
                &thread->capture_history[piece][best_move.dst][victim_kind(board, best_move)],
                bonus);
        }
        for (int i = 0; i < capture_count; i++) {
            const int piece = board->squares[captures[i].src];
            history_add(
                &thread->capture_history[piece][captures[i].dst][victim_kind(board, captures[i])],
                -bonus);
        }
    }
    const int bound = best >= beta ? TT_LOWER : best > old_alpha ? TT_EXACT : TT_UPPER;
    tt_store(board->hash, depth, score_to_tt(best, ply), frame.eval, bound, &best_move);
    return best;
}

} // namespace

int modern_evaluate(ModernThread *, const Board *board) {
    const int v = evaluate(board) + evaluate_pawns(board);
    return std::clamp(v, -MODERN_MATE_BOUND + 1, MODERN_MATE_BOUND - 1);
}

int modern_quiesce(ModernThread *thread, Board *board, int ply, int alpha, int beta) {
    thread->frames[ply].checked = -1;
    return quiesce<true>(thread, board, ply, alpha, beta);
}

int modern_root_search(ModernThread *thread, Board *board, int depth, int alpha, int beta) {
    Search *search = thread->search;
    search->nodes++;
    ModernFrame &frame = thread->frames[0];
    frame.pv_length = 0;
    frame.eval = is_check(board) ? MODERN_INF : modern_evaluate(thread, board);
    thread->frames[1].killers[0] = thread->frames[1].killers[1] = Move{0, 0, 0};
    int best = -MODERN_INF;
    const int old_alpha = alpha;
    Undo undo;
    for (int i = thread->root_first; i < thread->root_count; i++) {
        ModernRootMove &root = thread->roots[i];
        const Move move = root.move;
        const uint64_t nodes_before = search->nodes;
        const bool capture = is_capture(board, move);
        if (thread->print_currmove)
            modern_print_currmove(thread, board, &move, i - thread->root_first + 1);
        prefetch_child(board, move);
        do_move(board, &move, &undo);
        search_line_push(search, board, 1,
                         (undo.piece & 7) == PAWN || capture || undo.capture != EMPTY);
        frame.move = move;
        frame.piece = undo.piece;
        const bool gives_check = is_check(board) != 0;
        thread->frames[1].checked = gives_check;
        const int new_depth = depth - 1 + (gives_check ? 1 : 0);
        const int n = i - thread->root_first + 1;
        int score;
        if (n == 1) {
            score = -pvs<true>(thread, board, new_depth, 1, -beta, -alpha, false);
        } else {
            int r = 0;
            if (depth >= 3 && !capture && !move.promotion && n > 3)
                r = std::clamp(LMR.r[std::min(depth, 63)][std::min(n, 63)] - 1, 0, new_depth - 1);
            score = -pvs<false>(thread, board, new_depth - r, 1, -alpha - 1, -alpha, true);
            if (score > alpha && r > 0)
                score = -pvs<false>(thread, board, new_depth, 1, -alpha - 1, -alpha, false);
            if (score > alpha && score < beta)
                score = -pvs<true>(thread, board, new_depth, 1, -beta, -alpha, false);
        }
        undo_move(board, &move, &undo);
        if (search_stopped(search)) return 0;
        root.nodes += search->nodes - nodes_before;
        if (n == 1 || score > alpha) {
            root.score = score;
            const ModernFrame &c = thread->frames[1];
            root.pv[0] = move;
            std::memcpy(root.pv + 1, c.pv, sizeof(Move) * static_cast<size_t>(c.pv_length));
            root.pv_length = c.pv_length + 1;
        } else {
            root.score = -MODERN_INF; // below the best: its order is the last depth's
        }
        if (score > best) {
            best = score;
            if (score > alpha) {
                alpha = score;
                frame.pv[0] = move;
                frame.pv_length = 1;
                // The move that raised alpha leads the next depth.
                if (i > thread->root_first) {
                    ModernRootMove raised = root;
                    std::memmove(
                        &thread->roots[thread->root_first + 1], &thread->roots[thread->root_first],
                        sizeof(ModernRootMove) * static_cast<size_t>(i - thread->root_first));
                    thread->roots[thread->root_first] = raised;
                }
                if (score >= beta) break;
            }
        }
    }
    const ModernRootMove &lead = thread->roots[thread->root_first];
    const int bound = best >= beta ? TT_LOWER : best > old_alpha ? TT_EXACT : TT_UPPER;
    // Several lines store only the first line's result.
    if (thread->root_first == 0)
        tt_store(board->hash, depth, score_to_tt(best, 0), frame.eval, bound, &lead.move);
    return best;
}

void modern_thread_clear(ModernThread *thread) {
    std::memset(thread->history, 0, sizeof thread->history);
    std::memset(thread->capture_history, 0, sizeof thread->capture_history);
    std::memset(static_cast<void *>(thread->counters), 0, sizeof thread->counters);
    for (ModernFrame &f : thread->frames) {
        f.killers[0] = f.killers[1] = Move{0, 0, 0};
        f.eval = MODERN_INF;
        f.move = Move{0, 0, 0};
        f.pv_length = 0;
    }
}
