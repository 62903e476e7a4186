// SPDX-License-Identifier: GPL-3.0-or-later
// Reading EPD lines and loading their positions, and the rewriting of their
// moves in the engine's SAN.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "board.h"
#include "epd.h"
#include "test_support.h"

namespace {
const char *const START = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -";
// Knights on b1 and f3 both reach d2.
const char *const TWO_KNIGHTS = "4k3/8/8/8/8/5N2/8/1N2K3 w - -";

TEST(EpdReadLine, FieldsAndOperations) {
    EpdRecord r;
    ASSERT_EQ(epd_read_line("2rr3k/pp3pp1/1nnqbN1p/3pN3/2pP4/2P3Q1/PPB4P/R4RK1 w - - bm Qg6; id "
                            "\"WAC.001\";",
                            &r),
              1);
    EXPECT_EQ(r.fen, "2rr3k/pp3pp1/1nnqbN1p/3pN3/2pP4/2P3Q1/PPB4P/R4RK1 w - -");
    EXPECT_EQ(r.best, (std::vector<std::string>{"Qg6"}));
    EXPECT_TRUE(r.avoid.empty());
    EXPECT_EQ(r.id, "WAC.001");

    // Quoted operands keep their blanks and semicolons; other operations are
    // skipped; an "e.p." written apart is dropped; the last ";" may be missing.
    ASSERT_EQ(epd_read_line("4k3/8/8/3pP3/8/8/8/4K3  w  -  d6 c0 \"a; b\"; bm exd6 e.p. Kd2;"
                            "am  Ke2 ;id \"position 01\" x; acd 12",
                            &r),
              1);
    EXPECT_EQ(r.fen, "4k3/8/8/3pP3/8/8/8/4K3 w - d6");
    EXPECT_EQ(r.best, (std::vector<std::string>{"exd6", "Kd2"}));
    EXPECT_EQ(r.avoid, (std::vector<std::string>{"Ke2"}));
    EXPECT_EQ(r.id, "position 01");

    // The fourth field may end at the first operation's semicolon.
    ASSERT_EQ(epd_read_line("8/8/8/8/8/8/8/K6k w - -;", &r), 1);
    EXPECT_EQ(r.fen, "8/8/8/8/8/8/8/K6k w - -");
    EXPECT_EQ(r.id, "");

    for (const char *bad : {"", "   ", "8/8/8/8/8/8/8/K6k w -", "8/8/8/8/8/8/8/K6k w -; bm Ka2"})
        EXPECT_EQ(epd_read_line(bad, &r), 0) << bad;
}

// Many tools write the FEN's two counters before the operations: they belong
// to the FEN, and the operations after them are read as usual.
TEST(EpdReadLine, SixFieldFen) {
    const struct {
        const char *line, *fen;
    } cases[] = {
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1 bm e4; id \"X\";",
         "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -  12\t40;bm e4; id \"X\"",
         "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 12 40"},
        // The counters as opcodes stay operations.
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - hmvc 0; fmvn 1; bm e4; id \"X\";",
         START},
    };
    for (const auto &c : cases) {
        EpdRecord r;
        ASSERT_EQ(epd_read_line(c.line, &r), 1) << c.line;
        EXPECT_EQ(r.fen, c.fen) << c.line;
        EXPECT_EQ(r.best, (std::vector<std::string>{"e4"})) << c.line;
        EXPECT_EQ(r.id, "X") << c.line;
        Board b, start;
        EXPECT_EQ(epd_load_position(&b, r.fen), "") << c.line;
        board_reset(&start);
        EXPECT_TRUE(board_equal(&b, &start)) << c.line;
    }
    // One number is no pair of counters: it is read as an opcode, as before.
    EpdRecord r;
    ASSERT_EQ(epd_read_line("8/8/8/8/8/8/8/K6k w - - 0 bm Ka2; id \"Y\";", &r), 1);
    EXPECT_EQ(r.fen, "8/8/8/8/8/8/8/K6k w - -");
    EXPECT_TRUE(r.best.empty());
    EXPECT_EQ(r.id, "Y");
}

TEST(EpdRewrite, MovesInTheEnginesSanOrWhy) {
    Board board = board_from(TWO_KNIGHTS);
    std::string out = "old", why;
    EXPECT_EQ(epd_rewrite(&board, {"Nb1d2", "Nfd2+", "Kf2"}, &out, &why), 1);
    EXPECT_EQ(out, " Nbd2 Nfd2 Kf2 ");
    EXPECT_EQ(epd_rewrite(&board, {}, &out, &why), 1);
    EXPECT_EQ(out, "");
    const struct {
        const char *move, *why;
    } bad[] = {
        {"Nd2", "Nd2 matches several legal moves"},
        {"Kd4", "Kd4 matches no legal move"},
        {"Zz9", "cannot read the move Zz9"},
    };
    for (const auto &c : bad) {
        EXPECT_EQ(epd_rewrite(&board, {"Kf2", c.move}, &out, &why), 0) << c.move;
        EXPECT_EQ(why, c.why);
    }
}
} // namespace
