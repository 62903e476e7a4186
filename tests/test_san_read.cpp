// SPDX-License-Identifier: GPL-3.0-or-later
// The loose reading of published moves: san_read and san_read_notate.

#include <gtest/gtest.h>

#include <string>

#include "board.h"
#include "gen.h"
#include "move.h"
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
} // namespace
