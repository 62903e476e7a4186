// SPDX-License-Identifier: GPL-3.0-or-later
// The UCI loop of the engine process: the replies on its output, end of
// input, "quit", long lines, the options reaching the search, and the start
// and the self-test commands.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "board.h"
#include "engine_process.h"
#include "memory.h"
#include "move_text.h"
#include "perft_report.h"
#include "table.h"
#include "table_cache.h"
#include "test_support.h"
#include "uci_lines.h"

TEST(UciEndToEnd, UciReplyAndEndOfInput) {
    int status = 0;
    std::string out = engine_run(TARVOLIN_ENGINE, "uci\nfoo bar\n\nisready\n", &status);
    EXPECT_EQ(out, uci_answer() + "readyok\n");
    EXPECT_EQ(status, 0);
}

TEST(UciEndToEnd, UnknownAndNearMissCommandsAreSilent) {
    int status = -1;
    std::string out = engine_run(TARVOLIN_ENGINE,
                                 "ucinewgame\nUCI\nxyzzy\n\n   \nsetoption name Hash value 1\n"
                                 "position startpos moves\n uci \nisready\r\n",
                                 &status);
    EXPECT_EQ(out, uci_answer() + "readyok\n");
    EXPECT_EQ(status, 0);
}

TEST(UciEndToEnd, QuitEndsAtOnce) {
    int status = -1;
    std::string out = engine_run(TARVOLIN_ENGINE, "isready\nquit\nisready\nuci\n", &status);
    EXPECT_EQ(out, "readyok\n");
    EXPECT_EQ(status, 0);
}

TEST(UciEndToEnd, LastLineWithoutNewlineIsRead) {
    int status = -1;
    EXPECT_EQ(engine_run(TARVOLIN_ENGINE, "isready", &status), "readyok\n");
    EXPECT_EQ(status, 0);
}

TEST(UciEndToEnd, LongLinesAreNotSplit) {
    // Read in 1023-character pieces, this line would end in a piece of its
    // own saying "isready"; read whole, it is no command at all.
    // (Built in place: g++ 12 takes "x" + std::string(...) for an overlapping copy.)
    std::string trap(1101, ' ');
    trap[0] = 'x';
    trap += "isready";
    std::string game = "position startpos moves " + joined(long_game(320));
    ASSERT_GT(game.size(), 1023u);
    // The same inside a game line: "uci" padded to the start of a 1023-character piece.
    size_t piece_start = (game.size() / 1023 + 1) * 1023;
    std::string trap_in_game = game + std::string(piece_start - game.size(), ' ') + "uci";
    int status = -1;
    std::string out = engine_run(TARVOLIN_ENGINE,
                                 trap + "\n" + game + "\n" + trap_in_game + "\nisready\n", &status);
    EXPECT_EQ(out, "readyok\n");
    EXPECT_EQ(status, 0);
}

namespace {
const char *const MIDGAME_FEN =
    "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10";

// Runs `input` through the engine (its end of input last); returns its lines.
std::vector<std::string> run_lines(const std::string &input) {
    int status = -1;
    std::vector<std::string> lines = split_lines(engine_run(TARVOLIN_ENGINE, input, &status));
    EXPECT_EQ(status, 0);
    return lines;
}

int count_prefix(const std::vector<std::string> &lines, const std::string &prefix) {
    int n = 0;
    for (const std::string &l : lines) n += l.compare(0, prefix.size(), prefix) == 0;
    return n;
}

void expect_legal_answer(const std::vector<std::string> &lines, const char *fen) {
    ASSERT_FALSE(lines.empty());
    const std::string &last = lines.back();
    ASSERT_EQ(last.compare(0, 9, "bestmove "), 0) << last;
    Board b = board_from(fen);
    Move m;
    EXPECT_TRUE(move_parse_legal(&b, last.substr(9, last.find(' ', 9) - 9).c_str(), &m)) << last;
}
} // namespace

TEST(UciEndToEnd, OwnBookOffSearchesTheStartPosition) {
    const char *start = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
    struct Case {
        const char *options;
        int searched;
    };
    const Case cases[] = {
        {"", 0}, // a book move, no search
        {"setoption name OwnBook value true\n", 0},
        {"setoption name OwnBook value false\n", 1},
        {"setoption name ownbook value FALSE\n", 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.options);
        std::vector<std::string> lines =
            run_lines(std::string(c.options) + "position startpos\ngo depth 3\nquit\n");
        for (int d = 1; d <= 3; d++)
            EXPECT_EQ(count_prefix(lines, "info depth " + std::to_string(d) + " "), c.searched);
        expect_legal_answer(lines, start);
    }
}

