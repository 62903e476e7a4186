// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "engine_process.h"
#include "move_text.h"
#include "test_support.h"

namespace {
// Timeouts are generous (the sanitizer build searches slowly); the checks
// on promptness measure the answer itself.
constexpr int LONG_MS = 60000;
// How late an answer may come after its limit and still count as on time:
// the engine's start, its stop latency and the pipes, on a loaded machine.
constexpr int SLACK_MS = 400;

const char *const MIDDLEGAME = KIWIPETE; // not in the book

long long now_ms() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// Returns 1 when `line` is "bestmove <m>" with m legal in `fen`.
int legal_bestmove(const std::string &line, const char *fen) {
    if (line.compare(0, 9, "bestmove ") != 0) return 0;
    Board b;
    board_load_fen(&b, fen);
    Move m;
    return move_parse_legal(&b, line.substr(9).c_str(), &m);
}

// Parses an info line; returns 1 with its depth and time.
int parse_info(const std::string &line, int *depth, int *score, int *time) {
    unsigned long long nodes = 0;
    char pv[3] = {0};
    return std::sscanf(line.c_str(), "info depth %d score cp %d nodes %llu time %d %2s", depth,
                       score, &nodes, time, pv) == 5 &&
           std::string(pv) == "pv";
}

struct Engine : ::testing::Test {
    EngineProcess e{};
    int exited = 0;
    void SetUp() override { ASSERT_EQ(engine_start(&e, TARVOLIN_ENGINE), 1); }
    void TearDown() override {
        int status = 0;
        if (!exited) wait_exit(&status);
    }
    // Ends the input and waits for the engine to end; returns 1 when it did.
    int wait_exit(int *status) {
        exited = 1;
        engine_close_input(&e);
        return engine_wait_exit(&e, LONG_MS, status);
    }
    void send(const std::string &line) { ASSERT_EQ(engine_send(&e, line), 1); }
    // Sends "quit" with the input left open (the quit alone must end the
    // engine) and expects a prompt exit with status 0.
    void quit_and_expect_exit() {
        send("quit");
        int status = -5;
        exited = 1;
        ASSERT_EQ(engine_wait_exit(&e, LONG_MS, &status), 1);
        EXPECT_EQ(status, 0);
    }
    // Reads lines up to the bestmove; fails when it does not come.
    std::vector<std::string> until_bestmove() {
        std::vector<std::string> lines;
        EXPECT_EQ(engine_wait_for(&e, "bestmove", LONG_MS, &lines), 1);
        return lines;
    }
};
} // namespace

TEST_F(Engine, MovetimeGivesRisingInfoLinesAndALegalMove) {
    send(std::string("position fen ") + MIDDLEGAME);
    long long t0 = now_ms();
    send("go movetime 500");
    std::vector<std::string> lines = until_bestmove();
    long long elapsed = now_ms() - t0;
    ASSERT_GE(lines.size(), 4u);
    int expected_depth = 1, last_time = -1;
    unsigned long long last_nodes = 0;
    for (size_t i = 0; i + 1 < lines.size(); i++) {
        int depth, score, time;
        ASSERT_EQ(parse_info(lines[i], &depth, &score, &time), 1) << lines[i];
        EXPECT_EQ(depth, expected_depth++);
        // Nodes and time count the whole search so far.
        unsigned long long nodes = 0;
        std::sscanf(lines[i].c_str(), "info depth %*d score cp %*d nodes %llu", &nodes);
        EXPECT_GT(nodes, last_nodes);
        EXPECT_GE(time, last_time);
        last_nodes = nodes;
        last_time = time;
        // The principal variation: at most `depth` moves, the first legal.
        std::string pv = lines[i].substr(lines[i].find(" pv ") + 4);
        int moves = 1 + static_cast<int>(std::count(pv.begin(), pv.end(), ' '));
        EXPECT_LE(moves, depth) << lines[i];
        EXPECT_EQ(legal_bestmove("bestmove " + pv.substr(0, pv.find(' ')), MIDDLEGAME), 1);
    }
    EXPECT_EQ(legal_bestmove(lines.back(), MIDDLEGAME), 1) << lines.back();
    // Half a second of search (not a timer that fires at once below one
    // second), and no pause that would take the answer past the limit.
    EXPECT_GE(elapsed, 400);
    EXPECT_LT(elapsed, 500 + SLACK_MS);
}

