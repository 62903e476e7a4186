// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Static exchange evaluation: what a capture sequence on one square wins,
// each side taking with its least valuable attacker and free to stop, with
// sliders revealed behind the pieces that leave. For the Modern search's
// ordering and pruning.

#include "board.h"

// The exchange values of the kinds, indexed by kind (the king's is large:
// it may take last, never be taken).
inline constexpr int SEE_VALUE[8] = {0, 100, 320, 330, 500, 950, 20000, 0};

// Returns the pieces of both colours that attack `square` when the board's
// pieces are `occupied`.
bb_t see_attackers(const Board *board, int square, bb_t occupied);

// Returns 1 when `move` (pseudo-legal) wins at least `threshold` centipawns
// by the exchange on its destination: a promotion counts its gain, en
// passant and castles count as exchanges of nothing but the captured pawn.
// Example: Bxe5 taking an undefended pawn passes threshold 100, not 101.
int see_ge(const Board *board, const Move *move, int threshold);
