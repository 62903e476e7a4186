// SPDX-License-Identifier: GPL-3.0-or-later
// The loose reading of published moves (san_read) and of EPD lines.

#include <gtest/gtest.h>

#include <string>

#include "board.h"
#include "epd.h"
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