TEST_F(Engine, InfiniteLeavesTheBookAlone) {
    send("position startpos");
    send("go infinite");
    std::string line;
    ASSERT_EQ(engine_read_line(&e, &line, LONG_MS), 1);
    EXPECT_EQ(line.compare(0, 13, "info depth 1 "), 0) << line;
    send("stop");
    std::vector<std::string> lines = until_bestmove();
    EXPECT_EQ(legal_bestmove(lines.back(), "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -"),
              1);
}

TEST_F(Engine, StopEndsAnInfiniteSearchAtOnce) {
    send(std::string("position fen ") + MIDDLEGAME);
    send("go infinite");
    // Wait until a second of processor time is spent, so no closing pause
    // is due; then the answer must follow the stop closely.
    std::string line;
    int depth = 0, score = 0, time = 0;
    while (time < 1000) {
        ASSERT_EQ(engine_read_line(&e, &line, LONG_MS), 1);
        ASSERT_EQ(parse_info(line, &depth, &score, &time), 1) << line;
    }
    long long t0 = now_ms();
    send("stop");
    std::vector<std::string> lines = until_bestmove();
    EXPECT_LT(now_ms() - t0, 700);
    EXPECT_EQ(legal_bestmove(lines.back(), MIDDLEGAME), 1) << lines.back();
    // The engine goes on answering.
    send("isready");
    EXPECT_EQ(engine_wait_for(&e, "readyok", LONG_MS), 1);
}

TEST_F(Engine, StopRightAfterGoStillGivesALegalMove) {
    // "stop" may reach the engine before its search has begun.
    for (const char *fen : {MIDDLEGAME, "8/8/8/8/8/5k2/8/4K2R w K -"}) {
        send(std::string("position fen ") + fen + "\ngo infinite\nstop");
        std::vector<std::string> lines = until_bestmove();
        EXPECT_EQ(legal_bestmove(lines.back(), fen), 1) << lines.back();
    }
}

TEST_F(Engine, EachStopReachesTheGoBeforeIt) {
    // A stop, a new go and its stop arrive together while a search runs: the
    // first stop must not swallow the second, nor the second hit the first
    // search only; and a quit must end a search begun after it was read.
    send(std::string("position fen ") + MIDDLEGAME);
    send("go infinite");
    ASSERT_EQ(engine_wait_for(&e, "info depth 2", LONG_MS), 1);
    send("stop\ngo infinite\nstop");
    std::vector<std::string> lines = until_bestmove();
    EXPECT_EQ(legal_bestmove(lines.back(), MIDDLEGAME), 1) << lines.back();
    lines = until_bestmove();
    EXPECT_EQ(legal_bestmove(lines.back(), MIDDLEGAME), 1) << lines.back();
    send("go infinite");
    quit_and_expect_exit();
}

TEST_F(Engine, IsreadyIsAnsweredDuringASearch) {
    send(std::string("position fen ") + MIDDLEGAME);
    send("go infinite");
    ASSERT_EQ(engine_wait_for(&e, "info depth 3", LONG_MS), 1);
    long long t0 = now_ms();
    send("isready");
    std::vector<std::string> lines;
    ASSERT_EQ(engine_wait_for(&e, "readyok", LONG_MS, &lines), 1);
    EXPECT_LT(now_ms() - t0, 300);
    for (size_t i = 0; i + 1 < lines.size(); i++)
        EXPECT_EQ(lines[i].compare(0, 5, "info "), 0) << lines[i];
    // The search goes on: deeper info lines still come.
    ASSERT_EQ(engine_wait_for(&e, "info depth", LONG_MS), 1);
    send("stop");
    lines = until_bestmove();
    EXPECT_EQ(legal_bestmove(lines.back(), MIDDLEGAME), 1);
}

