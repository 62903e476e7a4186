#pragma once
// Attack tables: knight and king sets, magic-bitboard slider lookups, the ray
// walk they are built from, and bb_init, which also draws the hash keys.

#include "board.h"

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

// Returns the squares a rook on `sq` attacks over occupancy `occ` (each ray
// up to and including its first occupied square).
inline bb_t bb_rook(int sq, bb_t occ) {
    return ATTACK_ROOK[OFFSET_ROOK[sq] +
                       (((occ & BB_ROOK_6[sq]) * MAGIC_ROOK[sq]) >> SHIFT_ROOK[sq])];
}

// Returns the squares a bishop on `sq` attacks over occupancy `occ`.
inline bb_t bb_bishop(int sq, bb_t occ) {
    return ATTACK_BISHOP[OFFSET_BISHOP[sq] +
                         (((occ & BB_BISHOP_6[sq]) * MAGIC_BISHOP[sq]) >> SHIFT_BISHOP[sq])];
}

// Returns the union of the rook and bishop attacks from `sq`.
inline bb_t bb_queen(int sq, bb_t occ) {
    return bb_rook(sq, occ) | bb_bishop(sq, occ);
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
