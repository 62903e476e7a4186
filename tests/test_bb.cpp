// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <bit>
#include <random>
#include <string>

#include "bb.h"

namespace {
// Checks the sliding and stepping attack tables against slow references that walk the board square
// by square. Squares are numbered from a1 = 0 along the ranks to h8 = 63, and a set has one bit
// for each. The helpers build expected sets from text, rays or single steps; the tests compare
// them with the masks, shifts, offsets and multipliers first, then with the lookups those feed,
// and last with the ray walker, the square list and the printed grid.
bb_t bit(int sq) {
    return 1ULL << sq;
}

// Parses "a1 b2 ..." into a set.
bb_t squares(const char *text) {
    // The text must start with a square, since blanks are skipped only after one. "e4" gives 3 * 8
    // + 4 = 28, and the empty text gives the empty set.
    bb_t set = 0;
    for (const char *p = text; p[0] && p[1];) {
        set |= bit((p[1] - '1') * 8 + (p[0] - 'a'));
        p += 2;
        while (*p == ' ') p++;
    }
    return set;
}

// Slow reference: walk each ray square by square until the edge or a blocker.
bb_t ray_walk(int sq, bb_t occ, const int (*dirs)[2]) {
    bb_t result = 0;
    for (int d = 0; d < 4; d++) {
        int r = sq / 8 + dirs[d][0], f = sq % 8 + dirs[d][1];
        while (r >= 0 && r < 8 && f >= 0 && f < 8) {
            // The square is added before the blocker test, so a blocked ray includes the blocker,
            // whichever side it belongs to; the starting square is never added.
            result |= bit(r * 8 + f);
            if (occ & bit(r * 8 + f)) break;
            r += dirs[d][0];
            f += dirs[d][1];
        }
    }
    return result;
}
// Each pair is a rank step, then a file step, the order ray_walk and steps read them in.
const int ROOK_DIRS[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
const int BISHOP_DIRS[4][2] = {{1, 1}, {1, -1}, {-1, 1}, {-1, -1}};
bb_t slow_rook(int sq, bb_t occ) {
    return ray_walk(sq, occ, ROOK_DIRS);
}
bb_t slow_bishop(int sq, bb_t occ) {
    return ray_walk(sq, occ, BISHOP_DIRS);
}

bb_t steps(int sq, const int (*deltas)[2]) {
    bb_t result = 0;
    for (int i = 0; i < 8; i++) {
        int r = sq / 8 + deltas[i][0], f = sq % 8 + deltas[i][1];
        // Rank and file are tested separately so that a step over the side does not wrap to
        // another rank: from a1 the step {1, -2} gives file -2 and is dropped.
        if (r >= 0 && r < 8 && f >= 0 && f < 8) result |= bit(r * 8 + f);
    }
    return result;
}

// Every subset of `mask` (carry-rippler enumeration), with `noise` outside the mask added.
template <typename F> void for_each_subset(bb_t mask, F f) {
    bb_t subset = 0;
    do {
        f(subset);
        // Subtracting the mask carries through the bits outside it, which steps to the next
        // subset. For mask 101 the order is 000, 001, 100, 101, then 000 again, which ends the
        // loop; an empty mask still gets one call.
        subset = (subset - mask) & mask;
    } while (subset);
}
} // namespace

TEST(AttackTables, RelevantMasks) {
    EXPECT_EQ(BB_ROOK_6[0], squares("b1 c1 d1 e1 f1 g1 a2 a3 a4 a5 a6 a7"));
    EXPECT_EQ(BB_ROOK_6[27], squares("d2 d3 d5 d6 d7 b4 c4 e4 f4 g4"));
    EXPECT_EQ(BB_BISHOP_6[27], squares("b2 c3 e5 f6 g7 f2 e3 c5 b6"));
    EXPECT_EQ(BB_BISHOP_6[0], squares("b2 c3 d4 e5 f6 g7"));
    EXPECT_EQ(BB_ROOK_6[63], squares("b8 c8 d8 e8 f8 g8 h2 h3 h4 h5 h6 h7"));
    const bb_t edges = 0xFF818181818181FFULL;
    for (int sq = 0; sq < 64; sq++) {
        // The mask is the empty-board attack set less the last square of each ray.
        int r = sq / 8, f = sq % 8;
        // Only the far ends of the square's own rank and file go. Clearing all edge squares would
        // be wrong for a rook on a1, whose mask keeps a2 to a7 and b1 to g1.
        bb_t rook_inner = slow_rook(sq, 0) & ~(bit(r * 8) | bit(r * 8 + 7) | bit(f) | bit(56 + f));
        EXPECT_EQ(BB_ROOK_6[sq], rook_inner) << "rook mask " << sq;
        // A diagonal ray that reaches an edge square ends there, so for bishops the whole border
        // can be cleared at once.
        EXPECT_EQ(BB_BISHOP_6[sq], slow_bishop(sq, 0) & ~edges) << "bishop mask " << sq;
        // The shift leaves one index bit for each mask square: a rook on a1 has 12, so the shift
        // is 64 - 12 = 52.
        EXPECT_EQ(std::popcount(BB_ROOK_6[sq]), 64 - SHIFT_ROOK[sq]) << sq;
        EXPECT_EQ(std::popcount(BB_BISHOP_6[sq]), 64 - SHIFT_BISHOP[sq]) << sq;
        EXPECT_FALSE(BB_ROOK_6[sq] & bit(sq));
        EXPECT_FALSE(BB_BISHOP_6[sq] & bit(sq));
    }
    EXPECT_EQ(SHIFT_ROOK[0], 52);
    EXPECT_EQ(SHIFT_BISHOP[27], 55);
}

TEST(AttackTables, OffsetsAndFixedMultipliers) {
    EXPECT_EQ(OFFSET_ROOK[0], 0);
    EXPECT_EQ(OFFSET_ROOK[1], 4096);
    EXPECT_EQ(OFFSET_ROOK[2], 4096 + 2048);
    EXPECT_EQ(OFFSET_ROOK[63], 98304);
    EXPECT_EQ(OFFSET_BISHOP[0], 0);
    EXPECT_EQ(OFFSET_BISHOP[1], 64);
    EXPECT_EQ(OFFSET_BISHOP[2], 96);
    EXPECT_EQ(OFFSET_BISHOP[63], 5184);
    // Each square's block holds 2 to the power of its mask size and the next starts right after
    // it: 4096 entries for a1, then 2048 for b1. The loop stops at 62 because it reads sq + 1; the
    // last block's end is checked below.
    for (int sq = 0; sq < 63; sq++) {
        EXPECT_EQ(OFFSET_ROOK[sq + 1] - OFFSET_ROOK[sq], 1 << (64 - SHIFT_ROOK[sq]));
        EXPECT_EQ(OFFSET_BISHOP[sq + 1] - OFFSET_BISHOP[sq], 1 << (64 - SHIFT_BISHOP[sq]));
    }
    EXPECT_EQ(OFFSET_ROOK[63] + (1 << (64 - SHIFT_ROOK[63])), 102400);
    EXPECT_EQ(OFFSET_BISHOP[63] + (1 << (64 - SHIFT_BISHOP[63])), 5248);

    const uint64_t rook[8] = {0x0080004000608010, 0x2240100040012002, 0x008008a000841000,
                              0x0100204900500004, 0x020008200200100c, 0x40800c0080020003,
                              0x0080018002000100, 0x4200042040820d04};
    const uint64_t bishop[8] = {0x010a0a1023020080, 0x0050100083024000, 0x8826083200800802,
                                0x0102408100002400, 0x0414242008000000, 0x0414242008000000,
                                0x0804230108200880, 0x0088840101012000};
    for (int sq = 0; sq < 8; sq++) {
        EXPECT_EQ(MAGIC_ROOK[sq], rook[sq]) << sq;
        EXPECT_EQ(MAGIC_BISHOP[sq], bishop[sq]) << sq;
    }
}

TEST(AttackTables, EveryMaskSubsetMatchesRayWalk) {
    // All 102400 rook and 5248 bishop occupancies of the masks, each also with
    // pieces outside the mask (which must not change the index).
    std::mt19937_64 rng(2024);
    for (int sq = 0; sq < 64; sq++) {
        // Mismatches are counted and reported once for each square, so a broken table does not
        // print thousands of failures.
        int bad = 0;
        for_each_subset(BB_ROOK_6[sq], [&](bb_t occ) {
            bb_t expected = slow_rook(sq, occ);
            // The noise may fall on edge squares, behind blockers or on the piece's own square,
            // none of which can change the attack set, so the expected value comes from the plain
            // subset.
            bb_t noisy = occ | (rng() & ~BB_ROOK_6[sq]);
            if (bb_rook(sq, occ) != expected || bb_rook(sq, noisy) != expected) bad++;
        });
        for_each_subset(BB_BISHOP_6[sq], [&](bb_t occ) {
            bb_t expected = slow_bishop(sq, occ);
            bb_t noisy = occ | (rng() & ~BB_BISHOP_6[sq]);
            if (bb_bishop(sq, occ) != expected || bb_bishop(sq, noisy) != expected) bad++;
        });
        EXPECT_EQ(bad, 0) << "square " << sq;
    }
}

TEST(AttackTables, RandomOccupanciesMatchRayWalkAndQueenIsUnion) {
    std::mt19937_64 rng(77);
    for (int sq = 0; sq < 64; sq++) {
        for (int i = 0; i < 300; i++) {
            // Dense, medium and sparse boards.
            bb_t occ = rng();
            // Each further random word halves the expected number of pieces: about 32, 16 and 8 on
            // the board.
            if (i % 3 == 1) occ &= rng();
            if (i % 3 == 2) occ &= rng() & rng();
            ASSERT_EQ(bb_rook(sq, occ), slow_rook(sq, occ)) << sq << " " << occ;
            ASSERT_EQ(bb_bishop(sq, occ), slow_bishop(sq, occ)) << sq << " " << occ;
            ASSERT_EQ(bb_queen(sq, occ), bb_rook(sq, occ) | bb_bishop(sq, occ));
            // The piece's own square in the occupancy changes nothing.
            ASSERT_EQ(bb_rook(sq, occ | bit(sq)), bb_rook(sq, occ & ~bit(sq)));
            ASSERT_EQ(bb_bishop(sq, occ | bit(sq)), bb_bishop(sq, occ & ~bit(sq)));
        }
    }
}

TEST(AttackTables, SliderExamples) {
    EXPECT_EQ(bb_rook(0, 0), squares("a2 a3 a4 a5 a6 a7 a8 b1 c1 d1 e1 f1 g1 h1"));
    EXPECT_EQ(std::popcount(bb_bishop(27, 0)), 13);
    EXPECT_EQ(bb_bishop(27, 0), squares("a1 b2 c3 e5 f6 g7 h8 a7 b6 c5 e3 f2 g1"));
    const bb_t blocked = squares("d1 d2 d3 a4 b4 c4 e4 f4 d5 d6");
    EXPECT_EQ(bb_rook(27, squares("d6 f4")), blocked);
    // The extra pieces stand behind the blockers or on the last square of an open ray, so the set
    // stays the same.
    EXPECT_EQ(bb_rook(27, squares("d6 f4 d7 d8 g4 h4 a4 d1")), blocked);
    EXPECT_EQ(bb_rook(0, squares("a8 h1")), bb_rook(0, 0));
    EXPECT_EQ(bb_queen(27, 0), bb_rook(27, 0) | bb_bishop(27, 0));
}

TEST(AttackTables, KnightAndKingSets) {
    const int knight[8][2] = {{1, 2},  {2, 1},  {-1, 2},  {-2, 1},
                              {1, -2}, {2, -1}, {-1, -2}, {-2, -1}};
    const int king[8][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}, {1, 1}, {1, -1}, {-1, 1}, {-1, -1}};
    for (int sq = 0; sq < 64; sq++) {
        EXPECT_EQ(BB_KNIGHT[sq], steps(sq, knight)) << sq;
        EXPECT_EQ(BB_KING[sq], steps(sq, king)) << sq;
    }
    EXPECT_EQ(BB_KNIGHT[0], squares("b3 c2"));
    EXPECT_EQ(BB_KING[0], squares("a2 b1 b2"));
    EXPECT_EQ(BB_KNIGHT[27], squares("b3 b5 c2 c6 e2 e6 f3 f5"));
    EXPECT_EQ(BB_KING[63], squares("g7 g8 h7"));
}