TEST(UciEndToEnd, ASearchStoppedBeforeItsFirstDepthNamesItsMove) {
    // "go nodes 1" ends inside depth 1: one line of depth 0 with the move,
    // then the bestmove, on one thread or several, with one line or several.
    // A search that finishes a depth prints no such line.
    struct Case {
        const char *options;
        const char *go;
        int depth0;
    };
    const Case cases[] = {
        {"", "go nodes 1", 1},
        {"setoption name Threads value 4\n", "go nodes 1", 1},
        {"setoption name MultiPV value 3\n", "go nodes 1", 1},
        {"", "go depth 1", 0},
        {"setoption name Threads value 4\n", "go depth 2", 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.options) + c.go);
        std::vector<std::string> lines = run_lines(std::string(c.options) + "position fen " +
                                                   MIDGAME_FEN + "\n" + c.go + "\nquit\n");
        expect_legal_answer(lines, MIDGAME_FEN);
        EXPECT_EQ(count_prefix(lines, "info depth 0 "), c.depth0);
        if (!c.depth0) continue;
        ASSERT_EQ(lines.size(), 2u);
        unsigned long long nodes = 0;
        int time = -1;
        char move[8] = "";
        ASSERT_EQ(std::sscanf(lines[0].c_str(), "info depth 0 score cp 0 nodes %llu time %d pv %7s",
                              &nodes, &time, move),
                  3)
            << lines[0];
        EXPECT_GE(nodes, 1u);
        EXPECT_GE(time, 0);
        EXPECT_EQ(lines[0], "info depth 0 score cp 0 nodes " + std::to_string(nodes) + " time " +
                                std::to_string(time) + " pv " + move);
        EXPECT_EQ(lines[1], std::string("bestmove ") + move);
    }
}

TEST(UciEndToEnd, Chess960CastlesInAndOut) {
    // Through the pipes as a GUI drives a Chess960 game: the castle read as
    // the king taking its rook, and the answer, a castle that mates, written so.
    struct Case {
        const char *lines;
        const char *answer;
    };
    const char *mate = "position fen 4rkr1/4p1p1/8/8/8/8/8/6KR w H - 0 1\ngo depth 2\n";
    const Case cases[] = {
        {"setoption name UCI_Chess960 value true\n", "bestmove g1h1"},
        {"", "bestmove g1g1"},
        // After the castle black is mated.
        {"setoption name UCI_Chess960 value true\n"
         "position fen 4rkr1/4p1p1/8/8/8/8/8/6KR w H - 0 1 moves g1h1\ngo depth 2\n",
         "bestmove 0000"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.lines);
        const std::string input = std::string(c.lines) + (std::strstr(c.lines, "go") ? "" : mate);
        std::vector<std::string> lines = run_lines(input + "quit\n");
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.back(), c.answer);
    }
}

TEST(UciEndToEnd, HashOfAnySizeStillSearches) {
    // The largest Hash may be more than the machine gives: then one line
    // says what it got, and the search runs all the same. Where it fits (a
    // machine with that much free memory), the line before its wait is the
    // only one.
    const std::string max = std::to_string(TABLE_HASH_MAX_MB);
    for (const std::string &mib : {std::string("1"), std::string("16"), max}) {
        SCOPED_TRACE(mib);
        std::vector<std::string> lines =
            run_lines("setoption name Hash value " + mib + "\nposition fen " + MIDGAME_FEN +
                      "\ngo depth 4\nsetoption name Clear Hash\ngo depth 4\nquit\n");
        if (!lines.empty() && lines[0].rfind("info string Hash: preparing ", 0) == 0) {
            EXPECT_EQ(mib, max);
            lines.erase(lines.begin());
            EXPECT_EQ(count_prefix(lines, "info string"), 0);
        }
        int strings = count_prefix(lines, "info string");
        EXPECT_LE(strings, 1);
        if (strings == 1) {
            EXPECT_EQ(lines[0].rfind("info string Hash: " + mib + " MiB asked for, ", 0), 0u)
                << lines[0];
            long long used = std::atoll(lines[0].c_str() + lines[0].find("for, ") + 5);
            EXPECT_LT(used, std::atoll(mib.c_str())) << lines[0];
            EXPECT_GE(used, TABLE_HASH_MIN_MB) << lines[0];
        }
        EXPECT_EQ(count_prefix(lines, "info depth 4 "), 2);
        EXPECT_EQ(count_prefix(lines, "bestmove "), 2);
        expect_legal_answer(lines, MIDGAME_FEN);
    }
}

