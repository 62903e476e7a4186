// SPDX-License-Identifier: GPL-3.0-or-later
#include "gen.h"

#include <bit>

#include "bb.h"
#include "move.h"

namespace {
constexpr bb_t RANK_1 = 0x00000000000000FFULL;
constexpr bb_t RANK_4 = 0x00000000FF000000ULL;
constexpr bb_t RANK_5 = 0x000000FF00000000ULL;
constexpr bb_t RANK_8 = 0xFF00000000000000ULL;
// Wrap-around guards for the diagonal pawn shifts: drop the file a shift
// would have carried in from the opposite edge.
constexpr bb_t NOT_H_FILE_UP = 0x7F7F7F7F7F7F7F00ULL;
constexpr bb_t NOT_A_FILE_UP = 0xFEFEFEFEFEFEFE00ULL;
constexpr bb_t NOT_A_FILE_DOWN = 0x00FEFEFEFEFEFEFEULL;
constexpr bb_t NOT_H_FILE_DOWN = 0x007F7F7F7F7F7F7FULL;

inline Move *put(Move *m, int src, int dst, int promotion = 0) {
    m->src = static_cast<uint8_t>(src);
    m->dst = static_cast<uint8_t>(dst);
    m->promotion = static_cast<uint8_t>(promotion);
    return m + 1;
}

// Targets of a pawn set; `delta` is dst - src. Last-rank targets give the
// four promotions (queen, rook, bishop, knight) when `promote` is set.
inline Move *emit_pawn_set(Move *m, bb_t targets, int delta, bb_t last_rank, bool promote) {
    while (targets) {
        int dst = std::countr_zero(targets);
        targets &= targets - 1;
        int src = dst - delta;
        if (promote && ((1ULL << dst) & last_rank)) {
            m = put(m, src, dst, QUEEN);
            m = put(m, src, dst, ROOK);
            m = put(m, src, dst, BISHOP);
            m = put(m, src, dst, KNIGHT);
        } else {
            m = put(m, src, dst);
        }
    }
    return m;
}

inline Move *emit_targets(Move *m, int src, bb_t targets) {
    while (targets) {
        m = put(m, src, std::countr_zero(targets));
        targets &= targets - 1;
    }
    return m;
}

template <int KIND> inline bb_t piece_attacks(int sq, bb_t occ) {
    if constexpr (KIND == KNIGHT)
        return bb_knight(sq);
    else if constexpr (KIND == BISHOP)
        return bb_bishop(sq, occ);
    else if constexpr (KIND == ROOK)
        return bb_rook(sq, occ);
    else if constexpr (KIND == QUEEN)
        return bb_queen(sq, occ);
    else
        return bb_king(sq);
}

template <int KIND> inline Move *emit_piece(Move *m, bb_t sources, bb_t targets, bb_t occ) {
    while (sources) {
        int src = std::countr_zero(sources);
        sources &= sources - 1;
        m = emit_targets(m, src, piece_attacks<KIND>(src, occ) & targets);
    }
    return m;
}

// The piece bitboard of a colour and kind, resolved at compile time.
template <int COLOR> inline bb_t pieces(const Board *b, int kind) {
    constexpr bool W = COLOR == WHITE;
    switch (kind) {
    case PAWN: return W ? b->white_pawns : b->black_pawns;
    case KNIGHT: return W ? b->white_knights : b->black_knights;
    case BISHOP: return W ? b->white_bishops : b->black_bishops;
    case ROOK: return W ? b->white_rooks : b->black_rooks;
    case QUEEN: return W ? b->white_queens : b->black_queens;
    default: return W ? b->white_kings : b->black_kings;
    }
}

template <int COLOR> Move *pawn_moves(const Board *b, Move *m) {
    bb_t empty = ~b->all;
    if constexpr (COLOR == WHITE) {
        bb_t p = b->white_pawns, enemy = b->black | b->ep;
        bb_t single = (p << 8) & empty;
        bb_t dbl = (single << 8) & empty & RANK_4;
        m = emit_pawn_set(m, single, 8, RANK_8, true);
        m = emit_pawn_set(m, dbl, 16, RANK_8, false);
        m = emit_pawn_set(m, (p << 7) & enemy & NOT_H_FILE_UP, 7, RANK_8, true);
        m = emit_pawn_set(m, (p << 9) & enemy & NOT_A_FILE_UP, 9, RANK_8, true);
    } else {
        bb_t p = b->black_pawns, enemy = b->white | b->ep;
        bb_t single = (p >> 8) & empty;
        bb_t dbl = (single >> 8) & empty & RANK_5;
        m = emit_pawn_set(m, single, -8, RANK_1, true);
        m = emit_pawn_set(m, dbl, -16, RANK_1, false);
        m = emit_pawn_set(m, (p >> 7) & enemy & NOT_A_FILE_DOWN, -7, RANK_1, true);
        m = emit_pawn_set(m, (p >> 9) & enemy & NOT_H_FILE_DOWN, -9, RANK_1, true);
    }
    return m;
}

template <int COLOR> Move *pawn_attacks_against(const Board *b, Move *m, bb_t mask) {
    if constexpr (COLOR == WHITE) {
        bb_t p = b->white_pawns;
        m = emit_pawn_set(m, (p << 7) & NOT_H_FILE_UP & mask, 7, 0, false);
        m = emit_pawn_set(m, (p << 9) & NOT_A_FILE_UP & mask, 9, 0, false);
    } else {
        bb_t p = b->black_pawns;
        m = emit_pawn_set(m, (p >> 7) & NOT_A_FILE_DOWN & mask, -7, 0, false);
        m = emit_pawn_set(m, (p >> 9) & NOT_H_FILE_DOWN & mask, -9, 0, false);
    }
    return m;
}

template <int COLOR> Move *attacks_against(const Board *b, Move *m, bb_t mask) {
    m = pawn_attacks_against<COLOR>(b, m, mask);
    m = emit_piece<KNIGHT>(m, pieces<COLOR>(b, KNIGHT), mask, b->all);
    m = emit_piece<BISHOP>(m, pieces<COLOR>(b, BISHOP), mask, b->all);
    m = emit_piece<ROOK>(m, pieces<COLOR>(b, ROOK), mask, b->all);
    m = emit_piece<QUEEN>(m, pieces<COLOR>(b, QUEEN), mask, b->all);
    return emit_piece<KING>(m, pieces<COLOR>(b, KING), mask, b->all);
}

// Returns the pieces of colour THEM that attack `sq` over occupancy `occ`.
template <int THEM> inline bb_t attackers(const Board *b, int sq, bb_t occ) {
    constexpr int US = THEM ^ BLACK;
    bb_t bit = 1ULL << sq;
    bb_t pawn_from = US == WHITE ? ((bit << 7) & NOT_H_FILE_UP) | ((bit << 9) & NOT_A_FILE_UP)
                                 : ((bit >> 7) & NOT_A_FILE_DOWN) | ((bit >> 9) & NOT_H_FILE_DOWN);
    bb_t q = pieces<THEM>(b, QUEEN);
    return (pawn_from & pieces<THEM>(b, PAWN)) | (bb_knight(sq) & pieces<THEM>(b, KNIGHT)) |
           (bb_king(sq) & pieces<THEM>(b, KING)) |
           (bb_bishop(sq, occ) & (pieces<THEM>(b, BISHOP) | q)) |
           (bb_rook(sq, occ) & (pieces<THEM>(b, ROOK) | q));
}

// Counts the moves attacks_against<COLOR> would write: every (attacker,
// target) pair, that is the attackers of each square of the mask. A mask of
// one square (a king) is the common case.
template <int COLOR> int count_attacks(const Board *b, bb_t mask) {
    int count = 0;
    for (; mask; mask &= mask - 1)
        count += std::popcount(attackers<COLOR>(b, std::countr_zero(mask), b->all));
    return count;
}

// The rights of a colour, as CASTLE_ bits.
template <int COLOR> constexpr int SIDE_RIGHTS = COLOR == WHITE ? 3 : 12;

// Castling by the general rule of Chess960, which the standard squares obey
// too: the king and the right's rook on the home rank, every square either
// passes through or lands on empty but for those two, and no square of the
// king's way attacked, with the rook lifted (a queen behind it would
// otherwise hide). The landing square is tested here as well. A castle of
// the standard squares is written as the king's step (e1g1), any other as
// the king taking its rook (f1h1), which no other move does.
template <int COLOR> Move *castles_any(const Board *b, Move *m) {
    constexpr int THEM = COLOR ^ BLACK, SIDE = COLOR >> 4;
    constexpr bb_t HOME = COLOR == WHITE ? RANK_1 : RANK_8;
    const bb_t kings = pieces<COLOR>(b, KING) & HOME;
    if (std::popcount(kings) != 1) return m;
    const int k = std::countr_zero(kings);
    for (int right = 2 * SIDE; right < 2 * SIDE + 2; right++) { // king side first
        if (!(b->castle & (1 << right))) continue;
        const int r = b->castle_rook[right];
        const bool king_side = (right & 1) == 0;
        if (b->squares[r] != (COLOR | ROOK) || (king_side ? r <= k : r >= k)) continue;
        const int king_to = CASTLE_KING_TO[right], rook_to = CASTLE_ROOK_TO[right];
        const bb_t way = bb_between(k, king_to) | (1ULL << king_to) | (1ULL << k);
        const bb_t both = (1ULL << k) | (1ULL << r);
        const bb_t needed = (way | bb_between(r, rook_to) | (1ULL << rook_to)) & ~both;
        if (b->all & needed) continue;
        const bb_t occ = b->all ^ (1ULL << r);
        bool safe = true;
        for (bb_t w = way; w && safe; w &= w - 1)
            safe = !attackers<THEM>(b, std::countr_zero(w), occ);
        if (!safe) continue;
        const bool standard = k == 4 + 56 * SIDE && r == CASTLE_CORNER[right];
        m = put(m, k, standard ? king_to : r);
    }
    return m;
}

template <int COLOR> Move *king_castles(const Board *b, Move *m) {
    if (b->castle & b->castle_odd & SIDE_RIGHTS<COLOR>) [[unlikely]]
        return castles_any<COLOR>(b, m);
    constexpr int THEM = COLOR ^ BLACK;
    constexpr int KING_RIGHT = COLOR == WHITE ? CASTLE_WHITE_KING : CASTLE_BLACK_KING;
    constexpr int QUEEN_RIGHT = COLOR == WHITE ? CASTLE_WHITE_QUEEN : CASTLE_BLACK_QUEEN;
    constexpr int SHIFT = COLOR == WHITE ? 0 : 56;
    constexpr int E = 4 + SHIFT;
    if ((b->castle & KING_RIGHT) && !(b->all & (0x60ULL << SHIFT)) &&
        count_attacks<THEM>(b, 0x30ULL << SHIFT) == 0)
        m = put(m, E, E + 2);
    if ((b->castle & QUEEN_RIGHT) && !(b->all & (0x0EULL << SHIFT)) &&
        count_attacks<THEM>(b, 0x18ULL << SHIFT) == 0)
        m = put(m, E, E - 2);
    return m;
}

template <int COLOR> int side_moves_all(const Board *b, Move *moves) {
    bb_t targets = ~(COLOR == WHITE ? b->white : b->black);
    Move *m = pawn_moves<COLOR>(b, moves);
    m = emit_piece<KNIGHT>(m, pieces<COLOR>(b, KNIGHT), targets, b->all);
    m = emit_piece<BISHOP>(m, pieces<COLOR>(b, BISHOP), targets, b->all);
    m = emit_piece<ROOK>(m, pieces<COLOR>(b, ROOK), targets, b->all);
    m = emit_piece<QUEEN>(m, pieces<COLOR>(b, QUEEN), targets, b->all);
    m = emit_piece<KING>(m, pieces<COLOR>(b, KING), targets, b->all);
    m = king_castles<COLOR>(b, m);
    return static_cast<int>(m - moves);
}

// Returns a bound on the side's pseudo-legal moves: a queen has at most 27,
// a rook 14, a bishop 13, a knight 8, a pawn 12 (three targets, four
// promotions each), a king 8, and castling adds 2.
template <int COLOR> inline int move_bound(const Board *b) {
    return 27 * std::popcount(pieces<COLOR>(b, QUEEN)) +
           14 * std::popcount(pieces<COLOR>(b, ROOK)) +
           13 * std::popcount(pieces<COLOR>(b, BISHOP)) +
           8 * std::popcount(pieces<COLOR>(b, KNIGHT)) +
           12 * std::popcount(pieces<COLOR>(b, PAWN)) + 8 * std::popcount(pieces<COLOR>(b, KING)) +
           2;
}

// A made-up position (a FEN with a dozen queens) can have more moves than a
// list holds: its moves go to a list of their own, cut at MAX_MOVES. Game
// material stays below the bound until the fifth queen.
template <int COLOR> int side_moves(const Board *b, Move *moves) {
    if (move_bound<COLOR>(b) <= MAX_MOVES) return side_moves_all<COLOR>(b, moves);
    Move all[64 * 27 + 2];
    int n = side_moves_all<COLOR>(b, all);
    if (n > MAX_MOVES) n = MAX_MOVES;
    for (int i = 0; i < n; i++) moves[i] = all[i];
    return n;
}

template <int COLOR, int KIND> int kind_moves(const Board *b, Move *moves) {
    bb_t targets = ~(COLOR == WHITE ? b->white : b->black);
    return static_cast<int>(emit_piece<KIND>(moves, pieces<COLOR>(b, KIND), targets, b->all) -
                            moves);
}

template <int COLOR, int KIND> int kind_attacks(const Board *b, Move *moves, bb_t mask) {
    return static_cast<int>(emit_piece<KIND>(moves, pieces<COLOR>(b, KIND), mask, b->all) - moves);
}

inline int count(const Move *end, const Move *start) {
    return static_cast<int>(end - start);
}
} // namespace

