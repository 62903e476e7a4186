// SPDX-License-Identifier: GPL-3.0-or-later
// Static exchange evaluation: captures won, lost and even, defenders and
// attackers revealed behind others, en passant, promotions and the king,
// each against the thresholds on both sides of its exact value.

#include <gtest/gtest.h>

#include <string>

#include "board.h"
#include "move_text.h"
#include "see.h"

TEST(See, ExchangesAgainstTheirValue) {
    struct Case {
        const char *fen;
        const char *move;
        int value; // what the exchange wins: see_ge passes it, not one more
    } cases[] = {
        // An undefended pawn; a defended one taken by a knight.
        {"4k3/8/8/4p3/8/5N2/8/4K3 w - - 0 1", "f3e5", 100},
        {"4k3/8/3p4/4p3/8/5N2/8/4K3 w - - 0 1", "f3e5", 100 - 320},
        // Rook takes a pawn defended by a pawn.
        {"4k3/3p4/4p3/8/8/8/4R3/4K3 w - - 0 1", "e2e6", 100 - 500},
        // The queen behind the rook backs it up (x-ray): the rook takes the
        // knight, the rook retakes, the queen takes back.
        {"3rk3/8/3n4/8/8/8/3R4/3QK3 w - - 0 1", "d2d6", 320 - 500 + 500},
        // Even trades.
        {"4k3/8/3n4/8/4N3/8/8/4K3 w - - 0 1", "e4d6", 320},
        {"4k3/2p5/3n4/8/4N3/8/8/4K3 w - - 0 1", "e4d6", 0},
        // En passant wins the pawn; recaptured by a pawn it is even.
        {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", "e5d6", 100},
        {"4k3/2p5/8/3pP3/8/8/8/4K3 w - d6 0 1", "e5d6", 0},
        // A promotion gains the queen less the pawn; taken at once, it loses the pawn.
        {"4k3/P7/8/8/8/8/8/4K3 w - - 0 1", "a7a8q", 950 - 100},
        {"r3k3/1P6/8/8/8/8/8/4K3 w - - 0 1", "b7a8q", 500 + 950 - 100},
        {"1r2k3/P7/8/8/8/8/8/4K3 w - - 0 1", "a7a8q", -100},
        // The king takes an undefended pawn; a defended one it may not
        // retake: the rook's capture is then simply lost.
        {"4k3/8/8/8/8/8/3p4/4K3 w - - 0 1", "e1d2", 100},
        {"3rk3/8/8/8/8/8/3p4/3RK3 w - - 0 1", "d1d2", 100},
        {"3rk3/8/8/8/8/1n6/3p4/3RK3 w - - 0 1", "d1d2", 100 - 500},
        // A quiet move: onto a safe square, onto an attacked one.
        {"4k3/8/8/3p4/8/8/8/2B1K3 w - - 0 1", "c1e3", 0},
        {"4k3/8/5p2/8/8/8/8/2B1K3 w - - 0 1", "c1g5", -330},
    };
    for (const Case &c : cases) {
        Board board;
        ASSERT_TRUE(board_load_fen_checked(&board, c.fen)) << c.fen;
        Move move;
        std::string text = c.move;
        ASSERT_TRUE(move_parse_legal(&board, text.data(), &move)) << c.fen << " " << c.move;
        EXPECT_TRUE(see_ge(&board, &move, c.value)) << c.fen << " " << c.move << " " << c.value;
        EXPECT_FALSE(see_ge(&board, &move, c.value + 1))
            << c.fen << " " << c.move << " " << c.value + 1;
    }
}
