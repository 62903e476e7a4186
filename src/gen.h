// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Pseudo-legal move generation in a fixed order, attack generation against a
// mask of target squares, and the check and legality tests built on them.
// The order is part of the contract: the search keeps it among equal scores.

#include "board.h"

constexpr int MAX_MOVES = 256;

// Each generator writes from moves[0] and returns the count; the caller
// provides MAX_MOVES entries. None changes the board.

// Returns the pseudo-legal moves of the side to move (white or black by color).
int gen_moves(const Board *board, Move *moves);
// Returns every pseudo-legal white move: pawns (pushes, double pushes, captures
// toward a, toward h), knights, bishops, rooks, queens, king steps, castles.
int gen_white_moves(const Board *board, Move *moves);
int gen_black_moves(const Board *board, Move *moves);

int gen_white_pawn_moves(const Board *board, Move *moves);
int gen_white_knight_moves(const Board *board, Move *moves);
int gen_white_bishop_moves(const Board *board, Move *moves);
int gen_white_rook_moves(const Board *board, Move *moves);
int gen_white_queen_moves(const Board *board, Move *moves);
int gen_white_king_moves(const Board *board, Move *moves);
// Returns 0..2 castling moves (king side first); tests rights, empty squares,
// then attacks on the king's square and the square it crosses.
int gen_white_king_castles(const Board *board, Move *moves);
int gen_black_pawn_moves(const Board *board, Move *moves);
int gen_black_knight_moves(const Board *board, Move *moves);
int gen_black_bishop_moves(const Board *board, Move *moves);
int gen_black_rook_moves(const Board *board, Move *moves);
int gen_black_queen_moves(const Board *board, Move *moves);
int gen_black_king_moves(const Board *board, Move *moves);
int gen_black_king_castles(const Board *board, Move *moves);

// Generic forms: for each source square (ascending), to each target (ascending).
int gen_knight_moves(Move *moves, bb_t sources, bb_t targets);
int gen_king_moves(Move *moves, bb_t sources, bb_t targets);
int gen_bishop_moves(Move *moves, bb_t sources, bb_t targets, bb_t occupancy);
int gen_rook_moves(Move *moves, bb_t sources, bb_t targets, bb_t occupancy);
int gen_queen_moves(Move *moves, bb_t sources, bb_t targets, bb_t occupancy);

// Attack generation: one colour's moves whose destination lies in `mask`
// (pawn diagonals onto any mask square, no en passant, no promotion split).
int gen_white_pawn_attacks_against(const Board *board, Move *moves, bb_t mask);
int gen_white_knight_attacks_against(const Board *board, Move *moves, bb_t mask);
int gen_white_bishop_attacks_against(const Board *board, Move *moves, bb_t mask);
int gen_white_rook_attacks_against(const Board *board, Move *moves, bb_t mask);
int gen_white_queen_attacks_against(const Board *board, Move *moves, bb_t mask);
int gen_white_king_attacks_against(const Board *board, Move *moves, bb_t mask);
int gen_white_attacks_against(const Board *board, Move *moves, bb_t mask);
int gen_white_attacks(const Board *board, Move *moves);
int gen_white_checks(const Board *board, Move *moves);
int gen_black_pawn_attacks_against(const Board *board, Move *moves, bb_t mask);
int gen_black_knight_attacks_against(const Board *board, Move *moves, bb_t mask);
int gen_black_bishop_attacks_against(const Board *board, Move *moves, bb_t mask);
int gen_black_rook_attacks_against(const Board *board, Move *moves, bb_t mask);
int gen_black_queen_attacks_against(const Board *board, Move *moves, bb_t mask);
int gen_black_king_attacks_against(const Board *board, Move *moves, bb_t mask);
int gen_black_attacks_against(const Board *board, Move *moves, bb_t mask);
int gen_black_attacks(const Board *board, Move *moves);
int gen_black_checks(const Board *board, Move *moves);

// Returns the number of moves `attacker` (WHITE or BLACK) has onto squares of
// `mask`: the length of that colour's attack generation, computed straight
// from bitboards without writing a list.
int count_attacks_against(const Board *board, int attacker, bb_t mask);

// Returns the side to move's captures (mask: the opponent's pieces).
int gen_attacks(const Board *board, Move *moves);
// Returns the side to move's moves onto the opposing king's square.
int gen_checks(const Board *board, Move *moves);
// Returns the number of pieces attacking the side to move's king (0: not in check).
int is_check(const Board *board);
// Returns the number of attacks on the king of the side that has just moved
// (non-zero: that move was illegal).
int is_illegal(const Board *board);
// Returns the legal moves in generation order; the board is restored.
int gen_legal_moves(Board *board, Move *moves);
// Returns the number of legal moves; the board is restored.
int has_legal_moves(Board *board);
// Returns the number of legal moves, as has_legal_moves, counted straight from
// pins, checkers and attacked squares; only odd cases (en passant, check, a
// side without exactly one king) fall back to making the moves.
int gen_count_legal(Board *board);
