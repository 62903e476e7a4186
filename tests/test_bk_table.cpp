// SPDX-License-Identifier: GPL-3.0-or-later
// The built-in table of the tactical suites (src/bk_table.cpp): telling rows,
// the shape of its move lists, and every move legal SAN of its position.

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "bk.h"
#include "board.h"
#include "move_text.h"

namespace {
std::vector<std::string> moves_of(const char *text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    std::string word;
    while (in >> word) out.push_back(word);
    return out;
}

struct TellingRow {
    int row;
    const char *fen;
    const char *best;
    const char *avoid;
};

TEST(BkTable, TellingRows) {
    const TellingRow rows[] = {
        {0, "2rr3k/pp3pp1/1nnqbN1p/3pN3/2pP4/2P3Q1/PPB4P/R4RK1 w - -", " Qg6 ", ""},
        {1, "8/7p/5k2/5p2/p1p2P2/Pr1pPK2/1P1R3P/8 b - -", " Rxb2 ", ""},
        {3, "r1bq2rk/pp3pbp/2p1p1pQ/7P/3P4/2PB1N2/PP3PPR/2KR4 w - -", " Qxh7+ ", ""},
        // Rows with solutions carry no moves to avoid, even where published (am Rd6, am h5).
        {273, "8/1p6/p5R1/k7/Prpp4/K7/1NP5/8 w - -", " Rb6 Rg5+ ", ""},
        {295, "3r4/1p2k2p/p1b1p1p1/4Q1Pn/2B3KP/4pP2/PP2R1N1/6q1 b - -", " Rd4+ Rf8 ", ""},
        {299, "b2b1r1k/3R1ppp/4qP2/4p1PQ/4P3/5B2/4N1K1/8 w - -", " g6 ", ""},
        {300, "r3kb1r/3n1pp1/p6p/2pPp2q/Pp2N3/3B2PP/1PQ2P2/R3K2R w KQkq -", " d6 ", ""},
        // Published with a black queen-side right although no rook stands on a8.
        {319, "2r1k2r/2pn1pp1/1p3n1p/p3PP2/4q2B/P1P5/2Q1N1PP/R4RK1 w q -", " exf6 ", ""},
        {329, "5k2/7R/4P2p/5K2/p1r2P1p/8/8/8 b - -", " h3 ", ""},
        {335, "1rbq1rk1/p1b1nppp/1p2p3/8/1B1pN3/P2B4/1P3PPP/2RQ1R1K w - -", " Nf6+ ", ""},
        // The two avoid-move positions of the Kaufman test.
        {337, "3r2k1/1p3ppp/2pq4/p1n5/P6P/1P6/1PB2QP1/1K2R3 w - -", "", " Rd1 "},
        {340, "r5k1/3n1ppp/1p6/3p1p2/3P1B2/r3P2P/PR3PP1/2R3K1 b - -", "", " Rxa2 "},
        {360, "1k1r4/pp1b1R2/3q2pp/4p3/2B5/4Q3/PPP2B2/2K5 b - -", " Qd1+ ", ""},
        {364, "r1b2rk1/2q1b1pp/p2ppn2/1p6/3QP3/1BN1B3/PPP3PP/R4RK1 w - -", " Nd5 a4 ", ""},
        {383, "r2qnrnk/p2b2b1/1p1p2pp/2pPpp2/1PP1P3/PRNBB3/3QNPPP/5RK1 w - -", " f4 ", ""},
    };
    for (const TellingRow &r : rows) {
        EXPECT_STREQ(TESTS[r.row].fen, r.fen) << "row " << r.row;
        EXPECT_STREQ(TESTS[r.row].best, r.best) << "row " << r.row;
        EXPECT_STREQ(TESTS[r.row].avoid, r.avoid) << "row " << r.row;
    }
}

TEST(BkTable, KaufmanSevenIsBratkoKopecTwentyTwo) {
    EXPECT_STREQ(TESTS[341].fen, TESTS[381].fen);
    EXPECT_STREQ(TESTS[341].best, TESTS[381].best);
    EXPECT_STREQ(TESTS[341].avoid, TESTS[381].avoid);
}

TEST(BkTable, ShapeOfTheMoveLists) {
    int several = 0, avoiding = 0;
    for (int i = 0; i < TEST_COUNT; i++) {
        const TestCase &t = TESTS[i];
        for (const char *list : {t.best, t.avoid}) {
            size_t n = std::strlen(list);
            // Empty, or every move between single spaces.
            if (n == 0) continue;
            EXPECT_GE(n, 3u) << "row " << i;
            EXPECT_EQ(list[0], ' ') << "row " << i;
            EXPECT_EQ(list[n - 1], ' ') << "row " << i;
            EXPECT_EQ(std::strstr(list, "  "), nullptr) << "row " << i;
        }
        EXPECT_LE(std::strlen(t.best), 17u) << "row " << i;
        size_t count = moves_of(t.best).size();
        EXPECT_LE(count, 4u) << "row " << i;
        if (count >= 2) several++;
        if (t.avoid[0]) avoiding++;
        // Only the two avoid-move positions have no solution, and only they
        // have moves to avoid.
        EXPECT_EQ(count == 0, i == 337 || i == 340) << "row " << i;
        EXPECT_EQ(t.avoid[0] != '\0', count == 0) << "row " << i;
    }
    EXPECT_EQ(several, 39);
    EXPECT_EQ(avoiding, 2);
}

// Every position loads completely and every move is the engine's own SAN for
// a legal move of it (parse_move accepts nothing else).
TEST(BkTable, EveryMoveIsLegalSanOfItsPosition) {
    for (int i = 0; i < TEST_COUNT; i++) {
        Board board;
        EXPECT_TRUE(board_load_fen_checked(&board, TESTS[i].fen)) << "row " << i;
        for (const char *list : {TESTS[i].best, TESTS[i].avoid}) {
            for (const std::string &san : moves_of(list)) {
                Move move;
                EXPECT_EQ(parse_move(&board, san.c_str(), &move), 1) << "row " << i << " " << san;
            }
        }
    }
}

} // namespace
