// SPDX-License-Identifier: GPL-3.0-or-later
// The command line, run as the engine process: `tarvolin perft`, `tarvolin
// bench`, --help, --version and unknown arguments.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "bench_positions.h"
#include "board.h"
#include "engine_process.h"
#include "gen.h"
#include "move_text.h"
#include "perft.h"
#include "test_support.h"

namespace {
const char *const START = PERFT_POSITIONS[0].fen;

// Runs the engine with `args`, no input, standard output and error kept apart.
ProcessRun run_engine(const std::vector<std::string> &args) {
    return process_run(TARVOLIN_ENGINE, args);
}
} // namespace

TEST(PerftCommandLine, StartPositionDivide) {
    ProcessRun run = run_engine({"perft", START, "3"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out, "a2a3: 380\nb2b3: 420\nc2c3: 420\nd2d3: 539\ne2e3: 599\nf2f3: 380\n"
                       "g2g3: 420\nh2h3: 380\na2a4: 420\nb2b4: 421\nc2c4: 441\nd2d4: 560\n"
                       "e2e4: 600\nf2f4: 401\ng2g4: 421\nh2h4: 420\nb1a3: 400\nb1c3: 440\n"
                       "g1f3: 440\ng1h3: 400\n\nNodes searched: 8902\n");
}

TEST(PerftCommandLine, TotalsOfTheSixPositions) {
    for (const PerftPosition &c : PERFT_POSITIONS) {
        int depth = c.n - 1 < 3 ? c.n - 1 : 3;
        ProcessRun run = run_engine({"perft", c.fen, std::to_string(depth)});
        EXPECT_EQ(run.status, 0) << c.fen;
        EXPECT_EQ(run.err, "") << c.fen;
        std::vector<std::string> lines = split_lines(run.out);
        ASSERT_GE(lines.size(), 2u) << c.fen;
        EXPECT_EQ(lines.back(), "Nodes searched: " + std::to_string(c.expected[depth])) << c.fen;
        EXPECT_EQ(lines[lines.size() - 2], "") << c.fen;
        // One line per legal move, in generation order.
        Board b = board_from(c.fen);
        Move moves[MAX_MOVES];
        int n = gen_legal_moves(&b, moves);
        ASSERT_EQ(lines.size(), static_cast<size_t>(n) + 2) << c.fen;
        for (int i = 0; i < n; i++) {
            char text[6];
            move_to_string(&moves[i], text);
            EXPECT_EQ(lines[i].substr(0, lines[i].find(':')), text) << c.fen;
        }
    }
    // Depth 0 is the position itself.
    ProcessRun zero = run_engine({"perft", START, "0"});
    EXPECT_EQ(zero.status, 0);
    EXPECT_EQ(zero.out, "\nNodes searched: 1\n");
}

TEST(PerftCommandLine, EachMoveReachesAPipeAsItIsCounted) {
    // Depth 7 runs for seconds; its first move's line must be there while
    // the rest are still being counted, not at the end with all of them.
    EngineProcess engine;
    const char *const args[] = {"perft", START, "7", nullptr};
    ASSERT_EQ(engine_start(&engine, TARVOLIN_ENGINE, args), 1);
    std::string line;
    ASSERT_EQ(engine_read_line(&engine, &line, 60000), 1);
    EXPECT_EQ(line.rfind("a2a3: ", 0), 0u) << line;
    // Written at the end, every line would be there at once, the total too;
    // counted as they are, the next comes a move's count later.
    while (engine_read_line(&engine, &line, 50))
        ASSERT_NE(line.rfind("Nodes searched", 0), 0u) << "the moves came only at the end";
    int status = 0;
    engine_wait_exit(&engine, 0, &status);
}

// A Chess960 start in X-FEN: KQkq are the rooks beside the king on the
// e-file, as perft references read them, and the castles show as the king's
// landing squares.
TEST(PerftCommandLine, ReadsChess960RightsAsXFen) {
    const char *fen = "4k3/8/8/8/8/8/8/1R2KR2 w KQ - 0 1";
    ProcessRun xfen = run_engine({"perft", fen, "1"});
    ProcessRun shredder = run_engine({"perft", "4k3/8/8/8/8/8/8/1R2KR2 w FB - 0 1", "1"});
    EXPECT_EQ(xfen.status, 0);
    EXPECT_EQ(xfen.out, shredder.out);
    std::vector<std::string> lines = split_lines(xfen.out);
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ(lines[lines.size() - 4], "e1g1: 1");
    EXPECT_EQ(lines[lines.size() - 3], "e1c1: 1");
    EXPECT_EQ(lines.back(), "Nodes searched: 25");
}

// Rights the pieces cannot have (an en-passant square holding a pawn, castling
// without the rook) are dropped, as "position fen" drops them: without that,
// make/unmake would turn pieces into others and the counts would be nonsense.
TEST(PerftCommandLine, ImpossibleRightsAreDropped) {
    struct Case {
        const char *odd, *plain;
    } cases[] = {
        {"4k3/8/3p4/8/4P3/8/8/4K3 w - d6 0 1", "4k3/8/3p4/8/4P3/8/8/4K3 w - - 0 1"},
        {"4k3/8/8/8/8/8/8/4K3 w KQ - 0 1", "4k3/8/8/8/8/8/8/4K3 w - - 0 1"},
    };
    for (const Case &c : cases) {
        ProcessRun odd = run_engine({"perft", c.odd, "3"});
        ProcessRun plain = run_engine({"perft", c.plain, "3"});
        EXPECT_EQ(odd.status, 0) << c.odd;
        EXPECT_EQ(odd.out, plain.out) << c.odd;
    }
}

// A position the suites would refuse has no count worth printing: perft
// reads FENs as the epd mode does.
TEST(PerftCommandLine, BadFensGiveStatus2AndTheirLine) {
    const char *const fens[] = {
        "8/8/8/8/8/8/8/8 w - -",                    // no kings
        "4k3/8/8/8/8/8/8/3KK3 w - - 0 1",           // two white kings
        "4k3/8/8/8/8/8/8/4R1K1 w - - 0 1",          // the king not to move in check
        "4k3/8/8/8/8/8/8/4K3 w - zz 0 1",           // no square
        "4k3/8/8/3pP3/8/8/8/4K3 w - e5 0 1",        // no double push crosses e5
        "4k3/8/8/3p4/4P3/8/8/4K3 w - d5 0 1",       // nor d5
        "4k3/8/8/8/8/8/8/3XK3 w - - 0 1",           // no piece X
        "4k3/8/8/8/8/8/4K3 w - - 0 1",              // seven ranks
        "4k2/8/8/8/8/8/8/4K3 w - - 0 1",            // a rank of seven squares
        "4k3/8/8/8/8/8/8/4K3 w - - 0 1 moves e1e2", // text after the counters
    };
    for (const char *fen : fens) {
        ProcessRun run = run_engine({"perft", fen, "2"});
        EXPECT_EQ(run.status, 2) << fen;
        EXPECT_EQ(run.out, "") << fen;
        EXPECT_EQ(run.err, std::string("tarvolin: invalid FEN: ") + fen + "\n");
    }
}

TEST(PerftAndBenchCommandLine, BadArgumentsGiveOneErrorLineAndStatus2) {
    const std::vector<std::vector<std::string>> cases = {
        {"perft"},
        {"perft", START},
        {"perft", START, "3", "4"},
        {"perft", "not a fen", "3"},
        {"perft", "", "3"},
        {"perft", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP w KQkq - 0 1", "2"},
        {"perft", "rnbqkbnr/pppppppp/9/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "2"},
        {"perft", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR x KQkq - 0 1", "2"},
        {"perft", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQxq - 0 1", "2"},
        {"perft", START, "abc"},
        {"perft", START, "-1"},
        {"perft", START, "3x"},
        {"perft", START, ""},
        {"bench", "0"},
        {"bench", "100"},
        {"bench", "-1"},
        {"bench", "abc"},
        {"bench", "3x"},
        {"bench", ""},
        {"bench", "3", "4"},
    };
    for (const std::vector<std::string> &args : cases) {
        std::string label;
        for (const std::string &a : args) label += "[" + a + "]";
        ProcessRun run = run_engine(args);
        EXPECT_EQ(run.status, 2) << label;
        EXPECT_EQ(run.out, "") << label;
        ASSERT_FALSE(run.err.empty()) << label;
        EXPECT_EQ(run.err.back(), '\n') << label;
        EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << label; // one line
    }
}

// The Modern search's bench signature: it changes with every change to the
// Modern search, and is written here and in docs/testing.md when it does.
constexpr unsigned long long BENCH_MODERN_SIGNATURE = 1065975ull;

TEST(BenchCommandLine, Signature) {
    // The total node count of the bench: it changes only when the search's
    // behaviour or the bench list changes (docs/testing.md tells how to update it).
    struct Case {
        const char *mode; // null: the Classic bench
        unsigned long long signature;
    } cases[] = {{nullptr, 10365013ull}, {"modern", BENCH_MODERN_SIGNATURE}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.mode ? c.mode : "classic");
        const char *args[] = {"bench", c.mode, nullptr};
        int status = -5;
        std::string out = engine_run(TARVOLIN_ENGINE, "", &status, args, 600000);
        std::vector<std::string> lines = split_lines(out);
        ASSERT_GE(lines.size(), 25u) << out;
        unsigned long long nodes = 0, nps = 0;
        ASSERT_EQ(std::sscanf(lines.back().c_str(), "%llu nodes %llu nps", &nodes, &nps), 2)
            << lines.back();
        EXPECT_EQ(nodes, c.signature);
        EXPECT_EQ(lines.size(), static_cast<size_t>(BENCH_POSITION_COUNT) + 1);
        EXPECT_EQ(status, 0);
        // One line per listed position, in list order, whose counts add up to the total.
        unsigned long long sum = 0;
        for (int i = 0; i < BENCH_POSITION_COUNT && i + 1 < static_cast<int>(lines.size()); i++) {
            int index = 0;
            char move[8] = {0};
            unsigned long long count = 0;
            int fen_at = 0;
            ASSERT_EQ(std::sscanf(lines[i].c_str(), "position %d: bestmove %7s nodes %llu %n",
                                  &index, move, &count, &fen_at),
                      3)
                << lines[i];
            EXPECT_EQ(index, i + 1) << lines[i];
            EXPECT_EQ(lines[i].substr(static_cast<size_t>(fen_at)), BENCH_POSITIONS[i]) << lines[i];
            // A legal move, or the null move where there is none.
            Board b = board_from(BENCH_POSITIONS[i]);
            Move m;
            int ok =
                std::string(move) == "0000" ? !has_legal_moves(&b) : move_parse_legal(&b, move, &m);
            EXPECT_TRUE(ok) << lines[i];
            sum += count;
        }
        EXPECT_EQ(sum, nodes);
    }
}

TEST(CommandLine, ErrorTexts) {
    struct Case {
        std::vector<std::string> args;
        const char *err;
    };
    const Case cases[] = {
        {{"perft"}, "usage: tarvolin perft \"<FEN>\" <depth>\n"},
        {{"perft", "not a fen", "3"}, "tarvolin: invalid FEN: not a fen\n"},
        {{"perft", START, "65"}, "tarvolin: invalid depth: 65\n"},
        {{"bench", "1", "2"}, "usage: tarvolin bench [modern] [depth]\n"},
        {{"bench", "modern", "1", "2"}, "usage: tarvolin bench [modern] [depth]\n"},
        {{"bench", "modern", "0"}, "tarvolin: invalid depth: 0\n"},
        {{"bench", "0"}, "tarvolin: invalid depth: 0\n"},
    };
    for (const Case &c : cases) {
        ProcessRun run = run_engine(c.args);
        EXPECT_EQ(run.status, 2) << c.err;
        EXPECT_EQ(run.err, c.err);
    }
}

// --help lists every mode on standard output; an unknown first argument
// gets the same text on standard error and status 2, instead of a silent
// UCI engine.
TEST(CommandLine, HelpVersionAndUnknownArguments) {
    const std::string help =
        "Usage:\n"
        "  tarvolin                        the UCI engine on standard input and output\n"
        "  tarvolin perft \"<FEN>\" <depth>  leaf counts of each legal move of a position\n"
        "  tarvolin bench [depth]          the bench search, to depth 7 by default\n"
        "  tarvolin bench modern [depth]   the Modern search's bench, to depth 13 by default\n"
        "  tarvolin epd FILE... [--time SECONDS | --depth N | --nodes N] [--jobs N] [--mode "
        "classic|modern] [--json]\n"
        "                                  run EPD test suites (1 second a record, a job a core)\n"
        "  tarvolin --help | --version     this text | the name and version\n";
    for (const char *flag : {"--help", "-h"}) {
        ProcessRun run = run_engine({flag});
        EXPECT_EQ(run.status, 0) << flag;
        EXPECT_EQ(run.out, help) << flag;
        EXPECT_EQ(run.err, "") << flag;
    }
    ProcessRun version = run_engine({"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, std::string("tarvolin ") + TARVOLIN_VERSION + "\n");
    EXPECT_EQ(version.err, "");
    for (const char *arg : {"foo", "uci", "-x", "--helpx", "--version=1", ""}) {
        ProcessRun run = run_engine({arg});
        EXPECT_EQ(run.status, 2) << arg;
        EXPECT_EQ(run.out, "") << arg;
        EXPECT_EQ(run.err, "tarvolin: unknown argument " + std::string(arg) + "\n" + help) << arg;
    }
}
