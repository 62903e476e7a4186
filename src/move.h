// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Making and unmaking moves with exact hash keys, and the ordering score of a
// move. Below the generator, whose legality tests make the moves; the text of
// moves, which needs the legal moves, is move_text.h's.

#include "board.h"

// Added to Undo::capture by a castle written as the king taking its rook.
constexpr int UNDO_CASTLED = 0x20;

struct Undo {
    uint8_t piece;   // piece code on src before the move
    uint8_t capture; // piece code on dst before the move (EMPTY for en passant), + UNDO_CASTLED
    uint8_t castle;  // castling rights before the move
    bb_t ep;         // en-passant bitboard before the move
};

// Plays `move` (squares 0..63, not checked) on the board and fills all four
// fields of `undo`. Any move is played as written: a promotion replaces
// whatever piece moves, a move from an empty square empties dst.
void do_move(Board *board, const Move *move, Undo *undo);
// Takes back the move do_move played with the same move and undo.
void undo_move(Board *board, const Move *move, const Undo *undo);
// Plays `move` exactly as do_move does, keeping nothing to take it back.
void make_move(Board *board, const Move *move);
// Passes the turn (clears ep, flips colour); saves ep into undo.
void do_null_move(Board *board, Undo *undo);
// Takes back the null move made with `undo`.
void undo_null_move(Board *board, const Undo *undo);

// Writes the keys of the position after `move` as far as its two squares and
// the turn tell: the piece leaves src, the placed piece (the promotion, if
// any) replaces what stood on dst, the colour flips and the old en-passant
// term goes. Changed castling rights, the pawn an en-passant capture takes,
// a new en-passant square and a castling rook are left out, so those moves
// get a wrong guess. Reads the board only; for prefetching table slots.
inline void move_child_keys(const Board *b, const Move *m, uint64_t *hash, uint64_t *pawn_hash) {
    CHECK(m->src < 64 && m->dst < 64 && m->promotion <= QUEEN);
    const int p = b->squares[m->src], c = b->squares[m->dst];
    const int q = m->promotion ? (m->promotion | b->color) : p;
    const uint64_t state = HASH_COLOR ^ board_ep_key(b);
    board_detail::Keys k = {b->hash ^ state, b->pawn_hash ^ state};
    board_detail::xor_piece_key(&k, p, HASH_PIECE[p][m->src]);
    board_detail::xor_piece_key(&k, q, HASH_PIECE[q][m->dst]);
    board_detail::xor_piece_key(&k, c, HASH_PIECE[c][m->dst]);
    *hash = k.hash;
    *pawn_hash = k.pawn_hash;
}

// Returns the ordering score: the piece-square change of the mover plus, for
// a capture, the captured piece's value and piece-square value on dst.
// Example: e2e4 from the starting position scores 20 - (-20) = 40.
inline int score_move(const Board *b, const Move *m) {
    CHECK(m->src < 64 && m->dst < 64);
    int p = b->squares[m->src];
    int c = b->squares[m->dst];
    // Rows of codes that are no piece (EMPTY) hold zeros, as does MATERIAL[0].
    int s = POSITION[p][m->dst] - POSITION[p][m->src];
    return s + POSITION[c][m->dst] + MATERIAL[c & 0x0F];
}
