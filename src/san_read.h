// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Reading moves as test suites and game collections publish them, which is
// looser than the engine's own SAN: missing, extra or wrong check marks,
// annotations (!, ?), "e.p." notes, castling with zeros (0-0), promotions as
// e8Q, e8=q, e8/Q or e8(Q), extra disambiguation (Nb1d2), "-" between the
// squares and ":" for captures. The written parts must fit exactly one legal
// move.

#include "board.h"

constexpr int SAN_READ_FOUND = 1;      // exactly one legal move fits
constexpr int SAN_READ_NOT_A_MOVE = 0; // the text has no move's shape at all
constexpr int SAN_READ_NO_MATCH = -1;  // no legal move fits
constexpr int SAN_READ_AMBIGUOUS = -2; // several legal moves fit

// Returns SAN_READ_FOUND and the fitting legal move of `board` in `move`;
// otherwise one of the other codes, `move` untouched. The board is unchanged.
int san_read(Board *board, const char *text, Move *move);

// Returns the engine's SAN of the move `text` stands for in `san` (at least
// 16 chars), with san_read's result; `san` is "" unless it is SAN_READ_FOUND.
int san_read_notate(Board *board, const char *text, char *san);