int gen_moves(const Board *board, Move *moves) {
    return board->color ? side_moves<BLACK>(board, moves) : side_moves<WHITE>(board, moves);
}
int gen_white_moves(const Board *board, Move *moves) {
    return side_moves<WHITE>(board, moves);
}
int gen_black_moves(const Board *board, Move *moves) {
    return side_moves<BLACK>(board, moves);
}

int gen_white_pawn_moves(const Board *b, Move *moves) {
    return count(pawn_moves<WHITE>(b, moves), moves);
}
int gen_black_pawn_moves(const Board *b, Move *moves) {
    return count(pawn_moves<BLACK>(b, moves), moves);
}
int gen_white_knight_moves(const Board *b, Move *moves) {
    return kind_moves<WHITE, KNIGHT>(b, moves);
}
int gen_black_knight_moves(const Board *b, Move *moves) {
    return kind_moves<BLACK, KNIGHT>(b, moves);
}
int gen_white_bishop_moves(const Board *b, Move *moves) {
    return kind_moves<WHITE, BISHOP>(b, moves);
}
int gen_black_bishop_moves(const Board *b, Move *moves) {
    return kind_moves<BLACK, BISHOP>(b, moves);
}
int gen_white_rook_moves(const Board *b, Move *moves) {
    return kind_moves<WHITE, ROOK>(b, moves);
}
int gen_black_rook_moves(const Board *b, Move *moves) {
    return kind_moves<BLACK, ROOK>(b, moves);
}
int gen_white_queen_moves(const Board *b, Move *moves) {
    return kind_moves<WHITE, QUEEN>(b, moves);
}
int gen_black_queen_moves(const Board *b, Move *moves) {
    return kind_moves<BLACK, QUEEN>(b, moves);
}
int gen_white_king_moves(const Board *b, Move *moves) {
    return kind_moves<WHITE, KING>(b, moves);
}
int gen_black_king_moves(const Board *b, Move *moves) {
    return kind_moves<BLACK, KING>(b, moves);
}
int gen_white_king_castles(const Board *b, Move *moves) {
    return count(king_castles<WHITE>(b, moves), moves);
}
int gen_black_king_castles(const Board *b, Move *moves) {
    return count(king_castles<BLACK>(b, moves), moves);
}

