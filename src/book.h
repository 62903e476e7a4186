// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The built-in opening book and the weighted random choice of a book move.

#include <cstdint>

#include "board.h"

struct BookEntry {
    uint64_t key;
    uint8_t src;
    uint8_t dst;
    int32_t count;
};

// The rows, sorted by key (unsigned), then src, then dst.
extern const BookEntry BOOK[];
extern const int BOOK_SIZE;

// Returns 1 and a legal book move chosen with probability count / total
// among the rows of the position's key (one prng draw); 0 and `move`
// untouched when the position is not in the book (no draw) or the chosen
// row's move is not legal here.
int book_move(Board *board, Move *move);