TEST_F(Engine, IsreadyDoesNotWaitBehindTheSearchAheadOfIt) {
    // Sent in one write with its "go" (the search has not begun when the
    // line is read), or behind a self-test: answered while the command runs.
    for (const char *command : {"go infinite", "go movetime 5000", "bk"}) {
        send(std::string("position fen ") + MIDDLEGAME + "\n" + command + "\nisready");
        long long t0 = now_ms();
        std::vector<std::string> lines;
        ASSERT_EQ(engine_wait_for(&e, "readyok", LONG_MS, &lines), 1) << command;
        EXPECT_LT(now_ms() - t0, SLACK_MS) << command;
        for (size_t i = 0; i + 1 < lines.size(); i++)
            EXPECT_NE(lines[i].compare(0, 9, "bestmove "), 0) << command << ": " << lines[i];
        if (command[0] == 'g') {
            send("stop");
            lines = until_bestmove();
            EXPECT_EQ(legal_bestmove(lines.back(), MIDDLEGAME), 1) << lines.back();
        }
    }
    // "bk" ends at a quit.
    quit_and_expect_exit();
}

TEST_F(Engine, AnswersComeByTheCallersLimit) {
    struct Case {
        const char *position, *go;
        long long at_least, below;
    };
    const Case cases[] = {
        // A short search: no pause past the limit.
        {MIDDLEGAME, "go movetime 100", 60, 100 + SLACK_MS},
        {MIDDLEGAME, "go movetime 250", 200, 250 + SLACK_MS},
        // A depth or node count alone: the answer as soon as it is reached.
        {MIDDLEGAME, "go depth 3", 0, SLACK_MS},
        {MIDDLEGAME, "go nodes 20000", 0, SLACK_MS},
        // A clock: 1 s left with 10 ms a move is a budget of 38 ms.
        {MIDDLEGAME, "go wtime 1000 btime 1000 winc 10 binc 10", 20, 38 + SLACK_MS},
        // Mate in one found at depth 2: the short-search pause ends at the limit.
        {"6k1/5ppp/8/8/8/8/8/R5K1 w - -", "go movetime 300", 250, 300 + SLACK_MS},
    };
    for (const Case &c : cases) {
        send(std::string("position fen ") + c.position);
        long long t0 = now_ms();
        send(c.go);
        std::vector<std::string> lines = until_bestmove();
        long long elapsed = now_ms() - t0;
        EXPECT_EQ(legal_bestmove(lines.back(), c.position), 1) << c.go << ": " << lines.back();
        EXPECT_GE(elapsed, c.at_least) << c.go;
        EXPECT_LT(elapsed, c.below) << c.go;
    }
}

TEST_F(Engine, StopCutsThePausesShort) {
    // The book's wait and the pause after a short search of the plain "go"
    // end at a "stop".
    for (const char *position : {"startpos", "fen 6k1/5ppp/8/8/8/8/8/R5K1 w - -"}) {
        send(std::string("position ") + position + "\ngo");
        if (position[0] == 'f') { ASSERT_EQ(engine_wait_for(&e, "info depth 2", LONG_MS), 1); }
        long long t0 = now_ms();
        send("stop");
        std::vector<std::string> lines = until_bestmove();
        EXPECT_LT(now_ms() - t0, 300) << position;
    }
}