TEST(UciEndToEnd, ALargeHashSaysBeforeItsWait) {
    // A table of 512 MiB or more (Hash 1024 gives 884 MiB) can take seconds
    // to back: one line says so before the wait, and readyok comes after
    // it. A few hundred MiB, and the same Hash again, which keeps its
    // table, say nothing.
    const uint64_t table = table_bytes_of(table_hash_bits(1024, MEMORY_UNKNOWN));
    const uint64_t available = memory_available();
    if (available != MEMORY_UNKNOWN && available / 2 < 2 * table)
        GTEST_SKIP() << "too little free memory for a table of Hash 1024";
    const std::string preparing =
        "info string Hash: preparing a transposition table of 884 MiB, which can take some "
        "seconds";
    struct Case {
        const char *input;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"setoption name Hash value 512\nisready\n", {"readyok"}},
        {"setoption name Hash value 1024\nisready\n", {preparing, "readyok"}},
        {"isready\nsetoption name hash value 1024\nisready\nsetoption name Hash value 1024\n"
         "isready\n",
         {"readyok", preparing, "readyok", "readyok"}},
        {"setoption name Hash value 1024\nsetoption name Hash value 16\n"
         "setoption name Hash value 1024\nisready\n",
         {preparing, preparing, "readyok"}},
    };
    for (const Case &c : cases) EXPECT_EQ(run_lines(c.input), c.lines) << c.input;
}

TEST(UciEndToEnd, LevelsAnswerLegallyInsideTheClock) {
    // At the weakest level and one above Stockfish's lowest, a clocked go
    // answers a legal move before the clock runs out, after an info line
    // whose line starts with it; a mate in one is played, a mated side
    // answers 0000.
    struct Position {
        const char *fen;
        const char *must; // the only answer (null: any legal one)
    };
    const Position positions[] = {
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", nullptr},
        {MIDGAME_FEN, nullptr},
        {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", nullptr},
        {"6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1", "bestmove d1d8"},
        {"k7/1Q6/1K6/8/8/8/8/8 b - - 0 1", "bestmove 0000"},
    };
    for (const char *elo : {"800", "1350"}) {
        SCOPED_TRACE(elo);
        EngineProcess engine;
        ASSERT_EQ(engine_start(&engine, TARVOLIN_ENGINE), 1);
        engine_send(&engine, "setoption name UCI_LimitStrength value true");
        engine_send(&engine, std::string("setoption name UCI_Elo value ") + elo);
        for (const Position &p : positions) {
            SCOPED_TRACE(p.fen);
            engine_send(&engine, std::string("position fen ") + p.fen);
            engine_send(&engine, "go wtime 2000 btime 2000 winc 20 binc 20");
            std::vector<std::string> lines;
            ASSERT_EQ(engine_wait_for(&engine, "bestmove ", 2000, &lines), 1);
            if (p.must) {
                EXPECT_EQ(lines.back(), p.must);
                continue;
            }
            expect_legal_answer(lines, p.fen);
            ASSERT_GE(lines.size(), 2u);
            const std::string &info = lines[lines.size() - 2];
            ASSERT_NE(info.find(" pv "), std::string::npos) << info;
            EXPECT_EQ(info.substr(info.find(" pv ") + 4, 4), lines.back().substr(9, 4)) << info;
        }
        engine_send(&engine, "quit");
        int status = -1;
        EXPECT_EQ(engine_wait_exit(&engine, 5000, &status), 1);
        EXPECT_EQ(status, 0);
    }
}

TEST(AttackTables, StartupPrintsNothing) {
    int status = -1;
    std::string out = engine_run(TARVOLIN_ENGINE, "", &status);
    EXPECT_EQ(out, "");
    EXPECT_EQ(status, 0);
}

TEST(PerftCommand, SelfTestPassesItsFirstDepths) {
    // The "perft" command of the loop: position 1's board, then PASS lines.
    // The whole self-test runs for a very long time, so the engine is ended
    // once the first depths have been seen.
    EngineProcess engine;
    ASSERT_TRUE(engine_start(&engine, TARVOLIN_ENGINE));
    ASSERT_TRUE(engine_send(&engine, "perft"));
    std::vector<std::string> lines;
    EXPECT_TRUE(engine_wait_for(&engine, "PASS: depth =  4", 30000, &lines));
    int status = 0;
    engine_close_input(&engine);
    engine_wait_exit(&engine, 1, &status); // kills it: the rest would take hours
    ASSERT_EQ(lines.size(), 14u);
    EXPECT_EQ(lines[0], "rnbqkbnr");
    EXPECT_EQ(lines[7], "RNBQKBNR");
    EXPECT_EQ(lines[8], "");
    for (int d = 0; d <= 4; d++) {
        Report r;
        EXPECT_TRUE(parse_report(lines[9 + d], &r)) << lines[9 + d];
        EXPECT_EQ(r.status, "PASS");
        EXPECT_EQ(r.depth, d);
    }
}
