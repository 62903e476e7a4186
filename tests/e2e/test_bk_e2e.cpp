// SPDX-License-Identifier: GPL-3.0-or-later
// The tactical suites end to end: the generator of the built-in table
// (tools/gen/gen-tests.cpp) on the project's suites and on changed copies, and
// the "bk" and "test" commands of the engine process.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "engine_process.h"
#include "test_support.h"

namespace {
// The project's copy of the suites, which the generator reads by default.
const char *const SUITES = TARVOLIN_SOURCE_DIR "/data/suites";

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
