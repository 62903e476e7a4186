// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <random>

#include "eval.h"
#include "test_support.h"

TEST(Eval, StartingPositionIsLevelForEitherSide) {
    for (const char *fen : {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -",
                            "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b KQkq -"}) {
        Board b = board_from(fen);
        EXPECT_EQ(evaluate(&b), 0) << fen;
        EXPECT_EQ(evaluate_pawns(&b), 0) << fen;
    }
}

TEST(Eval, PawnStructureTable) {
    struct Case {
        const char *fen;
        int white, black, side; // penalties and the term for the side to move
    };
    const Case cases[] = {
        // a2 and a3: one doubled file.
        {"4k3/8/8/8/8/P7/P7/4K3 w - -", -50, 0, -50},
        {"4k3/8/8/8/8/P7/P7/4K3 b - -", -50, 0, 50},
        // Three on a file costs 100, not 150; four on a file cost nothing.
        {"4k3/8/8/8/P7/P7/P7/4K3 w - -", -100, 0, -100},
        {"4k3/8/8/P7/P7/P7/P7/4K3 w - -", 0, 0, 0},
        // White doubled on two files, black tripled on one.
        {"4k3/2p5/2p5/2p5/8/PP6/PP6/4K3 w - -", -100, -100, 0},
        // Two files of black's and a lone pawn elsewhere.
        {"4k3/pp5p/pp6/8/8/8/8/4K3 b - -", 0, -100, -100},
    };
    for (const Case &c : cases) {
        Board b = board_from(c.fen);
        EXPECT_EQ(evaluate_white_pawns(&b), c.white) << c.fen;
        EXPECT_EQ(evaluate_black_pawns(&b), c.black) << c.fen;
        EXPECT_EQ(evaluate_pawns(&b), c.side) << c.fen;
    }
}

TEST(Eval, CountStackedPawnsCountsFilesWithExactlyN) {
    const uint64_t a_file = 0x0101010101010101ULL;
    // a: 2 pawns, c: 2 pawns, h: 3 pawns, e: 1 pawn.
    uint64_t pawns = (a_file & 0x0000000000FFFF00ULL) | ((a_file << 2) & 0x00FF00FF00000000ULL) |
                     ((a_file << 7) & 0x0000FFFFFF000000ULL) | (1ULL << 12);
    EXPECT_EQ(count_stacked_pawns(pawns, 1), 1);
    EXPECT_EQ(count_stacked_pawns(pawns, 2), 2);
    EXPECT_EQ(count_stacked_pawns(pawns, 3), 1);
    EXPECT_EQ(count_stacked_pawns(pawns, 0), 4);
    EXPECT_EQ(count_stacked_pawns(~0ULL, 8), 8);
}

TEST(Eval, PawnBoundHoldsForAnyPawnsOfOneSide) {
    struct Case {
        uint64_t pawns;
        int bound, penalty;
    };
    const Case cases[] = {
        {0, 0, 0},
        {0x000000000000FF00ULL, 0, 0},        // one on every file
        {0x0001000000000100ULL, 50, -50},     // a2 a7: by the count, two pawns
        {0x0000000000010100ULL, 50, -50},     // a2 a3
        {0x0000000001010100ULL, 100, -100},   // a2 a3 a4
        {0x0000000000030300ULL, 100, -100},   // a2 a3 b2 b3: by the count
        {0x0000000003070700ULL, 250, -250},   // a, b tripled, c doubled
        {0x0000000001010101ULL << 8, 100, 0}, // four on a file cost nothing
        {0x8000000000000080ULL, 50, -50},     // h1 h8: the ends meet too
        {0x00FF00000000FF00ULL, 500, -400},   // every file doubled: by the count
    };
    for (const Case &c : cases) {
        EXPECT_EQ(evaluate_pawns_bound(c.pawns), c.bound) << std::hex << c.pawns;
        Board b{};
        b.white_pawns = c.pawns;
        EXPECT_EQ(evaluate_white_pawns(&b), c.penalty) << std::hex << c.pawns;
    }
    // Never passed, by either side, whatever the squares and however many.
    std::mt19937_64 rng(11);
    for (int i = 0; i < 30000; i++) {
        Board b{};
        uint64_t sparse = i % 3 == 0 ? ~0ULL : i % 3 == 1 ? rng() : rng() & rng();
        b.white_pawns = rng() & rng() & sparse;
        b.black_pawns = rng() & rng() & sparse & ~b.white_pawns;
        EXPECT_GE(evaluate_white_pawns(&b), -evaluate_pawns_bound(b.white_pawns));
        EXPECT_GE(evaluate_black_pawns(&b), -evaluate_pawns_bound(b.black_pawns));
    }
}

TEST(Eval, BalanceIsMaterialAndSquaresForTheSideToMove) {
    // White is a knight up; the sign follows the side to move.
    Board w = board_from("4k3/8/8/8/8/8/8/1N2K3 w - -");
    Board b = board_from("4k3/8/8/8/8/8/8/1N2K3 b - -");
    int s = w.white_material + w.white_position - w.black_material - w.black_position;
    EXPECT_EQ(s, 320 + POSITION[WHITE | KNIGHT][1] - POSITION[BLACK | KING][60] +
                     POSITION[WHITE | KING][4]);
    EXPECT_EQ(evaluate(&w), s);
    EXPECT_EQ(evaluate(&b), -s);
    // Only the four sums count: other pieces with the same sums score alike.
    Board x = w;
    x.white_material = 1;
    x.white_position = 2;
    x.black_material = 3;
    x.black_position = 4;
    Board y = board_from("r3k3/8/8/8/8/8/8/4K3 w - -");
    y.white_material = 1;
    y.white_position = 2;
    y.black_material = 3;
    y.black_position = 4;
    EXPECT_EQ(evaluate(&x), -4);
    EXPECT_EQ(evaluate(&y), evaluate(&x));
}
