// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Static evaluation: material and piece-square balance plus a pawn-structure
// term (doubled and tripled pawns), both for the side to move.

#include <cstdint>

#include "board.h"

// Returns the material and piece-square balance for the side to move.
int evaluate(const Board *board);
// Returns the pawn-structure term for the side to move.
int evaluate_pawns(const Board *board);
// Returns the pawn term of a side whose pawns are `own` against `theirs`:
// what evaluate_pawns gives for the side to move on a board with those pawns.
int evaluate_pawns_of(uint64_t own, uint64_t theirs);
// Returns the penalty of one side's `pawns`: -50 per file with two, -100 per
// file with three. Example: a2 a3 b2 gives -50.
int evaluate_pawn_penalty(uint64_t pawns);
// Returns white's pawn penalty: -50 per file with two pawns, -100 per file with three.
int evaluate_white_pawns(const Board *board);
// Returns black's pawn penalty, as evaluate_white_pawns.
int evaluate_black_pawns(const Board *board);
// Returns the number of files on which `pawns` has exactly `n` squares set.
int count_stacked_pawns(uint64_t pawns, int n);
// Returns a bound (0 or more) on the penalty that one side's `pawns` draw
// from the pawn term, so evaluate_pawns lies within [-bound(the side to
// move's pawns), bound(the opponent's)]: 100 per file holding two or more,
// and no more than their count allows. Example: a2 a3 b2 b3 give 100.
int evaluate_pawns_bound(uint64_t pawns);
