// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The base types and codes every low module speaks: the bitboard, the piece
// and colour codes, the castling-right bits and a move. It includes nothing
// of the engine, so that the attack tables, the board, make/unmake and the
// generator can all build on it without building on each other.

#include <cstdint>

using bb_t = uint64_t;

// Piece kinds (bits 0..3) and colours (bit 4); a piece is colour | kind.
constexpr int EMPTY = 0;
constexpr int PAWN = 1;
constexpr int KNIGHT = 2;
constexpr int BISHOP = 3;
constexpr int ROOK = 4;
constexpr int QUEEN = 5;
constexpr int KING = 6;
constexpr int WHITE = 0x00;
constexpr int BLACK = 0x10;

constexpr int CASTLE_WHITE_KING = 1;
constexpr int CASTLE_WHITE_QUEEN = 2;
constexpr int CASTLE_BLACK_KING = 4;
constexpr int CASTLE_BLACK_QUEEN = 8;
constexpr int CASTLE_ALL = 15;

struct Move {
    uint8_t src;
    uint8_t dst;
    uint8_t promotion; // kind without colour (KNIGHT..QUEEN), 0 for none
};
