// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "book.h"
#include "chess960_perft.h"
#include "move.h"
#include "move_text.h"
#include "test_support.h"
#include "util.h"

namespace {
// Saves the generator on construction and puts it back on destruction, so
// the draws made here change nothing for other tests.
struct SavedGenerator {
    // These two words are the state that prng_state reads and prng_set_state writes, so putting
    // them back makes the generator repeat the same draws.
    uint32_t z, w;
    SavedGenerator() { prng_state(&z, &w); }
    ~SavedGenerator() { prng_set_state(z, w); }
};

// Plays space-separated coordinate moves from the starting position and returns the board reached;
// an empty string gives the starting position itself. Each move is parsed against the board left
// by the moves before it, so their order matters.
Board after(const char *moves) {
    Board b;
    board_reset(&b);
    // tokenize takes a writable char pointer, so it works on a copy instead of the caller's
    // literal.
    std::string text = moves;
    char *cursor = nullptr;
    for (char *t = tokenize(text.data(), " ", &cursor); t; t = tokenize(nullptr, " ", &cursor)) {
        Move m;
        // A fatal ASSERT needs a function returning void, so this helper can only use EXPECT.
        EXPECT_EQ(move_parse_legal(&b, t, &m), 1) << t;
        make_move(&b, &m);
    }
    return b;
}

} // namespace

TEST(Book, TellingKeys) {
    struct Case {
        const char *moves;
        uint64_t key;
    };
    // The book's rows are found by these hashes, so a change in how a board is hashed would cut
    // the table off from its positions. The first key is the one the collision test below writes
    // over another board's.
    const Case cases[] = {
        {"", 0x9dc81a670557d675ULL},          {"e2e4", 0xdc75595516aa40f3ULL},
        {"d2d4", 0xfcf8da567375d30dULL},      {"e2e4 c7c5", 0x320441ba66d9d6ffULL},
        {"e2e4 e7e5", 0xb1248f40a4cfedf4ULL}, {"d2d4 g8f6", 0x58e5e7fc4e040f94ULL},
        {"g1f3", 0xd8c583ec5883853cULL}};
    for (const Case &c : cases) EXPECT_EQ(after(c.moves).hash, c.key) << c.moves;
}

TEST(Book, StartingPositionIsWeightedByGameCounts) {
    SavedGenerator saved;
    // The fixed seed makes the sample the same on each run, so the tolerance below cannot fail by
    // chance from one run to the next.
    prng_seed(12345);
    Board b = after("");
    const int draws = 20000;
    std::map<std::string, int> seen;
    for (int i = 0; i < draws; i++) {
        Move m{};
        ASSERT_EQ(book_move(&b, &m), 1);
        seen[move_text(m)]++;
    }
    // The size has to be read before the lookups below: operator[] inserts a missing move, which
    // could bring a map of one move up to two.
    EXPECT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen["d2d4"] + seen["e2e4"], draws);
    // p = 0.5815; four standard deviations of 20000 draws are 0.014.
    double p = static_cast<double>(seen["e2e4"]) / draws;
    // One standard deviation is sqrt(0.5815 * 0.4185 / 20000), about 0.0035, and four of them give
    // the 0.014.
    EXPECT_NEAR(p, 1673315.0 / (1204127.0 + 1673315.0), 0.014);
}

TEST(Book, RemainderSplitsAtTheFirstRowsCount) {
    // The draw is taken modulo the total; below d2d4's count is d2d4.
    SavedGenerator saved;
    // The total is 2877442, so remainders 0 to 1204126 fall to d2d4 and 1204127 to 2877441 to
    // e2e4.
    const uint32_t total = 1204127 + 1673315;
    Board b = after("");
    int found_low = 0, found_high = 0;
    // Seeds are tried until both sides of the split have been hit, which normally takes only a
    // few.
    for (uint32_t seed = 1; seed < 400 && !(found_low && found_high); seed++) {
        prng_seed(seed);
        uint32_t z, w;
        prng_state(&z, &w);
        uint32_t r = prng() % total;
        // Rewinding after the look ahead lets book_move draw the very number that r was computed
        // from.
        prng_set_state(z, w);
        Move m{};
        ASSERT_EQ(book_move(&b, &m), 1);
        EXPECT_EQ(move_text(m), r < 1204127 ? "d2d4" : "e2e4") << r;
        (r < 1204127 ? found_low : found_high) = 1;
    }
    // Without this check the test could pass with only one of the two rows ever chosen.
    EXPECT_TRUE(found_low && found_high);
}

