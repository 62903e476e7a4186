// SPDX-License-Identifier: GPL-3.0-or-later
#include "move.h"

namespace {
constexpr int A1 = 0, C1 = 2, D1 = 3, E1 = 4, F1 = 5, G1 = 6, H1 = 7;
constexpr int A8 = 56, C8 = 58, D8 = 59, E8 = 60, F8 = 61, G8 = 62, H8 = 63;

// Both rights of a colour (index piece >> 4), which any move of its king ends.
constexpr int KING_RIGHTS[2] = {CASTLE_WHITE_KING | CASTLE_WHITE_QUEEN,
                                CASTLE_BLACK_KING | CASTLE_BLACK_QUEEN};

// The rook's hop of each castling, by the king's destination: it goes with a
// move of `king` (a piece code) from `king_from`, and looks at neither rook
// square. Other destinations hold EMPTY there and never match.
struct RookHop {
    uint8_t king, king_from, rook_from, rook_to;
};
constexpr std::array<RookHop, 64> make_rook_hops() {
    std::array<RookHop, 64> h{};
    h[G1] = {WHITE | KING, E1, H1, F1};
    h[C1] = {WHITE | KING, E1, A1, D1};
    h[G8] = {BLACK | KING, E8, H8, F8};
    h[C8] = {BLACK | KING, E8, A8, D8};
    return h;
}
constexpr std::array<RookHop, 64> ROOK_HOPS = make_rook_hops();

using board_detail::Keys;

// Above every piece code, so that taking such a castle back finds its way at once.
constexpr int CASTLED = UNDO_CASTLED;

// Returns the right by which the king of US on `src` castles onto its rook
// on `dst`: a right of US with that rook, whose landing squares hold nothing
// but the two (the generator tests the rest); -1 when the move is none.
template <int US>
inline int castle_by_rook(const Board *b, int piece, int capture, int src, int dst) {
    if (piece != (US | KING) || capture != (US | ROOK)) return -1;
    const int right = 2 * (US >> 4) + (dst < src);
    if (!(b->castle & (1 << right)) || b->castle_rook[right] != dst) return -1;
    for (int sq : {CASTLE_KING_TO[right], CASTLE_ROOK_TO[right]})
        if (b->squares[sq] != EMPTY && sq != src && sq != dst) return -1;
    return right;
}

// Takes `piece` of colour `side` off `sq`, or puts it on the empty `sq`.
inline void lift(Board *b, Keys *k, int sq, int piece, int side) {
    b->squares[sq] = EMPTY;
    board_detail::toggle(b, k, sq, piece, -1, side);
}
inline void place(Board *b, Keys *k, int sq, int piece, int side) {
    b->squares[sq] = piece;
    board_detail::toggle(b, k, sq, piece, 1, side);
}

// The moves of a position a game can reach: the side to move's own piece
// onto an empty square or an enemy piece. piece ^ US lies in 1..6 exactly
// when `piece` is one of US's pieces; likewise for THEM.
template <int US> inline bool fits(int piece, int capture) {
    return static_cast<unsigned>((piece ^ US) - 1) < 6u &&
           (capture == EMPTY || static_cast<unsigned>((capture ^ US ^ BLACK) - 1) < 6u);
}

// The rules of the moving piece after its step, by its own colour SIDE (the
// side to move's, except on made-up positions): a double push sets ep, a pawn
// arriving on the old ep square takes the pawn behind it, a king move ends
// its side's rights and a castling king takes its rook along. The extra
// squares go square by square, whatever stands there.
template <int SIDE>
inline void piece_rules(Board *board, Keys *keys, int piece, int src, int dst, bb_t old_ep) {
    constexpr int AHEAD = SIDE == WHITE ? 8 : -8;
    constexpr int HOME = SIDE == WHITE ? 1 : 6, PUSHED = SIDE == WHITE ? 3 : 4; // ranks
    if (piece == (SIDE | PAWN)) {
        if (src / 8 == HOME && dst / 8 == PUSHED) board->ep = 1ULL << (src + AHEAD);
        if (old_ep == (1ULL << dst)) board_detail::set(board, keys, dst - AHEAD, EMPTY);
    } else if (piece == (SIDE | KING)) {
        board->castle &= ~KING_RIGHTS[SIDE >> 4];
        const RookHop &hop = ROOK_HOPS[dst];
        if (hop.king == piece && hop.king_from == src) {
            board_detail::set(board, keys, hop.rook_from, EMPTY);
            board_detail::set(board, keys, hop.rook_to, SIDE | ROOK);
        }
    }
}

// Takes back the extra squares of piece_rules<SIDE>.
template <int SIDE>
inline void take_back_rules(Board *board, Keys *keys, int piece, int src, int dst, bb_t old_ep) {
    constexpr int AHEAD = SIDE == WHITE ? 8 : -8;
    if (piece == (SIDE | PAWN)) {
        if (old_ep == (1ULL << dst))
            board_detail::set(board, keys, dst - AHEAD, (SIDE ^ BLACK) | PAWN);
    } else if (piece == (SIDE | KING)) {
        const RookHop &hop = ROOK_HOPS[dst];
        if (hop.king == piece && hop.king_from == src) {
            board_detail::set(board, keys, hop.rook_from, SIDE | ROOK);
            board_detail::set(board, keys, hop.rook_to, EMPTY);
        }
    }
}

// The end of every make and unmake: the other side to move, and both keys
// written once from the squares' keys and the state (rights, en passant,
// colour) as it now stands.
inline void finish_move(Board *board, const Keys &keys, uint64_t old_state) {
    board->color ^= BLACK;
    const uint64_t state = old_state ^ HASH_COLOR ^ board_state_key(board);
    board->hash = keys.hash ^ state;
    board->pawn_hash = keys.pawn_hash ^ state;
    CHECK(board_is_consistent(board));
}

// One path for every move; US is the side to move. Moves a FEN allows that
// do not fit step square by square through board_detail::set. The keys are
// read once and written once: a store of one closely followed by a load of
// both would stall.
template <int US> void play(Board *board, const Move *move, Undo *undo) {
    constexpr int THEM = US ^ BLACK, OURS = US >> 4, THEIRS = THEM >> 4;
    const int src = move->src, dst = move->dst;
    CHECK(src < 64 && dst < 64);
    const int piece = board->squares[src], capture = board->squares[dst];
    undo->piece = static_cast<uint8_t>(piece);
    undo->capture = static_cast<uint8_t>(capture);
    undo->castle = static_cast<uint8_t>(board->castle);
    undo->ep = board->ep;
    const uint64_t old_state = board_state_key(board);
    Keys keys = {board->hash, board->pawn_hash};
    if (fits<US>(piece, capture)) [[likely]] {
        if (capture != EMPTY) lift(board, &keys, dst, capture, THEIRS);
        if (move->promotion) {
            lift(board, &keys, src, piece, OURS);
            place(board, &keys, dst, move->promotion | US, OURS);
        } else {
            board_detail::shift(board, &keys, src, dst, piece, OURS);
        }
    } else if (const int right = castle_by_rook<US>(board, piece, capture, src, dst); right >= 0) {
        // Both leave before either lands: each may land on the other's square.
        lift(board, &keys, src, piece, OURS);
        lift(board, &keys, dst, capture, OURS);
        place(board, &keys, CASTLE_KING_TO[right], piece, OURS);
        place(board, &keys, CASTLE_ROOK_TO[right], capture, OURS);
        undo->capture = static_cast<uint8_t>(capture | CASTLED);
        board->ep = 0;
        board->castle &= ~KING_RIGHTS[OURS];
        finish_move(board, keys, old_state);
        return;
    } else {
        board_detail::set(board, &keys, src, EMPTY);
        board_detail::set(board, &keys, dst, move->promotion ? (move->promotion | US) : piece);
    }
    board->ep = 0;
    if ((piece & BLACK) == US)
        piece_rules<US>(board, &keys, piece, src, dst, undo->ep);
    else
        piece_rules<THEM>(board, &keys, piece, src, dst, undo->ep);
    board->castle &= board->castle_keep[src] & board->castle_keep[dst];
    finish_move(board, keys, old_state);
}

// Takes back what play<US> did, in reverse: US is the side that moved.
template <int US> void unplay(Board *board, const Move *move, const Undo *undo) {
    constexpr int THEM = US ^ BLACK, OURS = US >> 4, THEIRS = THEM >> 4;
    const int src = move->src, dst = move->dst;
    CHECK(src < 64 && dst < 64);
    const int piece = undo->piece, capture = undo->capture;
    const uint64_t old_state = board_state_key(board);
    Keys keys = {board->hash, board->pawn_hash};
    if (fits<US>(piece, capture)) [[likely]] {
        if (move->promotion) {
            lift(board, &keys, dst, move->promotion | US, OURS);
            place(board, &keys, src, piece, OURS);
        } else {
            board_detail::shift(board, &keys, dst, src, piece, OURS);
        }
        if (capture != EMPTY) place(board, &keys, dst, capture, THEIRS);
    } else if (capture & CASTLED) {
        const int right = 2 * OURS + (dst < src), rook = capture & ~CASTLED;
        lift(board, &keys, CASTLE_KING_TO[right], piece, OURS);
        lift(board, &keys, CASTLE_ROOK_TO[right], rook, OURS);
        place(board, &keys, src, piece, OURS);
        place(board, &keys, dst, rook, OURS);
        board->ep = undo->ep;
        board->castle = undo->castle;
        finish_move(board, keys, old_state);
        return;
    } else {
        board_detail::set(board, &keys, src, piece);
        board_detail::set(board, &keys, dst, capture);
    }
    board->ep = undo->ep;
    board->castle = undo->castle;
    if ((piece & BLACK) == US)
        take_back_rules<US>(board, &keys, piece, src, dst, undo->ep);
    else
        take_back_rules<THEM>(board, &keys, piece, src, dst, undo->ep);
    finish_move(board, keys, old_state);
}
} // namespace

void do_move(Board *board, const Move *move, Undo *undo) {
    if (board->color)
        play<BLACK>(board, move, undo);
    else
        play<WHITE>(board, move, undo);
}

void make_move(Board *board, const Move *move) {
    Undo undo;
    do_move(board, move, &undo);
}

void undo_move(Board *board, const Move *move, const Undo *undo) {
    if (board->color)
        unplay<WHITE>(board, move, undo);
    else
        unplay<BLACK>(board, move, undo);
}

void do_null_move(Board *board, Undo *undo) {
    const uint64_t old_state = board_state_key(board);
    undo->ep = board->ep;
    board->ep = 0;
    board->color ^= BLACK;
    board_xor_keys(board, old_state ^ HASH_COLOR ^ board_state_key(board));
    CHECK(board_is_consistent(board));
}

void undo_null_move(Board *board, const Undo *undo) {
    const uint64_t old_state = board_state_key(board);
    board->color ^= BLACK;
    board->ep = undo->ep;
    board_xor_keys(board, old_state ^ HASH_COLOR ^ board_state_key(board));
    CHECK(board_is_consistent(board));
}
