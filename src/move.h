// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Making and unmaking moves with exact hash keys, coordinate move text, SAN
// out and in, and the ordering score of a move.

#include "gen.h"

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

// Writes the coordinate text of `move` (e2e4, e7e8q) into `text` (>= 6 chars).
void move_to_string(const Move *move, char *text);
// Reads coordinate text into `move` without looking at a board: squares come
// from the first four characters, the promotion from the fifth (n, b, r, q).
void move_from_string(Move *move, const char *text);
// Castling moves inside the engine: the standard squares' castle is the
// king's step (e1g1, e1c1), any other the king taking its own rook (f1h1,
// b1a1), whatever the option below; the text follows the option.

// Sets the castling text of move_to_uci and move_parse_legal: 1 the king
// takes its rook (e1h1, as UCI_Chess960 asks), 0 the king's square (e1g1).
void move_set_chess960(int on);
// Returns the castling text that move_set_chess960 last set (0 at start).
int move_chess960();
// Returns the right (0..3, in the order of the CASTLE_ bits) that `move`
// castles by on `board`, the position before it; -1 for any other move.
int move_castle_right(const Board *board, const Move *move);
// Writes the UCI text of `move` on `board` (>= 6 chars): move_to_string's,
// but a castle in the form move_set_chess960 chose, or the king taking its
// rook where the king's square would read back as a king step (b1c1).
void move_to_uci(const Board *board, const Move *move, char *text);
// Returns 1 when `move` (all three fields) is one of the legal moves of
// `board`; the board is restored.
int move_is_legal(Board *board, const Move *move);
// Returns 1 and the legal move of `board` whose UCI text is `text`
// (promotions need their letter, in either case), or else a castle written
// in the other form (with the option off, only a castle onto its rook that
// the standard squares cannot give); 0 and `move` untouched otherwise.
int move_parse_legal(Board *board, const char *text, Move *move);

// Writes the SAN text of the legal `move` into `text` (>= 8 chars); the board
// is restored. Example: g1f3 from the starting position gives "Nf3".
void notate_move(Board *board, const Move *move, char *text);
// Prints the SAN text of `move` on standard output, no newline.
void print_move(Board *board, const Move *move);
// Returns 1 and the legal move whose SAN text equals `text` byte for byte;
// 0 and `move` untouched otherwise.
int parse_move(Board *board, const char *text, Move *move);
// Resets `board` and plays the space-separated SAN moves of `text`; returns 1
// when all were played, 0 at the first that was not (earlier ones stay played).
int parse_pgn(Board *board, const char *text);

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
