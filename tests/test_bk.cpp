// SPDX-License-Identifier: GPL-3.0-or-later
// The tactical suites' runs (src/bk.cpp): the loading of a row, bk_test's
// report and pass rule, and the search of "test", all leaving the game alone.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include "bk.h"
#include "board.h"
#include "move_text.h"
#include "search.h"
#include "uci.h"

namespace {
// A row is searched with the rights its pieces can have; the table keeps the
// published text.
TEST(BkLoad, DropsOnlyTheRightsThePiecesCannotHave) {
    struct LoadCase {
        int row;
        const char *published; // the rights field as the table has it
        int castle;            // the rights searched
    };
    const LoadCase cases[] = {
        {319, " w q -", 0},
        {300, " w KQkq -", CASTLE_ALL},
        {10, " w kq -", CASTLE_BLACK_KING | CASTLE_BLACK_QUEEN},
    };
    for (const LoadCase &c : cases) {
        EXPECT_NE(std::strstr(TESTS[c.row].fen, c.published), nullptr) << "row " << c.row;
        Board loaded, published;
        bk_load(&loaded, TESTS[c.row].fen);
        board_load_fen(&published, TESTS[c.row].fen);
        EXPECT_EQ(loaded.castle, c.castle) << "row " << c.row;
        EXPECT_TRUE(board_is_consistent(&loaded)) << "row " << c.row;
        EXPECT_EQ(std::memcmp(loaded.squares, published.squares, sizeof loaded.squares), 0)
            << "row " << c.row;
    }
}

// With the published right, black castles queen side somewhere in the tree of
// depth 8: the rook hop puts a rook on d8 and, on the way back, one on a8 that
// was never there, and the searched board keeps it.
TEST(BkLoad, SearchOfCmb06GrowsNoRook) {
    Board board;
    bk_load(&board, TESTS[319].fen);
    Board before = board;
    Move move;
    search_fixed_depth(&board, 8, &move);
    EXPECT_TRUE(board_equal(&board, &before));
    EXPECT_EQ(board.squares[56], EMPTY);
}

// Runs `body` and returns what it printed on standard output.
template <typename F> std::string captured(F body) {
    testing::internal::CaptureStdout();
    body();
    return testing::internal::GetCapturedStdout();
}

// The game position, set to something that no test run would leave behind,
// and compared afterwards; the command's flag, never raised by the runs.
class BkKeepsGameState : public testing::Test {
  protected:
    Board saved_board;
    std::atomic<int> never{0};
    void SetUp() override {
        board_load_fen(&board, "r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq -");
        saved_board = board;
    }
    void TearDown() override {
        EXPECT_TRUE(board_equal(&board, &saved_board));
        EXPECT_EQ(never.load(), 0);
    }
};

// White has one legal move, Ka2, so the search cannot choose another.
const char *const ONE_MOVE = "1r5k/8/8/8/8/8/8/K7 w - -";

struct RuleCase {
    int index;
    const char *best;
    const char *avoid;
    int pass;
    const char *line;
};

TEST_F(BkKeepsGameState, BkTestReportAndPassRule) {
    const RuleCase cases[] = {
        {0, " Kb1 Ka2 ", "", 1, "   1) PASS:      Ka2 [ Kb1 Ka2 ]\n"},
        // The probe is a whole move: Ka2 is not Ka2+.
        {273, " Ka2+ ", " Kb2 ", 0, " 274) FAIL:      Ka2 [ Ka2+ am Kb2 ]\n"},
        // A row without solutions passes unless the move is one to avoid.
        {336, "", " Ka2 ", 0, " 337) FAIL:      Ka2 [ am Ka2 ]\n"},
        {339, "", " Kb1 Kb2 ", 1, " 340) PASS:      Ka2 [ am Kb1 Kb2 ]\n"},
    };
    for (const RuleCase &c : cases) {
        int result = -1;
        std::string out =
            captured([&] { result = bk_test(c.index, ONE_MOVE, c.best, c.avoid, &never); });
        EXPECT_EQ(result, c.pass) << c.line;
        EXPECT_EQ(out, c.line);
    }
}

TEST_F(BkKeepsGameState, BkTestPassesAnEasyRow) {
    // WAC.012: the queen takes the knight with check, found at the smallest depths.
    int result = -1;
    std::string out = captured(
        [&] { result = bk_test(11, TESTS[11].fen, TESTS[11].best, TESTS[11].avoid, &never); });
    EXPECT_EQ(result, 1);
    EXPECT_EQ(out, "  12) PASS:    Qxf3+ [ Qxf3+ ]\n");
}

TEST_F(BkKeepsGameState, TestPositionSearchesUntilItsFlag) {
    for (int row : {0, TEST_COUNT - 1}) {
        // "test" has no time limit: its command's flag ends it, raised here
        // from another thread, as the session raises it on "quit".
        std::atomic<int> stop{0};
        std::thread stopper([&stop] {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            stop = 1;
        });
        std::string out = captured([row, &stop] { test_position(row, &stop); });
        stopper.join();
        // The move answered is one of this row's position.
        size_t at = out.rfind("bestmove ");
        ASSERT_NE(at, std::string::npos) << out;
        std::string coord = out.substr(at + 9, out.find('\n', at) - at - 9);
        Board position;
        board_load_fen(&position, TESTS[row].fen);
        Move move;
        EXPECT_TRUE(move_parse_legal(&position, coord.c_str(), &move))
            << "row " << row << " " << coord;
    }
    EXPECT_EQ(captured([this] {
                  test_position(TEST_COUNT, &never);
                  test_position(-1, &never);
              }),
              "");
}

} // namespace
