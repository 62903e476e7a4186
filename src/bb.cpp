// SPDX-License-Identifier: GPL-3.0-or-later
#include "bb.h"

#include <bit>
#include <cstdio>

#include "out.h"
#include "util.h"

// Fills the global lookup tables behind the inline attack functions of bb.h and draws the hash
// keys the board XORs into its keys. bb_init does it all in one pass: the ray walk gives the
// slider masks, the masks drive the magic-indexed attack tables, and the same walk yields the line
// and between sets. Until it has run these tables hold zeros, so lookups find no attacks. The keys
// come from consecutive prng draws, so adding, removing or reordering a draw changes the keys
// after it.
bb_t BB_KNIGHT[64];
bb_t BB_KING[64];
bb_t BB_BISHOP_6[64];
bb_t BB_ROOK_6[64];
int OFFSET_BISHOP[64];
int OFFSET_ROOK[64];
// The length is the sum of 1 << (64 - shift) over SHIFT_BISHOP: 4*64 + 44*32 + 12*128 + 4*512 =
// 5248. The rook table adds up the same way to 102400.
bb_t ATTACK_BISHOP[5248];
bb_t ATTACK_ROOK[102400];
bb_t BB_BETWEEN[64][64];
bb_t BB_LINE[64][64];

uint64_t HASH_PIECE[32][64];
uint64_t (&HASH_WHITE_PAWN)[64] = HASH_PIECE[WHITE | PAWN];
uint64_t (&HASH_BLACK_PAWN)[64] = HASH_PIECE[BLACK | PAWN];
uint64_t (&HASH_WHITE_KNIGHT)[64] = HASH_PIECE[WHITE | KNIGHT];
uint64_t (&HASH_BLACK_KNIGHT)[64] = HASH_PIECE[BLACK | KNIGHT];
uint64_t (&HASH_WHITE_BISHOP)[64] = HASH_PIECE[WHITE | BISHOP];
uint64_t (&HASH_BLACK_BISHOP)[64] = HASH_PIECE[BLACK | BISHOP];
uint64_t (&HASH_WHITE_ROOK)[64] = HASH_PIECE[WHITE | ROOK];
uint64_t (&HASH_BLACK_ROOK)[64] = HASH_PIECE[BLACK | ROOK];
uint64_t (&HASH_WHITE_QUEEN)[64] = HASH_PIECE[WHITE | QUEEN];
uint64_t (&HASH_BLACK_QUEEN)[64] = HASH_PIECE[BLACK | QUEEN];
uint64_t (&HASH_WHITE_KING)[64] = HASH_PIECE[WHITE | KING];
uint64_t (&HASH_BLACK_KING)[64] = HASH_PIECE[BLACK | KING];
// Indexed by the whole set of rights, not by one right; entry 0 is a random key too, so a board
// without rights still carries a term.
uint64_t HASH_CASTLE[16];
uint64_t HASH_CASTLE_FILE[2][8];
uint64_t HASH_EP[8];
uint64_t HASH_COLOR;

// Indexed by square, a1 first: the rows below read rank 1 to rank 8.
const int SHIFT_ROOK[64] = {
    52, 53, 53, 53, 53, 53, 53, 52, //
    53, 54, 54, 54, 54, 54, 54, 53, //
    53, 54, 54, 54, 54, 54, 54, 53, //
    53, 54, 54, 54, 54, 54, 54, 53, //
    53, 54, 54, 54, 54, 54, 54, 53, //
    53, 54, 54, 54, 54, 54, 54, 53, //
    53, 54, 54, 54, 54, 54, 54, 53, //
    52, 53, 53, 53, 53, 53, 53, 52, //
};

// 64 less the number of squares in the bishop's mask: d4 has 9 relevant squares, hence 55 and a
// block of 512 entries.
const int SHIFT_BISHOP[64] = {
    58, 59, 59, 59, 59, 59, 59, 58, //
    59, 59, 59, 59, 59, 59, 59, 59, //
    59, 59, 57, 57, 57, 57, 59, 59, //
    59, 59, 57, 55, 55, 57, 59, 59, //
    59, 59, 57, 55, 55, 57, 59, 59, //
    59, 59, 57, 57, 57, 57, 59, 59, //
    59, 59, 59, 59, 59, 59, 59, 59, //
    58, 59, 59, 59, 59, 59, 59, 58, //
};

