#pragma once
// Static evaluation: material and piece-square balance plus a pawn-structure
// term (doubled and tripled pawns), both for the side to move.

#include <cstdint>

#include "board.h"

// Returns the material and piece-square balance for the side to move.
int evaluate(const Board *board);
// Returns the pawn-structure term for the side to move.
int evaluate_pawns(const Board *board);
// Returns white's pawn penalty: -50 per file with two pawns, -100 per file with three.
int evaluate_white_pawns(const Board *board);
// Returns black's pawn penalty, as evaluate_white_pawns.
int evaluate_black_pawns(const Board *board);
// Returns the number of files on which `pawns` has exactly `n` squares set.
int count_stacked_pawns(uint64_t pawns, int n);
// Returns the largest penalty (0 or more) that `count` pawns of one side can
// draw from the pawn term, so evaluate_pawns lies within [-bound(the side to
// move's pawns), bound(the opponent's)]. Example: 3 pawns give 100, 8 give 250.
int evaluate_pawns_bound(int count);