int gen_knight_moves(Move *moves, bb_t sources, bb_t targets) {
    return count(emit_piece<KNIGHT>(moves, sources, targets, 0), moves);
}
int gen_king_moves(Move *moves, bb_t sources, bb_t targets) {
    return count(emit_piece<KING>(moves, sources, targets, 0), moves);
}
int gen_bishop_moves(Move *moves, bb_t sources, bb_t targets, bb_t occupancy) {
    return count(emit_piece<BISHOP>(moves, sources, targets, occupancy), moves);
}
int gen_rook_moves(Move *moves, bb_t sources, bb_t targets, bb_t occupancy) {
    return count(emit_piece<ROOK>(moves, sources, targets, occupancy), moves);
}
int gen_queen_moves(Move *moves, bb_t sources, bb_t targets, bb_t occupancy) {
    return count(emit_piece<QUEEN>(moves, sources, targets, occupancy), moves);
}

int gen_white_pawn_attacks_against(const Board *b, Move *moves, bb_t mask) {
    return count(pawn_attacks_against<WHITE>(b, moves, mask), moves);
}
int gen_black_pawn_attacks_against(const Board *b, Move *moves, bb_t mask) {
    return count(pawn_attacks_against<BLACK>(b, moves, mask), moves);
}
int gen_white_knight_attacks_against(const Board *b, Move *m, bb_t mask) {
    return kind_attacks<WHITE, KNIGHT>(b, m, mask);
}
int gen_black_knight_attacks_against(const Board *b, Move *m, bb_t mask) {
    return kind_attacks<BLACK, KNIGHT>(b, m, mask);
}
int gen_white_bishop_attacks_against(const Board *b, Move *m, bb_t mask) {
    return kind_attacks<WHITE, BISHOP>(b, m, mask);
}
int gen_black_bishop_attacks_against(const Board *b, Move *m, bb_t mask) {
    return kind_attacks<BLACK, BISHOP>(b, m, mask);
}
int gen_white_rook_attacks_against(const Board *b, Move *m, bb_t mask) {
    return kind_attacks<WHITE, ROOK>(b, m, mask);
}
int gen_black_rook_attacks_against(const Board *b, Move *m, bb_t mask) {
    return kind_attacks<BLACK, ROOK>(b, m, mask);
}
int gen_white_queen_attacks_against(const Board *b, Move *m, bb_t mask) {
    return kind_attacks<WHITE, QUEEN>(b, m, mask);
}
int gen_black_queen_attacks_against(const Board *b, Move *m, bb_t mask) {
    return kind_attacks<BLACK, QUEEN>(b, m, mask);
}
int gen_white_king_attacks_against(const Board *b, Move *m, bb_t mask) {
    return kind_attacks<WHITE, KING>(b, m, mask);
}
int gen_black_king_attacks_against(const Board *b, Move *m, bb_t mask) {
    return kind_attacks<BLACK, KING>(b, m, mask);
}
int gen_white_attacks_against(const Board *b, Move *moves, bb_t mask) {
    return count(attacks_against<WHITE>(b, moves, mask), moves);
}
int gen_black_attacks_against(const Board *b, Move *moves, bb_t mask) {
    return count(attacks_against<BLACK>(b, moves, mask), moves);
}
int gen_white_attacks(const Board *b, Move *moves) {
    return gen_white_attacks_against(b, moves, b->black);
}
int gen_black_attacks(const Board *b, Move *moves) {
    return gen_black_attacks_against(b, moves, b->white);
}
int gen_white_checks(const Board *b, Move *moves) {
    return gen_white_attacks_against(b, moves, b->black_kings);
}
int gen_black_checks(const Board *b, Move *moves) {
    return gen_black_attacks_against(b, moves, b->white_kings);
}