TEST(AttackTables, RayWalkTruncation) {
    // Without truncation: the attack set. With it: each ray that reached the
    // edge loses its last square; a ray ended by an obstacle keeps it.
    EXPECT_EQ(bb_slide_rook(0, 0, 0), bb_rook(0, 0));
    EXPECT_EQ(bb_slide_rook(0, 1, 0), BB_ROOK_6[0]);
    // The ray up the file stops at a3 and keeps it, while the open ray along the rank loses h1.
    EXPECT_EQ(bb_slide_rook(0, 1, squares("a3")), squares("a2 a3 b1 c1 d1 e1 f1 g1"));
    EXPECT_EQ(bb_slide_bishop(27, 0, squares("f6")), squares("e5 f6 c5 b6 a7 c3 b2 a1 e3 f2 g1"));
    EXPECT_EQ(bb_slide_bishop(7, 1, 0), squares("g2 f3 e4 d5 c6 b7"));
    // A ray whose first step leaves the board adds and removes nothing.
    EXPECT_EQ(bb_slide_bishop(0, 1, 0), BB_BISHOP_6[0]);
    // The same direction four times makes the union a single ray, and shows that the directions
    // come from the argument. Truncation from e2 still drops only e8, however often the ray is
    // walked.
    const int one_way[4][2] = {{1, 0}, {1, 0}, {1, 0}, {1, 0}};
    EXPECT_EQ(bb_slide(12, 0, squares("e5"), one_way), squares("e3 e4 e5"));
    EXPECT_EQ(bb_slide(12, 1, 0, one_way), squares("e3 e4 e5 e6 e7"));
    for (int sq = 0; sq < 64; sq++) {
        EXPECT_FALSE(bb_slide_rook(sq, 0, 0) & bit(sq));
        EXPECT_FALSE(bb_slide_bishop(sq, 1, ~0ULL) & bit(sq));
    }
}

TEST(AttackTables, SquareList) {
    int list[64];
    EXPECT_EQ(bb_squares(0, list), 0);
    // The squares are given out of order because the list must come back in ascending order, with
    // the count returned.
    ASSERT_EQ(bb_squares(squares("h8 a1 e4"), list), 3);
    EXPECT_EQ(list[0], 0);
    EXPECT_EQ(list[1], 28);
    EXPECT_EQ(list[2], 63);
    ASSERT_EQ(bb_squares(~0ULL, list), 64);
    for (int i = 0; i < 64; i++) EXPECT_EQ(list[i], i);
}

TEST(AttackTables, PrintGrid) {
    testing::internal::CaptureStdout();
    bb_print(squares("a1 h8 e4"));
    std::string out = testing::internal::GetCapturedStdout();
    // Rank 8 is printed first and file a on the left, so h8 ends the first line and a1 starts the
    // last one; a blank line follows the grid.
    EXPECT_EQ(out, ".......X\n"
                   "........\n"
                   "........\n"
                   "........\n"
                   "....X...\n"
                   "........\n"
                   "........\n"
                   "X.......\n"
                   "\n");
}