TEST_F(Engine, WhatGuisSendIsReadAsMeant) {
    // An upper-case promotion letter, and an empty move list after a game:
    // the answer must be a move of the side the GUI expects to move.
    const std::string promoted = "Q2qkbnr/2pppppp/2n5/8/8/8/1PPPPPPP/RNBQKBNR b KQk -";
    struct Case {
        const char *position;
        std::string fen_after;
    };
    const Case cases[] = {
        {"position startpos moves a2a4 b7b5 a4b5 a7a6 b5a6 c8b7 a6b7 b8c6 b7a8Q", promoted},
        {"position startpos moves", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -"},
    };
    for (const Case &c : cases) {
        send("position startpos moves e2e4 e7e5 g1f3"); // a previous game, Black to move
        send(c.position);
        send("go depth 2");
        std::vector<std::string> lines = until_bestmove();
        EXPECT_EQ(legal_bestmove(lines.back(), c.fen_after.c_str()), 1)
            << c.position << ": " << lines.back();
    }
}

TEST_F(Engine, QuitDuringASearchExitsAtOnce) {
    send(std::string("position fen ") + MIDDLEGAME);
    send("go infinite");
    ASSERT_EQ(engine_wait_for(&e, "info depth 2", LONG_MS), 1);
    long long t0 = now_ms();
    quit_and_expect_exit();
    EXPECT_LT(now_ms() - t0, 700);
}

TEST_F(Engine, PonderPrintsNothing) {
    send(std::string("position fen ") + MIDDLEGAME);
    send("go ponder");
    send("go wtime 1000 btime 1000 ponder");
    send("isready");
    std::string line;
    ASSERT_EQ(engine_read_line(&e, &line, LONG_MS), 1);
    EXPECT_EQ(line, "readyok");
}

TEST_F(Engine, BookMoveAfterASecondOrTheCallersLimit) {
    // The plain "go" waits its second; a limit of the caller's cuts the wait
    // to that limit, and a depth or node count leaves none. One info line
    // names the book move, and one with a depth and score gives its line (match
    // runners refuse a bestmove without such a line).
    struct Case {
        const char *go;
        long long at_least, below;
    };
    const Case cases[] = {
        {"go", 950, 1000 + SLACK_MS},
        {"go movetime 100", 60, 100 + SLACK_MS},
        {"go wtime 3000 btime 3000", 60, 100 + SLACK_MS}, // a 100 ms budget
        {"go depth 3", 0, SLACK_MS},
    };
    for (const Case &c : cases) {
        send("position startpos");
        long long t0 = now_ms();
        send(c.go);
        std::vector<std::string> lines = until_bestmove();
        long long elapsed = now_ms() - t0;
        ASSERT_EQ(lines.size(), 3u) << lines.front();
        EXPECT_TRUE(lines[2] == "bestmove e2e4" || lines[2] == "bestmove d2d4") << lines[2];
        const std::string move = lines[2].substr(9);
        EXPECT_EQ(lines[0], "info string book move " + move) << lines[0];
        EXPECT_EQ(lines[1], "info depth 0 score cp 0 nodes 0 time 0 pv " + move) << lines[1];
        EXPECT_GE(elapsed, c.at_least) << c.go;
        EXPECT_LT(elapsed, c.below) << c.go;
    }
}

TEST_F(Engine, NoLegalMoveAnswersTheNullMove) {
    for (const char *fen : {"R5k1/5ppp/8/8/8/8/8/6K1 b - -", "7k/5Q2/6K1/8/8/8/8/8 b - -"}) {
        send(std::string("position fen ") + fen);
        // No time limit, and unlike "go infinite" no wait for a stop.
        send("go movetime 0");
        std::vector<std::string> lines = until_bestmove();
        EXPECT_EQ(lines.size(), 1u) << fen; // no info line
        EXPECT_EQ(lines.back(), "bestmove 0000") << fen;
    }
}

TEST_F(Engine, OldTimerNeverStopsALaterSearch) {
    send(std::string("position fen ") + MIDDLEGAME);
    send("go movetime 1200\nstop");
    until_bestmove(); // after the one-second pause
    // Had the first timer lived on, it would end this search about now.
    send("go infinite");
    std::vector<std::string> lines;
    EXPECT_EQ(engine_wait_for(&e, "bestmove", 900, &lines), 0) << lines.back();
    send("stop");
    lines = until_bestmove();
    EXPECT_EQ(legal_bestmove(lines.back(), MIDDLEGAME), 1);
}

TEST(EngineSession, EndOfInputFinishesTheSearchFirst) {
    int status = -5;
    std::string out = engine_run(TARVOLIN_ENGINE,
                                 std::string("position fen ") + MIDDLEGAME + "\ngo movetime 300\n",
                                 &status, nullptr, LONG_MS);
    std::vector<std::string> lines = split_lines(out);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(legal_bestmove(lines.back(), MIDDLEGAME), 1) << out;
    EXPECT_EQ(status, 0);
}

#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
namespace {
// Returns the virtual size of process `pid` in KiB (0 when unknown).
long vm_size_kib(pid_t pid) {
    std::string path = "/proc/" + std::to_string(pid) + "/status";
    FILE *f = std::fopen(path.c_str(), "r");
    if (!f) return 0;
    char line[256];
    long kib = 0;
    while (std::fgets(line, sizeof line, f))
        if (std::sscanf(line, "VmSize: %ld kB", &kib) == 1) break;
    std::fclose(f);
    return kib;
}
} // namespace
#endif

TEST(EngineSession, SearchesWithoutRoomForTheTables) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizers reserve address space of their own";
#else
    // Measure an idle engine, then run ones whose address space has room
    // for no table at all, and for a small one: the Hash answer and the
    // searches' words must agree, and every search still answers.
    // One malloc arena, so that the reader thread's reserve does not count.
    std::string engine = "MALLOC_ARENA_MAX=1 exec " + std::string(TARVOLIN_ENGINE);
    const char *idle_args[] = {"-c", engine.c_str(), nullptr};
    EngineProcess idle{};
    ASSERT_EQ(engine_start(&idle, "/bin/sh", idle_args), 1);
    // "uci", not "isready": the first "isready" sets up the tables.
    ASSERT_EQ(engine_send(&idle, "uci"), 1);
    ASSERT_EQ(engine_wait_for(&idle, "uciok", LONG_MS), 1);
    long base = vm_size_kib(idle.pid);
    int status = 0;
    engine_close_input(&idle);
    engine_wait_exit(&idle, LONG_MS, &status);
    ASSERT_GT(base, 0);
    const std::string no_tables = "info string not enough memory for the hash tables; "
                                  "searching without them";
    struct Case {
        long room_kib;
        const char *hash; // the start of the Hash answer
        int without;      // each search says it has no tables
    };
    const Case cases[] = {
        {0, "info string Hash: 16 MiB asked for, 0 MiB used", 1},
        {16 * 1024, "info string Hash: 16 MiB asked for, ", 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.room_kib);
        std::string script = "ulimit -v " + std::to_string(base + c.room_kib) + " && " + engine;
        const char *args[] = {"-c", script.c_str(), nullptr};
        const std::string go = std::string("position fen ") + MIDDLEGAME + "\ngo movetime 300\n";
        std::string out = engine_run("/bin/sh", "setoption name Hash value 16\nisready\n" + go + go,
                                     &status, args, LONG_MS);
        std::vector<std::string> lines = split_lines(out);
        ASSERT_GE(lines.size(), 4u) << out;
        EXPECT_EQ(lines[0].rfind(c.hash, 0), 0u) << out;
        EXPECT_EQ(lines[0].find(", 0 MiB used") != std::string::npos, c.without == 1) << out;
        EXPECT_EQ(lines[1], "readyok") << out; // answered without the tables
        int without = 0, bestmoves = 0;
        for (const std::string &line : lines) {
            without += line == no_tables;
            if (line.rfind("bestmove ", 0) == 0) {
                bestmoves++;
                EXPECT_EQ(legal_bestmove(line, MIDDLEGAME), 1) << out;
            } else if (line.rfind("info string ", 0) == 0 && line != lines[0]) {
                EXPECT_EQ(line, no_tables) << out;
            }
        }
        EXPECT_EQ(bestmoves, 2) << out;
        EXPECT_EQ(without, c.without ? 2 : 0) << out;
        EXPECT_EQ(status, 0);
    }
#endif
}