TEST(Book, PositionsOfTheBookAndTheDrawItCosts) {
    SavedGenerator saved;
    struct Case {
        const char *moves;
        std::vector<std::string> allowed;
    };
    const Case cases[] = {{"e2e4", {"c7c5", "e7e5", "e7e6"}},
                          {"e2e4 e7e5", {"g1f3"}}, // a single row: always that move
                          {"g1f3", {"c7c5", "d7d5", "g8f6"}}};
    for (const Case &c : cases) {
        // The copy shows at the end that 50 lookups left the board unchanged.
        Board b = after(c.moves), copy = b;
        for (int i = 0; i < 50; i++) {
            uint32_t z, w, z1, w1;
            prng_state(&z, &w);
            prng();
            prng_state(&z1, &w1);
            // z1 and w1 now hold the state one draw ahead, and the generator is back where it was
            // for book_move.
            prng_set_state(z, w);
            Move m{};
            ASSERT_EQ(book_move(&b, &m), 1) << c.moves;
            EXPECT_NE(std::find(c.allowed.begin(), c.allowed.end(), move_text(m)), c.allowed.end())
                << c.moves << ": " << move_text(m);
            uint32_t z2, w2;
            prng_state(&z2, &w2);
            // This holds for the single-row position too: a forced choice still uses up one
            // number.
            EXPECT_TRUE(z2 == z1 && w2 == w1) << "exactly one draw";
        }
        EXPECT_TRUE(board_equal(&b, &copy));
    }
}

TEST(Book, OutsideTheBookNothingIsDrawn) {
    SavedGenerator saved;
    Board boards[2];
    // After e2e4 without the en-passant square the key is another one.
    board_load_fen(&boards[0], "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq -");
    board_load_fen(&boards[1], "4k3/8/8/8/8/8/8/4K3 w - -");
    for (Board &b : boards) {
        uint32_t z, w, z2, w2;
        prng_state(&z, &w);
        // Recognisable values in src, dst and promotion show that a failed lookup leaves the
        // caller's move alone.
        Move m{1, 2, 3};
        EXPECT_EQ(book_move(&b, &m), 0);
        EXPECT_EQ(m.src, 1);
        EXPECT_EQ(m.promotion, 3);
        prng_state(&z2, &w2);
        // A position without rows must not advance the generator, unlike one whose chosen row
        // turns out illegal.
        EXPECT_TRUE(z == z2 && w == w2);
    }
}

TEST(Book, OfTheChess960StartsOnlyTheUsualOneIsInIt) {
    SavedGenerator saved;
    int starts = 0;
    for (const Chess960Perft &c : CHESS960_PERFT) {
        if (std::strncmp(c.what, "start", 5) != 0) continue;
        starts++;
        Board b = board_from(c.fen, FEN_XFEN);
        Move m;
        // The comparison yields 1 for "start 518" alone, so each other start must return 0.
        EXPECT_EQ(book_move(&b, &m), std::strcmp(c.what, "start 518") == 0) << c.what;
    }
    // Guards against the name filter matching too few entries, which would leave the loop with
    // little or nothing to test.
    EXPECT_GE(starts, 20);
}

TEST(Book, IllegalChosenRowGivesNothing) {
    // A position that carries the starting position's key (a collision):
    // neither row's move is legal here, yet one number is drawn.
#ifdef TARVOLIN_CHECKS
    GTEST_SKIP() << "the collision is a key written over the board's own, which the checked "
                    "build stops at the first move made on it";
#endif
    SavedGenerator saved;
    Board b;
    board_load_fen(&b, "4k3/8/8/8/8/8/8/4K3 w - -");
    // The key is replaced after loading, because loading sets the board's own hash. With only
    // kings on the board, neither d2d4 nor e2e4 can be played.
    b.hash = 0x9dc81a670557d675ULL;
    uint32_t z, w, z1, w1, z2, w2;
    prng_state(&z, &w);
    prng();
    prng_state(&z1, &w1);
    prng_set_state(z, w);
    Move m{1, 2, 3};
    EXPECT_EQ(book_move(&b, &m), 0);
    EXPECT_EQ(m.dst, 2);
    prng_state(&z2, &w2);
    // The row is drawn before its legality is known, so the number is spent although no move comes
    // back.
    EXPECT_TRUE(z2 == z1 && w2 == w1);
}