namespace {
constexpr int ROOK_DIRECTIONS[4][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
constexpr int BISHOP_DIRECTIONS[4][2] = {{-1, -1}, {-1, 1}, {1, -1}, {1, 1}};

// Sets of squares a short-range piece reaches: every (dr, df) step that stays on the board.
bb_t step_set(int sq, const int (*steps)[2], int n) {
    bb_t result = 0;
    int r = sq / 8, f = sq % 8;
    for (int i = 0; i < n; i++) {
        int rr = r + steps[i][0], ff = f + steps[i][1];
        // Rank and file are tested separately because the square number alone would wrap: a knight
        // on h1 stepping (1, 2) gives 8 + 9 = 17, which is b3.
        if (rr >= 0 && rr < 8 && ff >= 0 && ff < 8) result |= 1ULL << (rr * 8 + ff);
    }
    return result;
}

void build_sliders(bb_t *attacks, int *offsets, const bb_t *masks, const uint64_t *magics,
                   const int *shifts, bb_t (*slide)(int, int, bb_t), const char *error) {
    int offset = 0;
    for (int sq = 0; sq < 64; sq++) {
        offsets[sq] = offset;
        int squares[64];
        int n = bb_squares(masks[sq], squares);
        // Each i is one subset of the mask's squares, bit j standing for squares[j]: i = 5 puts
        // blockers on squares[0] and squares[2].
        for (int i = 0; i < (1 << n); i++) {
            bb_t occ = 0;
            for (int j = 0; j < n; j++)
                if (i & (1 << j)) occ |= 1ULL << squares[j];
            // Must stay the same formula as in bb_rook and bb_bishop, or lookups would read other
            // slots than those filled here.
            int index = offset + static_cast<int>(((occ & masks[sq]) * magics[sq]) >> shifts[sq]);
            bb_t set = slide(sq, 0, occ);
            // Zero can mean "not yet filled" because a slider attacks at least one square from
            // anywhere. Two occupancies may share a slot when their attack sets are equal; only
            // differing sets are an error.
            if (attacks[index] != 0 && attacks[index] != set) out_printf("%s", error);
            attacks[index] = set;
        }
        // Blocks lie end to end: the rook's a1 has shift 52 and takes 4096 entries, so b1 starts
        // at 4096.
        offset += 1 << (64 - shifts[sq]);
    }
}

// Lines and between-sets from the ray walks: two squares are aligned when
// each lies on the other's empty-board rook or bishop rays.
void init_lines() {
    for (int a = 0; a < 64; a++) {
        for (int b = 0; b < 64; b++) {
            if (a == b) continue;
            bb_t bit_b = 1ULL << b, bit_a = 1ULL << a;
            for (int rook = 0; rook < 2; rook++) {
                bb_t (*slide)(int, int, bb_t) = rook ? bb_slide_rook : bb_slide_bishop;
                if (!(slide(a, 0, 0) & bit_b)) continue;
                // Each walk stops at the other square, so only the squares between are common to
                // both: a1 and a4 give a2 and a3.
                BB_BETWEEN[a][b] = slide(a, 0, bit_b) & slide(b, 0, bit_a);
                // A walk leaves out its own starting square, so the intersection lacks both a and
                // b and they are added back.
                BB_LINE[a][b] = (slide(a, 0, 0) & slide(b, 0, 0)) | bit_a | bit_b;
            }
        }
    }
}

// The order of the draws is part of the result: 1 colour key, 16 castling, 8 en-passant, then 64 *
// 12 piece keys, white before black for each kind.
void init_keys() {
    HASH_COLOR = bb_random();
    for (auto &key : HASH_CASTLE) key = bb_random();
    for (auto &key : HASH_EP) key = bb_random();
    for (int sq = 0; sq < 64; sq++) {
        for (int kind = PAWN; kind <= KING; kind++) {
            HASH_PIECE[WHITE | kind][sq] = bb_random();
            HASH_PIECE[BLACK | kind][sq] = bb_random();
        }
    }
    // Chess960's rook files come after the 793 keys above, so that those
    // stay as they were: the book's rows are made of them.
    for (auto &side : HASH_CASTLE_FILE)
        for (int file = 1; file < 7; file++) side[file] = bb_random();
}
} // namespace

int bb_squares(bb_t bb, int squares[64]) {
    int n = 0;
    while (bb) {
        squares[n++] = std::countr_zero(bb);
        // Clears the lowest set bit, the one just stored: 1100 & 1011 leaves 1000.
        bb &= bb - 1;
    }
    return n;
}

bb_t bb_slide(int sq, int truncate, bb_t obstacles, const int directions[4][2]) {
    bb_t result = 0;
    int r = sq / 8, f = sq % 8;
    for (int d = 0; d < 4; d++) {
        int dr = directions[d][0], df = directions[d][1];
        bb_t last = 0;
        for (int n = 1;; n++) {
            int rr = r + n * dr, ff = f + n * df;
            if (rr < 0 || rr > 7 || ff < 0 || ff > 7) {
                // Reached only by a ray that ran off the board, so a ray ended by an obstacle
                // keeps its last square. If the first step is already off, last is 0 and nothing
                // is removed.
                if (truncate) result &= ~last;
                break;
            }
            last = 1ULL << (rr * 8 + ff);
            result |= last;
            // Tested after the square is added, so a blocker of either colour counts as attacked.
            if (obstacles & last) break;
        }
    }
    return result;
}

bb_t bb_slide_rook(int sq, int truncate, bb_t obstacles) {
    return bb_slide(sq, truncate, obstacles, ROOK_DIRECTIONS);
}

bb_t bb_slide_bishop(int sq, int truncate, bb_t obstacles) {
    return bb_slide(sq, truncate, obstacles, BISHOP_DIRECTIONS);
}

uint64_t bb_random() {
    // Separate initialisers run left to right; within one expression the order of the four calls
    // would be unspecified and the keys could differ between compilers.
    uint64_t r1 = prng() & 0xFFFF, r2 = prng() & 0xFFFF, r3 = prng() & 0xFFFF, r4 = prng() & 0xFFFF;
    return r1 << 48 | r2 << 32 | r3 << 16 | r4;
}

void bb_init() {
    // A second call would draw a second, different set of keys: keep the first.
    static bool done = false;
    if (done) return;
    done = true;
    static const int KNIGHT_STEPS[8][2] = {{-2, -1}, {-2, 1}, {-1, -2}, {-1, 2},
                                           {1, -2},  {1, 2},  {2, -1},  {2, 1}};
    static const int KING_STEPS[8][2] = {{-1, -1}, {-1, 0}, {-1, 1}, {0, -1},
                                         {0, 1},   {1, -1}, {1, 0},  {1, 1}};
    for (int sq = 0; sq < 64; sq++) {
        // Edge squares are dropped since a blocker on a ray's last square does not change the
        // attack set. A rook on a1 keeps b1-g1 and a2-a7, 12 squares, matching its shift of 52.
        BB_BISHOP_6[sq] = bb_slide_bishop(sq, 1, 0);
        BB_ROOK_6[sq] = bb_slide_rook(sq, 1, 0);
    }
    for (int sq = 0; sq < 64; sq++) {
        BB_KNIGHT[sq] = step_set(sq, KNIGHT_STEPS, 8);
        BB_KING[sq] = step_set(sq, KING_STEPS, 8);
    }
    build_sliders(ATTACK_BISHOP, OFFSET_BISHOP, BB_BISHOP_6, MAGIC_BISHOP, SHIFT_BISHOP,
                  bb_slide_bishop, "ERROR: invalid ATTACK_BISHOP table\n");
    build_sliders(ATTACK_ROOK, OFFSET_ROOK, BB_ROOK_6, MAGIC_ROOK, SHIFT_ROOK, bb_slide_rook,
                  "ERROR: invalid ATTACK_ROOK table\n");
    init_lines();
    init_keys();
}

void bb_print(bb_t bb) {
    // One write: another thread's line never lands inside the diagram.
    char text[8 * 9 + 1];
    int n = 0;
    for (int r = 7; r >= 0; r--) {
        for (int f = 0; f < 8; f++) text[n++] = bb >> (r * 8 + f) & 1 ? 'X' : '.';
        text[n++] = '\n';
    }
    text[n++] = '\n';
    // The 73 characters fill the buffer with no terminating zero, so the length has to be passed.
    out_write(text, static_cast<size_t>(n));
}
