// SPDX-License-Identifier: GPL-3.0-or-later
// The loose reading of published moves: san_read and san_read_notate.

#include <gtest/gtest.h>

#include <string>

#include "board.h"
#include "gen.h"
#include "move_text.h"
#include "san_read.h"
#include "test_support.h"

namespace {
const char *const START = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -";
// Knights on b1 and f3 both reach d2.
const char *const TWO_KNIGHTS = "4k3/8/8/8/8/5N2/8/1N2K3 w - -";
// The e7 pawn promotes on e8.
const char *const PROMOTION = "8/4P3/8/8/8/8/k7/4K3 w - -";
// White takes d5 en passant with the e5 pawn.
const char *const EN_PASSANT = "4k3/8/8/3pP3/8/8/8/4K3 w - d6";
// O-O gives check to the king on f8.
const char *const CASTLE_CHECK = "5k2/8/8/8/8/8/8/4K2R w K -";
// After 1. f3 e5 2. g4: black mates with Qh4#.
const char *const FOOLS_MATE = "rnbqkbnr/pppp1ppp/8/4p3/6P1/5P2/PPPPP2P/RNBQKBNR b KQkq g3";

struct ReadCase {
    const char *fen;
    const char *text;
    int result;
    const char *san; // the engine's SAN of the move found ("" unless found)
};

TEST(SanRead, PublishedSpellings) {
    const ReadCase cases[] = {
        {START, "Nf3", SAN_READ_FOUND, "Nf3"},
        {START, "Ngf3", SAN_READ_FOUND, "Nf3"},   // needless disambiguation
        {START, "Ng1-f3", SAN_READ_FOUND, "Nf3"}, // both squares
        {START, "e2-e4", SAN_READ_FOUND, "e4"},   // a pawn move by its squares
        {START, "e4!?", SAN_READ_FOUND, "e4"},    // annotations
        {START, "Nc3+", SAN_READ_FOUND, "Nc3"},   // a check mark that is wrong
        {FOOLS_MATE, "Qh4+", SAN_READ_FOUND, "Qh4#"},
        {FOOLS_MATE, "Qh4", SAN_READ_FOUND, "Qh4#"},
        {TWO_KNIGHTS, "Nbd2", SAN_READ_FOUND, "Nbd2"},
        {TWO_KNIGHTS, "N1d2", SAN_READ_FOUND, "Nbd2"},
        {TWO_KNIGHTS, "Nfd2+", SAN_READ_FOUND, "Nfd2"},
        {TWO_KNIGHTS, "Nd2", SAN_READ_AMBIGUOUS, ""},
        {PROMOTION, "e8Q", SAN_READ_FOUND, "e8=Q"},
        {PROMOTION, "e8=q", SAN_READ_FOUND, "e8=Q"},
        {PROMOTION, "e8/R", SAN_READ_FOUND, "e8=R"},
        {PROMOTION, "e8(N)", SAN_READ_FOUND, "e8=N"},
        {PROMOTION, "e8=B+", SAN_READ_FOUND, "e8=B"},
        {PROMOTION, "e8", SAN_READ_NO_MATCH, ""}, // a promotion must say its piece
        {EN_PASSANT, "exd6", SAN_READ_FOUND, "exd6"},
        {EN_PASSANT, "exd6e.p.", SAN_READ_FOUND, "exd6"},
        {EN_PASSANT, "exd6ep", SAN_READ_FOUND, "exd6"},
        {EN_PASSANT, "exd6e.p.+", SAN_READ_FOUND, "exd6"}, // mark after the note
        {EN_PASSANT, "e:d6", SAN_READ_FOUND, "exd6"},
        {EN_PASSANT, "ed6", SAN_READ_NO_MATCH, ""}, // the capture mark must agree
        {CASTLE_CHECK, "0-0", SAN_READ_FOUND, "O-O+"},
        {CASTLE_CHECK, "O-O", SAN_READ_FOUND, "O-O+"},
        {CASTLE_CHECK, "O-O-O", SAN_READ_NO_MATCH, ""},
        {START, "Nf4", SAN_READ_NO_MATCH, ""},
        {START, "Nxf3", SAN_READ_NO_MATCH, ""},
        {START, "Zz9", SAN_READ_NOT_A_MOVE, ""},
        {START, "", SAN_READ_NOT_A_MOVE, ""},
        {START, "+!", SAN_READ_NOT_A_MOVE, ""},
        {START, "Ne2f3g", SAN_READ_NOT_A_MOVE, ""},
    };
    for (const ReadCase &c : cases) {
        Board board = board_from(c.fen);
        Board before = board;
        char san[16] = "junk";
        EXPECT_EQ(san_read_notate(&board, c.text, san), c.result) << c.fen << " " << c.text;
        EXPECT_STREQ(san, c.san) << c.fen << " " << c.text;
        EXPECT_TRUE(board_equal(&board, &before)) << c.text;
    }
}

// Every legal move's own SAN reads back as that move: the loose reading
// accepts at least what the engine writes.
TEST(SanRead, ReadsTheEnginesOwnSan) {
    for (const char *fen : {START, KIWIPETE, TWO_KNIGHTS, PROMOTION, EN_PASSANT, CASTLE_CHECK}) {
        Board board = board_from(fen);
        Move legal[MAX_MOVES];
        int n = gen_legal_moves(&board, legal);
        for (int i = 0; i < n; i++) {
            char san[16];
            notate_move(&board, &legal[i], san);
            Move back{};
            ASSERT_EQ(san_read(&board, san, &back), SAN_READ_FOUND) << fen << " " << san;
            EXPECT_EQ(move_text(back), move_text(legal[i])) << fen << " " << san;
        }
    }
}

// The main paths and each way of failing, by the move found (its coordinate
// text) or the code returned; a failure leaves the move as it was.
TEST(SanRead, EachKindOfMoveAndError) {
    // Rooks on a1 and h1 both reach d1; on a1 and a5 both reach a3.
    const char *const ROOKS = "4k3/8/8/8/8/8/4K3/R6R w - -";
    const char *const FILE_ROOKS = "4k3/8/8/R7/8/8/4K3/R7 w - -";
    // Pawns on c4 and e4 both take d5.
    const char *const PAWN_CAPTURES = "4k3/8/8/3p4/2P1P3/8/8/4K3 w - -";
    // Pawns on a7 and c7: pushes to a8 and c8, both take the rook on b8.
    const char *const PROMOTIONS = "1r2k3/P1P5/8/8/8/8/8/4K3 w - -";
    // Black may castle either way; without rights; with f8 attacked.
    const char *const BLACK_CASTLES = "r3k2r/8/8/8/8/8/8/4K3 b kq -";
    const char *const NO_RIGHTS = "r3k2r/8/8/8/8/8/8/4K3 b - -";
    const char *const F8_ATTACKED = "r3k2r/8/8/8/8/8/8/4KR2 b kq -";
    // The knight on e2 is pinned to its king.
    const char *const PINNED = "4k3/4r3/8/8/8/8/4N3/4K3 w - -";
    // White is mated: no move at all.
    const char *const MATED = "rnb1kbnr/pppp1ppp/8/4p3/6Pq/5P2/PPPPP2P/RNBQKBNR w KQkq -";
    struct Case {
        const char *fen;
        const char *text;
        int result;
        const char *coord; // the move found, or null
    };
    const Case cases[] = {
        // Plain moves, by SAN or by their squares.
        {START, "e4", SAN_READ_FOUND, "e2e4"},
        {START, "Nc3", SAN_READ_FOUND, "b1c3"},
        {START, "Nb1-c3", SAN_READ_FOUND, "b1c3"},
        {START, "e2e4", SAN_READ_FOUND, "e2e4"},
        // Check and mate marks and annotations, right, wrong or doubled.
        {FOOLS_MATE, "Qh4#", SAN_READ_FOUND, "d8h4"},
        {FOOLS_MATE, "Qh4++", SAN_READ_FOUND, "d8h4"},
        {FOOLS_MATE, "Qh4!#", SAN_READ_FOUND, "d8h4"},
        {START, "e4#", SAN_READ_FOUND, "e2e4"},
        {START, "Nf3?!", SAN_READ_FOUND, "g1f3"},
        // Rivals: a file, a rank or both squares tell them apart; else ambiguous.
        {TWO_KNIGHTS, "Nd2", SAN_READ_AMBIGUOUS, nullptr},
        {TWO_KNIGHTS, "N-d2", SAN_READ_AMBIGUOUS, nullptr},
        {TWO_KNIGHTS, "Nbd2", SAN_READ_FOUND, "b1d2"},
        {TWO_KNIGHTS, "N3d2", SAN_READ_FOUND, "f3d2"},
        {TWO_KNIGHTS, "Nf3d2", SAN_READ_FOUND, "f3d2"},
        {TWO_KNIGHTS, "Nxd2", SAN_READ_NO_MATCH, nullptr}, // nothing to take there
        {ROOKS, "Rd1", SAN_READ_AMBIGUOUS, nullptr},
        {ROOKS, "R1d1", SAN_READ_AMBIGUOUS, nullptr},
        {ROOKS, "Rad1", SAN_READ_FOUND, "a1d1"},
        {ROOKS, "Rhd1", SAN_READ_FOUND, "h1d1"},
        {FILE_ROOKS, "Ra3", SAN_READ_AMBIGUOUS, nullptr},
        {FILE_ROOKS, "Raa3", SAN_READ_AMBIGUOUS, nullptr},
        {FILE_ROOKS, "R5a3", SAN_READ_FOUND, "a5a3"},
        {FILE_ROOKS, "R1a3", SAN_READ_FOUND, "a1a3"},
        // Pawn captures: the file tells the two apart; the mark must be there.
        {PAWN_CAPTURES, "xd5", SAN_READ_AMBIGUOUS, nullptr},
        {PAWN_CAPTURES, "cxd5", SAN_READ_FOUND, "c4d5"},
        {PAWN_CAPTURES, "c4xd5", SAN_READ_FOUND, "c4d5"},
        {PAWN_CAPTURES, "e:d5", SAN_READ_FOUND, "e4d5"},
        {PAWN_CAPTURES, "cd5", SAN_READ_NO_MATCH, nullptr},
        {PAWN_CAPTURES, "exd6", SAN_READ_NO_MATCH, nullptr}, // no en-passant square
        // Promotions in each spelling, pushes and captures.
        {PROMOTIONS, "a8=Q", SAN_READ_FOUND, "a7a8q"},
        {PROMOTIONS, "a8n", SAN_READ_FOUND, "a7a8n"},
        {PROMOTIONS, "a8(r)", SAN_READ_FOUND, "a7a8r"},
        {PROMOTIONS, "a8/B", SAN_READ_FOUND, "a7a8b"},
        {PROMOTIONS, "c8=R+", SAN_READ_FOUND, "c7c8r"},
        {PROMOTIONS, "axb8=Q", SAN_READ_FOUND, "a7b8q"},
        {PROMOTIONS, "cxb8Q+", SAN_READ_FOUND, "c7b8q"},
        {PROMOTIONS, "xb8=Q", SAN_READ_AMBIGUOUS, nullptr},
        {PROMOTIONS, "b8=Q", SAN_READ_NO_MATCH, nullptr}, // only captures reach b8
        {PROMOTIONS, "a8", SAN_READ_NO_MATCH, nullptr},   // the piece must be named
        {PROMOTIONS, "a8=K", SAN_READ_NOT_A_MOVE, nullptr},
        {PROMOTIONS, "a8=P", SAN_READ_NOT_A_MOVE, nullptr},
        // Castling with letters or zeros, where the rules allow it.
        {BLACK_CASTLES, "O-O", SAN_READ_FOUND, "e8g8"},
        {BLACK_CASTLES, "0-0-0", SAN_READ_FOUND, "e8c8"},
        {BLACK_CASTLES, "O-O-O+", SAN_READ_FOUND, "e8c8"},
        {NO_RIGHTS, "O-O", SAN_READ_NO_MATCH, nullptr},
        {F8_ATTACKED, "O-O", SAN_READ_NO_MATCH, nullptr},
        {F8_ATTACKED, "O-O-O", SAN_READ_FOUND, "e8c8"},
        {BLACK_CASTLES, "o-o", SAN_READ_NOT_A_MOVE, nullptr},
        {BLACK_CASTLES, "O-O-O-O", SAN_READ_NOT_A_MOVE, nullptr},
        // Moves of the right shape that are not legal here.
        {PINNED, "Nc3", SAN_READ_NO_MATCH, nullptr},
        {PINNED, "Kd1", SAN_READ_FOUND, "e1d1"},
        {PINNED, "Kxe2", SAN_READ_NO_MATCH, nullptr},
        {MATED, "a3", SAN_READ_NO_MATCH, nullptr},
        {START, "Ke2", SAN_READ_NO_MATCH, nullptr},
        {START, "e5", SAN_READ_NO_MATCH, nullptr},
        // Texts of no move's shape.
        {START, "Nf9", SAN_READ_NOT_A_MOVE, nullptr},
        {START, "i4", SAN_READ_NOT_A_MOVE, nullptr},
        {START, "N", SAN_READ_NOT_A_MOVE, nullptr},
        {START, "Nf3/", SAN_READ_NOT_A_MOVE, nullptr},
        {START, "e2 e4", SAN_READ_NOT_A_MOVE, nullptr},
        {START, "e.p.", SAN_READ_NOT_A_MOVE, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.fen) + " \"" + c.text + "\"");
        Board board = board_from(c.fen);
        Board before = board;
        Move move{1, 2, 3};
        EXPECT_EQ(san_read(&board, c.text, &move), c.result);
        if (c.coord) {
            EXPECT_EQ(move_text(move), c.coord);
        } else {
            EXPECT_EQ(move.src, 1);
            EXPECT_EQ(move.dst, 2);
            EXPECT_EQ(move.promotion, 3);
        }
        EXPECT_TRUE(board_equal(&board, &before));
    }
}
} // namespace
