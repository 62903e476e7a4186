// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The text of moves: coordinates, the UCI form of castles, SAN out and in,
// and the legality test of a given move. Above the generator: each of them
// reads the legal moves of the position.

#include "board.h"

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
