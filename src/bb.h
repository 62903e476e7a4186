// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Attack tables: knight and king sets, magic-bitboard slider lookups, the ray
// walk they are built from, and bb_init, which also draws the hash keys the
// board's two keys are made of. Below the board: it knows squares, not positions.

#include <cstdint>
#include <iterator>

#include "check.h"
#include "types.h"

extern bb_t BB_KNIGHT[64];
extern bb_t BB_KING[64];
extern bb_t BB_BISHOP_6[64];
extern bb_t BB_ROOK_6[64];
extern const int SHIFT_BISHOP[64];
extern const int SHIFT_ROOK[64];
extern const uint64_t MAGIC_BISHOP[64];
extern const uint64_t MAGIC_ROOK[64];
extern int OFFSET_BISHOP[64];
extern int OFFSET_ROOK[64];
extern bb_t ATTACK_BISHOP[5248];
extern bb_t ATTACK_ROOK[102400];
// Squares strictly between two squares on one line (0 when not aligned).
extern bb_t BB_BETWEEN[64][64];
// The whole line (edge to edge) through two aligned squares (0 when not aligned).
extern bb_t BB_LINE[64][64];

// Hash keys, filled once by bb_init. HASH_PIECE is indexed by piece code and
// square (rows of non-pieces stay 0); the named tables are its rows.
extern uint64_t HASH_PIECE[32][64];
extern uint64_t (&HASH_WHITE_PAWN)[64];
extern uint64_t (&HASH_BLACK_PAWN)[64];
extern uint64_t (&HASH_WHITE_KNIGHT)[64];
extern uint64_t (&HASH_BLACK_KNIGHT)[64];
extern uint64_t (&HASH_WHITE_BISHOP)[64];
extern uint64_t (&HASH_BLACK_BISHOP)[64];
extern uint64_t (&HASH_WHITE_ROOK)[64];
extern uint64_t (&HASH_BLACK_ROOK)[64];
extern uint64_t (&HASH_WHITE_QUEEN)[64];
extern uint64_t (&HASH_BLACK_QUEEN)[64];
extern uint64_t (&HASH_WHITE_KING)[64];
extern uint64_t (&HASH_BLACK_KING)[64];
extern uint64_t HASH_CASTLE[16];
// A right whose rook is not on the a- or h-file adds the key of its colour
// (0 white, 1 black) and rook file; the a- and h-file entries are 0. Drawn
// after the keys above.
extern uint64_t HASH_CASTLE_FILE[2][8];
extern uint64_t HASH_EP[8];
extern uint64_t HASH_COLOR;

// Returns the squares a rook on `sq` attacks over occupancy `occ` (each ray
// up to and including its first occupied square).
inline bb_t bb_rook(int sq, bb_t occ) {
    CHECK(sq >= 0 && sq < 64);
    const uint64_t index = static_cast<uint64_t>(OFFSET_ROOK[sq]) +
                           (((occ & BB_ROOK_6[sq]) * MAGIC_ROOK[sq]) >> SHIFT_ROOK[sq]);
    CHECK(index < std::size(ATTACK_ROOK));
    return ATTACK_ROOK[index];
}

// Returns the squares a bishop on `sq` attacks over occupancy `occ`.
inline bb_t bb_bishop(int sq, bb_t occ) {
    CHECK(sq >= 0 && sq < 64);
    const uint64_t index = static_cast<uint64_t>(OFFSET_BISHOP[sq]) +
                           (((occ & BB_BISHOP_6[sq]) * MAGIC_BISHOP[sq]) >> SHIFT_BISHOP[sq]);
    CHECK(index < std::size(ATTACK_BISHOP));
    return ATTACK_BISHOP[index];
}

// Returns the union of the rook and bishop attacks from `sq`.
inline bb_t bb_queen(int sq, bb_t occ) {
    return bb_rook(sq, occ) | bb_bishop(sq, occ);
}

// Returns the squares a knight on `sq` attacks.
inline bb_t bb_knight(int sq) {
    CHECK(sq >= 0 && sq < 64);
    return BB_KNIGHT[sq];
}

// Returns the squares a king on `sq` attacks.
inline bb_t bb_king(int sq) {
    CHECK(sq >= 0 && sq < 64);
    return BB_KING[sq];
}

// Returns BB_BETWEEN[a][b]: the squares strictly between a and b on their line.
inline bb_t bb_between(int a, int b) {
    CHECK(a >= 0 && a < 64 && b >= 0 && b < 64);
    return BB_BETWEEN[a][b];
}

// Returns BB_LINE[a][b]: the whole line through a and b.
inline bb_t bb_line(int a, int b) {
    CHECK(a >= 0 && a < 64 && b >= 0 && b < 64);
    return BB_LINE[a][b];
}

// Writes the set squares of `bb` into `squares` in ascending order; returns their count.
int bb_squares(bb_t bb, int squares[64]);

// Returns the ray walk from `sq` in four (rank, file) directions, each ray
// ending at its first obstacle; with `truncate` the last square of each ray
// that ran to the edge is dropped (the relevant-occupancy mask).
bb_t bb_slide(int sq, int truncate, bb_t obstacles, const int directions[4][2]);
bb_t bb_slide_rook(int sq, int truncate, bb_t obstacles);
bb_t bb_slide_bishop(int sq, int truncate, bb_t obstacles);

// Builds every attack table, then draws the 793 hash keys from the generator
// in its fixed state. Call once, first thing at start-up.
void bb_init();

// Returns one 64-bit key from four draws of prng, the first draw on top.
uint64_t bb_random();

// Prints `bb` as an 8x8 grid (X set, . clear), rank 8 first, then an empty line.
void bb_print(bb_t bb);
