// SPDX-License-Identifier: GPL-3.0-or-later
// Faults the fuzz targets and the self-play soak found, kept as unit tests of
// the normal build (the fuzz crash inputs live in tests/fuzz/regressions/).

#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <string>
#include <vector>

#include "board.h"
#include "gen.h"
#include "move.h"
#include "search.h"
#include "table.h"
#include "uci.h"

namespace {
// Every pseudo-legal move is made and taken back; returns the first move
// that leaves the board different, or "" when all round-trip.
std::string first_broken_round_trip(Board *board) {
    Board before = *board;
    Move moves[MAX_MOVES];
    int n = gen_moves(board, moves);
    for (int i = 0; i < n; i++) {
        Undo undo;
        do_move(board, &moves[i], &undo);
        undo_move(board, &moves[i], &undo);
        if (!board_equal(board, &before)) {
            char text[6];
            move_to_string(&moves[i], text);
            *board = before;
            return text;
        }
    }
    return "";
}

struct RightsCase {
    const char *fen;
    int castle; // rights kept
    int ep;     // en-passant square kept, -1 for none
};

// A placement cut short loads with all four rights (castle 15) but without
// the rooks; castling then put a rook on h1 that was never there when taken
// back. Made-up en-passant squares made the capture remove or restore pawns
// that did not exist.
const RightsCase RIGHTS_CASES[] = {
    {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQK QBwNR Kkq - 0 1",
     CASTLE_WHITE_QUEEN | CASTLE_BLACK_KING | CASTLE_BLACK_QUEEN, -1},
    {"r3k2r/8/8/8/8/8/8/R3K1N1 w KQkq - 0 1",
     CASTLE_WHITE_QUEEN | CASTLE_BLACK_KING | CASTLE_BLACK_QUEEN, -1},
    {"r3k2r/8/8/8/8/8/8/R2K3R w KQkq - 0 1", CASTLE_BLACK_KING | CASTLE_BLACK_QUEEN, -1},
    {"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1", CASTLE_ALL, 20},
    {"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR w KQkq e3 0 1", CASTLE_ALL, -1},
    {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq e3 0 1", CASTLE_ALL, -1},
    {"rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3", CASTLE_ALL, 45},
    {"rnbqkbnr/ppp1pppp/8/3pP3/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3", CASTLE_ALL, -1},
    {"rnbqkbnr/ppp1p1pp/5n2/3pPp2/8/8/PPPP1PPP/RNBQKBN1 w Kkq f6 0 3",
     CASTLE_BLACK_KING | CASTLE_BLACK_QUEEN, -1},
};
} // namespace

TEST(FuzzRegressions, ImpossibleRightsAreDroppedAndMovesRoundTrip) {
    for (const RightsCase &c : RIGHTS_CASES) {
        SCOPED_TRACE(c.fen);
        Board b;
        board_load_fen(&b, c.fen);
        board_drop_impossible_rights(&b);
        EXPECT_EQ(b.castle, c.castle);
        EXPECT_EQ(b.ep, c.ep < 0 ? 0 : 1ULL << c.ep);
        EXPECT_TRUE(board_is_consistent(&b));
        EXPECT_EQ(board_drop_impossible_rights(&b), 0);
        EXPECT_EQ(first_broken_round_trip(&b), "");
    }
}

TEST(FuzzRegressions, RealPositionsKeepTheirKeys) {
    // Rights that the pieces can have are left alone, so the book's keys hold.
    Board b;
    board_load_fen(&b, "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1");
    EXPECT_EQ(board_drop_impossible_rights(&b), 0);
    EXPECT_EQ(b.hash, 0xdc75595516aa40f3ULL);
    board_reset(&b);
    EXPECT_EQ(board_drop_impossible_rights(&b), 0);
}

TEST(FuzzRegressions, PositionFenDropsImpossibleRights) {
    char line[] = "position fen rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQK QBwNR Kkq - 0 1";
    const std::atomic<int> never{0};
    uci_execute(line, &never);
    EXPECT_EQ(board.castle, CASTLE_WHITE_QUEEN | CASTLE_BLACK_KING | CASTLE_BLACK_QUEEN);
    EXPECT_TRUE(board_is_consistent(&board));
    EXPECT_EQ(first_broken_round_trip(&board), "");
    board_reset(&board);
}

// Found by the self-play soak: table_set writes a new key over a slot but
// keeps the move there, so a slot can hold a score of one position with no
// move ("a1a1") or with the move of the position it held before; the
// principal variation printed (and played) such moves.
TEST(SoakRegressions, PrincipalVariationStopsAtAMoveThatIsNotLegalHere) {
    Board start;
    board_reset(&start);
    Move e2e4, g1f3;
    move_from_string(&e2e4, "e2e4");
    move_from_string(&g1f3, "g1f3");
    Board child = start;
    make_move(&child, &e2e4);
    for (int stale = 0; stale < 2; stale++) {
        SCOPED_TRACE(stale ? "stale move" : "no move");
        Search s{};
        ASSERT_EQ(table_alloc(&s.table, 10), 1);
        table_set_move(&s.table, start.hash, 3, &e2e4);
        // Another position of the same slot leaves its move behind.
        if (stale) table_set_move(&s.table, child.hash ^ (1ULL << 40), 2, &g1f3);
        table_set(&s.table, child.hash, 2, 15, TABLE_EXACT);
        Board b = start;
        testing::internal::CaptureStdout();
        print_pv(&s, &b, 5);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), " e2e4");
        EXPECT_TRUE(board_equal(&b, &start));
        table_free(&s.table);
    }
}

