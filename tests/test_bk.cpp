// SPDX-License-Identifier: GPL-3.0-or-later
// The tactical test suite: the built-in table, its generator, bk_test's report
// and pass rule, and the "bk" and "test" commands.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "bk.h"
#include "board.h"
#include "engine_process.h"
#include "move.h"
#include "search.h"
#include "uci.h"

namespace {
// The project's copy of the suites, which the generator reads by default.
const char *const SUITES = TARVOLIN_SOURCE_DIR "/data/suites";

std::vector<std::string> moves_of(const char *text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    std::string word;
    while (in >> word) out.push_back(word);
    return out;
}

std::string read_file(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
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

// The generator's default run (the project's copy of the suites) gives the
// committed table, header and sha256 of each file included; missing or changed
// suites fail here.
TEST(BkTable, GeneratorReproducesTheCommittedTable) {
    int status = -1;
    std::string out = engine_run(TARVOLIN_GEN_TESTS, "", &status);
    EXPECT_EQ(status, 0) << "gen-tests cannot read " << SUITES;
    EXPECT_TRUE(out == read_file(TARVOLIN_SOURCE_DIR "/src/bk_table.cpp"))
        << "src/bk_table.cpp differs from the generator's output";
}

// The generator on a copy of the suites whose first line of one file is replaced.
struct GeneratorRun {
    int status;
    std::string out;
    std::string err;
};

GeneratorRun run_generator(const char *file, const std::string &first_line) {
    char dir[] = "/tmp/tarvolin-suites-XXXXXX";
    GeneratorRun run{-1, "", ""};
    if (!mkdtemp(dir)) return run;
    for (const char *name : {"wac.epd", "lct2.epd", "kaufman.epd", "bk.epd"}) {
        std::string text = read_file(std::string(SUITES) + "/" + name);
        if (std::strcmp(name, file) == 0) text = first_line + text.substr(text.find('\n'));
        std::ofstream(std::string(dir) + "/" + name, std::ios::binary) << text;
    }
    std::string d = dir;
    std::string command =
        std::string("'") + TARVOLIN_GEN_TESTS + "' '" + d + "' >'" + d + "/out' 2>'" + d + "/err'";
    int rc = std::system(command.c_str());
    run.status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    run.out = read_file(d + "/out");
    run.err = read_file(d + "/err");
    for (const char *name : {"wac.epd", "lct2.epd", "kaufman.epd", "bk.epd", "out", "err"})
        std::remove((d + "/" + name).c_str());
    rmdir(dir);
    return run;
}

struct GeneratorCase {
    const char *file;
    const char *line;  // replaces the file's first line
    const char *row;   // expected table row text, or null for an error
    const char *error; // expected in the error message
};

// Published SAN is matched by its parts and rewritten in ours; a move that
// matches no legal move, or several, stops the generator naming the row.
TEST(BkGenerator, MatchesPublishedSpellingsOrStops) {
    ASSERT_EQ(access((std::string(SUITES) + "/wac.epd").c_str(), R_OK), 0)
        << "no suites at " << SUITES;
    const GeneratorCase cases[] = {
        {"wac.epd", "4k3/8/8/8/8/5N2/8/1N2K3 w - - bm Nb1d2 Nfd2+; id \"A\";",
         "{\"4k3/8/8/8/8/5N2/8/1N2K3 w - -\", \" Nbd2 Nfd2 \", \"\"},", nullptr},
        {"wac.epd",
         "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - bm Ngf3 e2-e4 Nb1c3!; id \"A\";",
         "{\"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -\", \" Nf3 e4 Nc3 \", \"\"},",
         nullptr},
        {"wac.epd", "8/4P3/8/8/8/8/k7/4K3 w - - bm e8Q e8(N) e8/R e8=b; id \"A\";",
         "{\"8/4P3/8/8/8/8/k7/4K3 w - -\", \" e8=Q e8=N e8=R e8=B \", \"\"},", nullptr},
        // With a solution the moves to avoid are checked, then left out.
        {"wac.epd", "5k2/8/8/8/8/8/8/4K2R w K - bm 0-0; am Kd2+; id \"A\";",
         "{\"5k2/8/8/8/8/8/8/4K2R w K -\", \" O-O+ \", \"\"},", nullptr},
        {"wac.epd", "5k2/8/8/8/8/8/8/4K2R w K - bm 0-0; am Kd4; id \"A\";", nullptr,
         "row 0 (A): Kd4 matches no legal move"},
        {"wac.epd", "4k3/8/8/3pP3/8/8/8/4K3 w - d6 bm exd6e.p.; id \"A\";",
         "{\"4k3/8/8/3pP3/8/8/8/4K3 w - d6\", \" exd6 \", \"\"},", nullptr},
        {"wac.epd", "4k3/8/8/3pP3/8/8/8/4K3 w - d6 am exd6 e.p. Kd2+; id \"A\";",
         "{\"4k3/8/8/3pP3/8/8/8/4K3 w - d6\", \"\", \" exd6 Kd2 \"},", nullptr},
        {"wac.epd", "rnbqkbnr/pppp1ppp/8/4p3/6P1/5P2/PPPPP2P/RNBQKBNR b KQkq - bm Qh4+; id \"A\";",
         "{\"rnbqkbnr/pppp1ppp/8/4p3/6P1/5P2/PPPPP2P/RNBQKBNR b KQkq -\", \" Qh4# \", \"\"},",
         nullptr},
        {"wac.epd", "4k3/8/8/8/8/5N2/8/1N2K3 w - - bm Nd2; id \"A\";", nullptr,
         "row 0 (A): Nd2 matches several legal moves"},
        {"wac.epd", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - bm Nf4; id \"A\";",
         nullptr, "row 0 (A): Nf4 matches no legal move"},
        {"wac.epd", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - bm Nxf3; id \"A\";",
         nullptr, "row 0 (A): Nxf3 matches no legal move"},
        {"wac.epd", "8/4P3/8/8/8/8/k7/4K3 w - - bm e8; id \"A\";", nullptr,
         "row 0 (A): e8 matches no legal move"},
        {"kaufman.epd", "4k3/8/8/8/8/5N2/8/1N2K3 w - - am Zz9; id \"B\";", nullptr,
         "row 335 (B): cannot read the move Zz9"},
    };
    for (const GeneratorCase &c : cases) {
        GeneratorRun run = run_generator(c.file, c.line);
        if (c.row) {
            EXPECT_EQ(run.status, 0) << c.line << "\n" << run.err;
            EXPECT_NE(run.out.find(std::string("    ") + c.row + "\n"), std::string::npos)
                << c.line;
        } else {
            EXPECT_NE(run.status, 0) << c.line;
            EXPECT_EQ(run.out, "") << c.line;
            EXPECT_NE(run.err.find(c.error), std::string::npos) << c.line << "\n" << run.err;
        }
    }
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

TEST(BkCommands, TestOutsideTheTablePrintsNothing) {
    int status = -1;
    std::string out =
        engine_run(TARVOLIN_ENGINE, "test 384\ntest -1\ntest 99999\nisready\n", &status);
    EXPECT_EQ(out, "readyok\n");
    EXPECT_EQ(status, 0);
}

TEST(BkCommands, BkReportsEachRowThenItsTally) {
    EngineProcess engine;
    ASSERT_TRUE(engine_start(&engine, TARVOLIN_ENGINE));
    ASSERT_TRUE(engine_send(&engine, "bk"));
    std::string first, second;
    ASSERT_TRUE(engine_read_line(&engine, &first, 20000));
    ASSERT_TRUE(engine_read_line(&engine, &second, 20000));
    // "   1) PASS:      Qg6 [ Qg6 ]": the move right-aligned in eight columns.
    ASSERT_GE(first.size(), 20u) << first;
    std::string san = first.substr(12, 8);
    size_t text = san.find_first_not_of(' ');
    ASSERT_NE(text, std::string::npos) << first;
    EXPECT_EQ(san.find(' ', text), std::string::npos) << first;
    int passed = san == "     Qg6";
    EXPECT_EQ(first, std::string("   1) ") + (passed ? "PASS" : "FAIL") + ": " + san + " [ Qg6 ]");
    // The tally ends in a carriage return; the next report follows it.
    std::string tally = "   " + std::to_string(passed) + " of 1 tests passed.\r";
    EXPECT_EQ(second.rfind(tally + "   2) ", 0), 0u) << second;
    // "quit" during the run ends the process within the row being searched.
    ASSERT_TRUE(engine_send(&engine, "quit"));
    int status = -1;
    EXPECT_TRUE(engine_wait_exit(&engine, 5000, &status));
    EXPECT_EQ(status, 0);
}

TEST(BkCommands, QuitEndsTestPromptly) {
    EngineProcess engine;
    ASSERT_TRUE(engine_start(&engine, TARVOLIN_ENGINE));
    ASSERT_TRUE(engine_send(&engine, "test 0"));
    // The search of "test" has no time limit; it prints its depths as it goes.
    std::vector<std::string> lines;
    ASSERT_TRUE(engine_wait_for(&engine, "info depth 1 ", 20000, &lines));
    ASSERT_TRUE(engine_send(&engine, "quit"));
    int status = -1;
    EXPECT_TRUE(engine_wait_exit(&engine, 5000, &status));
    EXPECT_EQ(status, 0);
}
} // namespace