int count_attacks_against(const Board *board, int attacker, bb_t mask) {
    return attacker ? count_attacks<BLACK>(board, mask) : count_attacks<WHITE>(board, mask);
}

int gen_attacks(const Board *board, Move *moves) {
    return board->color ? gen_black_attacks_against(board, moves, board->white)
                        : gen_white_attacks_against(board, moves, board->black);
}

int gen_checks(const Board *board, Move *moves) {
    return board->color ? gen_black_attacks_against(board, moves, board->white_kings)
                        : gen_white_attacks_against(board, moves, board->black_kings);
}

int is_check(const Board *board) {
    return board->color ? count_attacks<WHITE>(board, board->black_kings)
                        : count_attacks<BLACK>(board, board->white_kings);
}

int is_illegal(const Board *board) {
    return board->color ? count_attacks<BLACK>(board, board->white_kings)
                        : count_attacks<WHITE>(board, board->black_kings);
}

namespace {

// Counts the legal moves among `n` pseudo-legal ones by making each.
int count_by_making(Board *board, const Move *moves, int n) {
    int legal = 0;
    Undo undo;
    for (int i = 0; i < n; i++) {
        do_move(board, &moves[i], &undo);
        legal += is_illegal(board) == 0;
        undo_move(board, &moves[i], &undo);
    }
    return legal;
}

// What the counters below share about the side to move's lone king.
struct KingFrame {
    int ksq;      // the king's square
    bb_t occ;     // every piece
    bb_t ours;    // the side to move's pieces
    bb_t theirs;  // the opponent's pieces
    bb_t evasion; // the squares a move of another piece must reach (all when not in check)
    bb_t pinned;  // our pieces pinned to the king
};

// In check, the other pieces may only take a lone checker or step between it
// and the king; against two checkers only the king can move.
template <int US> inline bb_t evasion_squares(const Board *b, int ksq, bb_t occ) {
    bb_t checkers = attackers<US ^ BLACK>(b, ksq, occ);
    if (!checkers) return ~0ULL;
    if (checkers & (checkers - 1)) return 0;
    return checkers | bb_between(ksq, std::countr_zero(checkers));
}

// Our lone pieces between the king and an enemy slider on its line.
template <int US> inline bb_t pinned_pieces(const Board *b, const KingFrame &f) {
    constexpr int THEM = US ^ BLACK;
    bb_t queens = pieces<THEM>(b, QUEEN);
    bb_t snipers = (bb_rook(f.ksq, f.theirs) & (pieces<THEM>(b, ROOK) | queens)) |
                   (bb_bishop(f.ksq, f.theirs) & (pieces<THEM>(b, BISHOP) | queens));
    bb_t pinned = 0;
    for (; snipers; snipers &= snipers - 1) {
        bb_t between = bb_between(f.ksq, std::countr_zero(snipers)) & f.occ;
        if (between && !(between & (between - 1)) && (between & f.ours)) pinned |= between;
    }
    return pinned;
}

// Returns the frame of the side to move's lone king.
template <int US> inline KingFrame king_frame(const Board *b) {
    KingFrame f;
    f.ksq = std::countr_zero(pieces<US>(b, KING));
    f.occ = b->all;
    f.ours = US == WHITE ? b->white : b->black;
    f.theirs = f.occ & ~f.ours;
    f.evasion = evasion_squares<US>(b, f.ksq, f.occ);
    f.pinned = pinned_pieces<US>(b, f);
    return f;
}

// Knights, bishops, rooks and queens: a pinned knight never stays on its
// line, a pinned slider keeps to it.
template <int US> inline int count_piece_moves(const Board *b, const KingFrame &f) {
    const bb_t targets = ~f.ours & f.evasion;
    int count = 0;
    for (bb_t n = pieces<US>(b, KNIGHT) & ~f.pinned; n; n &= n - 1)
        count += std::popcount(bb_knight(std::countr_zero(n)) & targets);
    auto sliders = [&](bb_t set, auto attacks) {
        for (; set; set &= set - 1) {
            int src = std::countr_zero(set);
            bb_t t = attacks(src) & targets;
            if (f.pinned & (1ULL << src)) t &= bb_line(f.ksq, src);
            count += std::popcount(t);
        }
    };
    sliders(pieces<US>(b, BISHOP), [&](int sq) { return bb_bishop(sq, f.occ); });
    sliders(pieces<US>(b, ROOK), [&](int sq) { return bb_rook(sq, f.occ); });
    sliders(pieces<US>(b, QUEEN), [&](int sq) { return bb_queen(sq, f.occ); });
    return count;
}

// Calls sink(targets) for each of the four target sets of the pawns `p`:
// single pushes, double pushes, captures toward a, captures toward h.
template <int US, typename Sink>
inline void pawn_target_sets(bb_t p, const KingFrame &f, Sink sink) {
    bb_t empty = ~f.occ;
    if constexpr (US == WHITE) {
        bb_t single = (p << 8) & empty;
        sink(single);
        sink((single << 8) & empty & RANK_4);
        sink((p << 7) & f.theirs & NOT_H_FILE_UP);
        sink((p << 9) & f.theirs & NOT_A_FILE_UP);
    } else {
        bb_t single = (p >> 8) & empty;
        sink(single);
        sink((single >> 8) & empty & RANK_5);
        sink((p >> 7) & f.theirs & NOT_A_FILE_DOWN);
        sink((p >> 9) & f.theirs & NOT_H_FILE_DOWN);
    }
}

// Pawn moves but en passant: free pawns by whole sets (a last-rank target is
// four promotions), pinned pawns one by one, kept on their line.
template <int US> inline int count_pawn_moves(const Board *b, const KingFrame &f) {
    constexpr bb_t LAST = US == WHITE ? RANK_8 : RANK_1;
    int count = 0;
    auto add = [&](bb_t t) { count += std::popcount(t & ~LAST) + 4 * std::popcount(t & LAST); };
    bb_t pawns = pieces<US>(b, PAWN);
    pawn_target_sets<US>(pawns & ~f.pinned, f, [&](bb_t t) { add(t & f.evasion); });
    for (bb_t p = pawns & f.pinned; p; p &= p - 1) {
        int src = std::countr_zero(p);
        bb_t keep = bb_line(f.ksq, src) & f.evasion;
        pawn_target_sets<US>(1ULL << src, f, [&](bb_t t) { add(t & keep); });
    }
    return count;
}

// King steps: the destination must be safe with the king off its square.
template <int US> inline int count_king_steps(const Board *b, const KingFrame &f) {
    bb_t without_king = f.occ ^ (1ULL << f.ksq);
    int count = 0;
    for (bb_t t = bb_king(f.ksq) & ~f.ours; t; t &= t - 1)
        count += !attackers<US ^ BLACK>(b, std::countr_zero(t), without_king);
    return count;
}

// En passant empties two squares of one rank, which pins do not tell:
// each such capture is made.
template <int US> inline int count_en_passant(Board *b) {
    if (!b->ep) return 0;
    bb_t pawns = pieces<US>(b, PAWN);
    Move captures[2];
    int n = 0;
    int ep = std::countr_zero(b->ep);
    if constexpr (US == WHITE) {
        if ((pawns << 7) & b->ep & NOT_H_FILE_UP)
            captures[n++] = Move{uint8_t(ep - 7), uint8_t(ep), 0};
        if ((pawns << 9) & b->ep & NOT_A_FILE_UP)
            captures[n++] = Move{uint8_t(ep - 9), uint8_t(ep), 0};
    } else {
        if ((pawns >> 7) & b->ep & NOT_A_FILE_DOWN)
            captures[n++] = Move{uint8_t(ep + 7), uint8_t(ep), 0};
        if ((pawns >> 9) & b->ep & NOT_H_FILE_DOWN)
            captures[n++] = Move{uint8_t(ep + 9), uint8_t(ep), 0};
    }
    return count_by_making(b, captures, n);
}

// Castling: the standard squares' generator has tested the squares the
// king starts on and crosses; only the landing square is left. Rights that outlived their king
// (it was taken, in a made-up position with a second king) give castles from
// an empty square, which only making them can judge.
template <int US> inline int count_castles(Board *b, const KingFrame &f) {
    Move castles[2];
    // The general rule has tested every square already.
    if (b->castle & b->castle_odd & SIDE_RIGHTS<US>) [[unlikely]]
        return static_cast<int>(castles_any<US>(b, castles) - castles);
    int n = static_cast<int>(king_castles<US>(b, castles) - castles);
    if (n && f.ksq != castles[0].src) return count_by_making(b, castles, n);
    int count = 0;
    for (int i = 0; i < n; i++) count += !attackers<US ^ BLACK>(b, castles[i].dst, f.occ);
    return count;
}

template <int US> int count_legal(Board *b) {
    // Without exactly one king, or with an en-passant square that is occupied
    // or on a last rank (possible only from a FEN text, and overlapping the
    // ordinary captures), count by making the moves.
    bb_t odd_ep = b->ep & (b->all | RANK_1 | RANK_8);
    if (std::popcount(pieces<US>(b, KING)) != 1 || odd_ep) {
        Move moves[MAX_MOVES];
        return count_by_making(b, moves, side_moves<US>(b, moves));
    }
    const KingFrame f = king_frame<US>(b);
    return count_piece_moves<US>(b, f) + count_pawn_moves<US>(b, f) + count_king_steps<US>(b, f) +
           count_en_passant<US>(b) + count_castles<US>(b, f);
}
} // namespace

int gen_count_legal(Board *board) {
    return board->color ? count_legal<BLACK>(board) : count_legal<WHITE>(board);
}

int gen_legal_moves(Board *board, Move *moves) {
    Move pseudo[MAX_MOVES];
    int n = gen_moves(board, pseudo);
    int legal = 0;
    Undo undo;
    for (int i = 0; i < n; i++) {
        do_move(board, &pseudo[i], &undo);
        if (!is_illegal(board)) moves[legal++] = pseudo[i];
        undo_move(board, &pseudo[i], &undo);
    }
    return legal;
}

int has_legal_moves(Board *board) {
    return gen_count_legal(board);
}