namespace {
// 279 pseudo-legal moves for white (26 queens): more than a list holds. Found by a
// search for the most moves a placement can give, after the fuzz target's
// bound check; "position fen" with it and "go" overflowed the search's list.
const char *const MANY_QUEENS = "QQQQQQQk/Q5QQ/Q6Q/Q6Q/Q6Q/Q6Q/Q6Q/KQQQQQQB w - - 0 1";
} // namespace

TEST(FuzzRegressions, LoadingStopsAtASeventeenthManOfAColour) {
    Board b;
    EXPECT_EQ(board_load_fen_checked(&b, MANY_QUEENS), 0);
    EXPECT_EQ(std::popcount(b.white), 16);
    EXPECT_TRUE(board_is_consistent(&b));
    // Sixteen of each still load.
    EXPECT_EQ(
        board_load_fen_checked(&b, "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"), 1);
}

TEST(FuzzRegressions, MoveListsOfMadeUpPositionsAreCutAtTheirSize) {
    // Placed square by square, past what loading allows.
    Board b;
    board_clear(&b);
    board_xor_keys(&b, HASH_CASTLE[b.castle] ^ HASH_CASTLE[0]);
    b.castle = 0;
    const char *p = MANY_QUEENS;
    for (int rank = 7; rank >= 0; rank--, p++) {
        for (int file = 0; file < 8; p++) {
            if (*p >= '1' && *p <= '8') {
                file += *p - '0';
                continue;
            }
            board_set(&b, rank * 8 + file++,
                      *p == 'Q'   ? WHITE | QUEEN
                      : *p == 'K' ? WHITE | KING
                      : *p == 'B' ? WHITE | BISHOP
                                  : BLACK | KING);
        }
    }
    EXPECT_EQ(std::popcount(b.white), 28);
    EXPECT_TRUE(board_is_consistent(&b));
    std::vector<Move> list(MAX_MOVES); // exactly the size: ASan sees any overrun
    EXPECT_EQ(gen_moves(&b, list.data()), MAX_MOVES);
    Board before = b;
    EXPECT_LE(gen_legal_moves(&b, list.data()), MAX_MOVES);
    EXPECT_GT(has_legal_moves(&b), 0);
    EXPECT_TRUE(board_equal(&b, &before));
}
