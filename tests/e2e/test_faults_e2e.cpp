// SPDX-License-Identifier: GPL-3.0-or-later
// Faults around the engine process: input or output going away in the middle
// of work or closed from the start, output that cannot be written, "isready"
// during the self-tests' output, "quit" during the self-tests, very long move
// lists, and positions the strict FEN reader refuses.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "board.h"
#include "engine_process.h"
#include "gen.h"
#include "move_text.h"
#include "test_support.h"

namespace {
// A position no book holds, with a wide move tree.
const std::string MIDGAME = std::string("position fen ") + KIWIPETE + " 0 1";

// Seconds a process may take to notice and end; generous for slow builds.
constexpr int EXIT_MS = 10000;

struct Engine {
    EngineProcess process;
    Engine() { EXPECT_EQ(engine_start(&process, TARVOLIN_ENGINE), 1); }
    ~Engine() {
        int status;
        if (process.pid > 0) engine_wait_exit(&process, 1, &status);
    }
    void send(const std::string &line) { EXPECT_EQ(engine_send(&process, line), 1) << line; }
    // Waits for the process to end; returns its exit status, -1 for a
    // signal, -2 when it had to be killed.
    int wait_exit(int timeout_ms = EXIT_MS) {
        int status = 0;
        int ended = engine_wait_exit(&process, timeout_ms, &status);
        process.pid = -1;
        return ended ? status : -2;
    }
};

std::string join(const std::vector<std::string> &moves, size_t from, size_t to) {
    std::string text;
    for (size_t i = from; i < to; i++) text += (i > from ? " " : "") + moves[i];
    return text;
}

// The first "info" lines of a short search with their time fields dropped:
// they depend on nothing but the position searched (fresh tables each time).
std::vector<std::string> search_fingerprint(const std::string &position, std::string *best) {
    Engine engine;
    engine.send(position);
    engine.send("go movetime 1000");
    std::vector<std::string> lines;
    EXPECT_EQ(engine_wait_for(&engine.process, "bestmove", 30000, &lines), 1);
    engine.send("quit");
    EXPECT_EQ(engine.wait_exit(), 0);
    std::vector<std::string> infos;
    for (const std::string &line : lines) {
        if (line.rfind("info depth ", 0) != 0 || infos.size() == 3) continue;
        size_t time = line.find(" time ");
        size_t pv = line.find(" pv");
        infos.push_back(time == std::string::npos || pv == std::string::npos
                            ? line
                            : line.substr(0, time) + line.substr(pv));
    }
    *best = lines.empty() ? "" : lines.back();
    return infos;
}

// Checks that `best` ("bestmove xxxx") is a legal move of `board`.
void expect_legal_best(Board board, const std::string &best) {
    ASSERT_EQ(best.rfind("bestmove ", 0), 0u) << best;
    Move m;
    EXPECT_EQ(move_parse_legal(&board, best.substr(9).c_str(), &m), 1) << best;
}
} // namespace

TEST(FaultsEndToEnd, InputClosedDuringSearchStillAnswers) {
    // A timed search runs to its end, an infinite one is stopped; both print
    // their best move and the process ends normally.
    for (const char *go : {"go movetime 1500", "go infinite"}) {
        SCOPED_TRACE(go);
        Engine engine;
        engine.send(MIDGAME);
        engine.send(go);
        std::string line;
        ASSERT_EQ(engine_read_line(&engine.process, &line, 20000), 1); // the search is running
        engine_close_input(&engine.process);
        EXPECT_EQ(engine_wait_for(&engine.process, "bestmove", 20000), 1);
        EXPECT_EQ(engine.wait_exit(), 0);
    }
}

TEST(FaultsEndToEnd, OutputClosedByTheReaderEndsTheEngine) {
    // The interface dies: its end of our output goes away, with or without
    // our input, idle or in the middle of a search.
    struct Case {
        const char *go;   // "" for an idle engine
        bool close_input; // the interface's whole process is gone
    };
    for (const Case &c : {Case{"", false}, Case{"go infinite", false}, Case{"go infinite", true},
                          Case{"go movetime 1000", false}}) {
        SCOPED_TRACE(std::string(c.go) + (c.close_input ? " +input closed" : ""));
        Engine engine;
        engine.send(MIDGAME);
        if (*c.go) {
            engine.send(c.go);
            std::string line;
            ASSERT_EQ(engine_read_line(&engine.process, &line, 20000), 1);
        }
        close(engine.process.from_engine);
        engine.process.from_engine = -1;
        if (c.close_input) engine_close_input(&engine.process);
        // Lines keep coming from an interface that still writes; the engine
        // must not hang on them or on its failed output.
        auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(EXIT_MS);
        int status = -2;
        while (std::chrono::steady_clock::now() < deadline) {
            if (!c.close_input && !engine_send(&engine.process, "isready")) break;
            int raw;
            if (waitpid(engine.process.pid, &raw, WNOHANG) == engine.process.pid) {
                status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1000 - WTERMSIG(raw);
                engine.process.pid = -1;
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        if (engine.process.pid > 0) status = engine.wait_exit(EXIT_MS);
        EXPECT_EQ(status, 0);
    }
}

TEST(FaultsEndToEnd, QuitDuringSelfTestsEndsPromptly) {
    for (const char *command : {"bk", "test 0"}) {
        SCOPED_TRACE(command);
        Engine engine;
        engine.send(command);
        std::string line;
        ASSERT_EQ(engine_read_line(&engine.process, &line, 20000), 1); // it has started
        auto start = std::chrono::steady_clock::now();
        engine.send("quit");
        EXPECT_EQ(engine.wait_exit(), 0);
        auto took = std::chrono::duration_cast<std::chrono::milliseconds>(
                        std::chrono::steady_clock::now() - start)
                        .count();
        EXPECT_LT(took, EXIT_MS);
    }
}

TEST(FaultsEndToEnd, QuitCutsADeepPerftDepth) {
    // Position 4's depth 6 counts 706 million leaves (seconds, and far longer
    // in the sanitizer builds): "quit" sent as it begins must end the count
    // inside it, and nothing more is printed, neither that depth's line nor
    // the next position's board.
#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
    constexpr int BOUND_MS = 4000;
#else
    constexpr int BOUND_MS = 1000;
#endif
    Engine engine;
    engine.send("perft");
    std::vector<std::string> lines;
    ASSERT_EQ(engine_wait_for(&engine.process, "PASS: depth =  5, ", 120000, &lines), 1);
    while (lines.back().find("expected =     15833292,") == std::string::npos) {
        ASSERT_EQ(engine_wait_for(&engine.process, "PASS: depth =  5, ", 120000, &lines), 1);
    }
    auto start = std::chrono::steady_clock::now();
    engine.send("quit");
    std::string line, after;
    while (engine_read_line(&engine.process, &line, 2 * BOUND_MS)) after += line + "\n";
    EXPECT_EQ(engine.wait_exit(BOUND_MS), 0);
    auto took = std::chrono::duration_cast<std::chrono::milliseconds>(
                    std::chrono::steady_clock::now() - start)
                    .count();
    EXPECT_LT(took, BOUND_MS);
    EXPECT_EQ(after, "");
}

TEST(FaultsEndToEnd, LongMoveListsGiveTheLibrarysPosition) {
    // 600 plies from the start, and 400 plies after a FEN: the engine's
    // searches of the move-list form and of the final position's FEN must
    // agree line for line (nodes and principal variations depend on every
    // square, right and side to move).
    Board start;
    board_reset(&start);
    Board end;
    std::vector<std::string> game = random_game(start, 600, 6, &end);
    char fen[128];
    board_to_fen(&end, fen);
    std::string best_moves, best_fen;
    std::vector<std::string> by_moves =
        search_fingerprint("position startpos moves " + join(game, 0, game.size()), &best_moves);
    std::vector<std::string> by_fen =
        search_fingerprint(std::string("position fen ") + fen, &best_fen);
    ASSERT_FALSE(by_fen.empty());
    EXPECT_EQ(by_moves, by_fen);
    expect_legal_best(end, best_moves);

    Board middle;
    random_game(start, 20, 7, &middle);
    char middle_fen[128];
    board_to_fen(&middle, middle_fen);
    std::vector<std::string> rest = random_game(middle, 400, 8, &end);
    board_to_fen(&end, fen);
    by_moves = search_fingerprint(std::string("position fen ") + middle_fen + " moves " +
                                      join(rest, 0, rest.size()),
                                  &best_moves);
    by_fen = search_fingerprint(std::string("position fen ") + fen, &best_fen);
    ASSERT_FALSE(by_fen.empty());
    EXPECT_EQ(by_moves, by_fen);
    expect_legal_best(end, best_moves);
}

TEST(FaultsEndToEnd, RefusedPositionsAnswerTheNullMoveUntilASoundOne) {
    // Each FEN the strict reader refuses: one info string naming the fault,
    // then every go answers at once with the null move, whatever it asks
    // for, until a sound position comes.
    struct Case {
        const char *fen;
        const char *why;
    };
    const Case cases[] = {
        {"8/8/8/8/8/8/8/4K3 w - - 0 1", "black has no king"},
        {"4k3/8/8/8/8/8/4R3/4K3 w - - 0 1", "the side to move can take the king"},
        // More men than a game has: the loader stops at the seventeenth.
        {"QQQQQQQk/Q5QQ/Q6Q/Q6Q/Q6Q/Q6Q/Q6Q/KQQQQQQB w - - 0 1", "placement"},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQK QBwNR Kkq - 0 1", "side to move"},
        {"4k3/8/8/8/8/8/8/4K2R w K - x 1", "counters"},
        {"4k3/8/8/8/8/8/8/4K2R w K - 99", "field count"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.fen);
        Engine engine;
        engine.send(std::string("position fen ") + c.fen + " moves e1e2");
        std::string line;
        ASSERT_EQ(engine_read_line(&engine.process, &line, 10000), 1);
        EXPECT_EQ(line.rfind("info string ", 0), 0u) << line;
        EXPECT_NE(line.find(c.why), std::string::npos) << line;
        // With Ponder off "go ponder" stays silent here too: the next answer
        // is the readyok of an "isready" that waits for it.
        engine.send("go ponder");
        engine.send("ucinewgame");
        engine.send("isready");
        ASSERT_EQ(engine_read_line(&engine.process, &line, 10000), 1);
        EXPECT_EQ(line, "readyok");
        for (const char *go : {"go infinite", "go depth 5", "go wtime 1000 btime 1000"}) {
            engine.send(go);
            ASSERT_EQ(engine_read_line(&engine.process, &line, 10000), 1) << go;
            EXPECT_EQ(line, "bestmove 0000") << go;
        }
        // A sound position ends it.
        engine.send(MIDGAME);
        engine.send("go depth 1");
        std::vector<std::string> lines;
        ASSERT_EQ(engine_wait_for(&engine.process, "bestmove", 30000, &lines), 1);
        engine.send("quit");
        EXPECT_EQ(engine.wait_exit(), 0);
        EXPECT_EQ(lines.front().rfind("info depth 1 ", 0), 0u) << lines.front();
        Board kiwipete;
        board_load_fen(&kiwipete, KIWIPETE);
        expect_legal_best(kiwipete, lines.back());
    }
}

TEST(FaultsEndToEnd, MalformedPositionLinesSayTheyAreIgnored) {
    // Each line leaves the position as it was and says so in one info string
    // that names it; the next go answers for the earlier position.
    const char *const lines[] = {
        "position",           "position fen",
        "position foo",       "position startpos e2e4",
        "position  startpos", "position startposmoves e2e4",
    };
    Engine engine;
    engine.send(MIDGAME);
    for (const char *malformed : lines) {
        SCOPED_TRACE(malformed);
        engine.send(std::string(malformed) + "   ");
        engine.send("go depth 1");
        std::vector<std::string> out;
        ASSERT_EQ(engine_wait_for(&engine.process, "bestmove", 30000, &out), 1);
        ASSERT_EQ(out.size(), 3u);
        EXPECT_EQ(out[0], std::string("info string malformed position line ignored, the position "
                                      "is unchanged: ") +
                              malformed);
        EXPECT_EQ(out[1].rfind("info depth 1 ", 0), 0u) << out[1];
        Board kiwipete;
        board_load_fen(&kiwipete, KIWIPETE);
        expect_legal_best(kiwipete, out[2]);
    }
    // The forms the loop knows say nothing, an empty move list included.
    engine.send("position startpos moves");
    engine.send("position startpos moves e2e4");
    engine.send("isready");
    std::string line;
    ASSERT_EQ(engine_read_line(&engine.process, &line, 10000), 1);
    EXPECT_EQ(line, "readyok");
    engine.send("quit");
    EXPECT_EQ(engine.wait_exit(), 0);
}

TEST(FaultsEndToEnd, ClosedStandardInputIsTheEndOfInput) {
    // "tarvolin <&-": nothing to read, so the engine ends at once.
    ProcessIo io;
    io.input_closed = 1;
    io.timeout_ms = EXIT_MS;
    ProcessRun run = process_run(TARVOLIN_ENGINE, {}, io);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "");
}

TEST(FaultsEndToEnd, FailedWritesGiveOneLineAndStatusOne) {
    // Output to a device that takes nothing: every mode says so on standard
    // error and fails, and a long one ends at its first failed write (bk
    // would take six minutes).
    const std::string fixture = TARVOLIN_SOURCE_DIR "/tests/fixtures/suite.epd";
    struct Case {
        std::vector<std::string> args;
        const char *input; // UCI lines, or null
    };
    const Case cases[] = {
        {{"--help"}, nullptr},
        {{"--version"}, nullptr},
        {{"bench", "1"}, nullptr},
        {{"perft", "8/8/8/8/8/8/8/K1k5 w - -", "1"}, nullptr},
        {{"epd", fixture, "--depth", "2"}, nullptr},
        {{"epd", fixture, "--depth", "2", "--json"}, nullptr},
        {{}, "uci\nquit\n"},
        {{}, "bk\n"},
    };
    const std::string input_path = testing::TempDir() + "faults_input.txt";
    for (const Case &c : cases) {
        std::string trace = c.input ? c.input : "";
        for (const std::string &a : c.args) trace += a + " ";
        SCOPED_TRACE(trace);
        ProcessIo io;
        io.out_path = "/dev/full";
        io.timeout_ms = 30000;
        if (c.input) {
            FILE *in = std::fopen(input_path.c_str(), "w");
            ASSERT_NE(in, nullptr);
            std::fputs(c.input, in);
            std::fclose(in);
            io.in_path = input_path.c_str();
        }
        ProcessRun run = process_run(TARVOLIN_ENGINE, c.args, io);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, "tarvolin: cannot write the output: No space left on device\n");
    }
}

TEST(FaultsEndToEnd, FullFileSystemGivesOneLineAndStatusOne) {
    // A small file system of its own, filled up first (a user namespace
    // mounts it; skipped where the machine allows none). The buffered modes
    // find out only as the output is flushed at the end.
    char dir[] = "/tmp/tarvolin_full_XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string games = std::string(dir) + ".games";
    {
        FILE *out = std::fopen(games.c_str(), "w");
        ASSERT_NE(out, nullptr);
        for (int i = 0; i < 1000; i++) std::fputs("W e4 e5\n", out);
        std::fclose(out);
    }
    const std::string engine = std::string("'") + TARVOLIN_ENGINE + "'";
    const std::string fixture = "'" TARVOLIN_SOURCE_DIR "/tests/fixtures/suite.epd'";
    struct Case {
        std::string command;
        const char *program;
    };
    const Case cases[] = {
        {engine + " --version", "tarvolin"},
        {engine + " bench 1", "tarvolin"},
        {engine + " epd " + fixture + " --depth 2 --json", "tarvolin"},
        {std::string("'") + TARVOLIN_BOOK_TOOL + "' '" + games + "'", "tarvolin-book"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.command);
        // The error line goes outside the full file system; "\\$?" is the
        // inner shell's status.
        std::string script = std::string("mount -t tmpfs -o size=64k none '") + dir +
                             "' || exit 99; head -c 1000000 /dev/zero > '" + dir +
                             "/fill' 2>/dev/null; " + c.command + " > '" + dir + "/out' 2>'" + dir +
                             ".err'; echo \\$?; cat '" + dir + ".err'";
        std::string command = "unshare -r -m sh -c \"" + script + "\" 2>/dev/null";
        FILE *pipe = popen(command.c_str(), "r");
        ASSERT_NE(pipe, nullptr);
        std::string said;
        char buffer[512];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) said.append(buffer, n);
        int raw = pclose(pipe);
        if (!WIFEXITED(raw) || WEXITSTATUS(raw) != 0 || said.empty()) {
            rmdir(dir);
            std::remove(games.c_str());
            std::remove((std::string(dir) + ".err").c_str());
            GTEST_SKIP() << "no private file system to fill here";
        }
        EXPECT_EQ(said, std::string("1\n") + c.program +
                            ": cannot write the output: No space left on device\n");
    }
    rmdir(dir);
    std::remove(games.c_str());
    std::remove((std::string(dir) + ".err").c_str());
}

TEST(FaultsEndToEnd, ReadyokIsALineOfItsOwnDuringSelfTests) {
    // isready while perft prints its diagrams and verdicts, and while bk's
    // tally (which ends in a carriage return, not a line end) stands: each
    // answer is a line of its own, and none is lost.
    for (const char *command : {"perft", "bk"}) {
        SCOPED_TRACE(command);
        Engine engine;
        engine.send(command);
        std::string line;
        ASSERT_EQ(engine_read_line(&engine.process, &line, 20000), 1); // it has started
        const int sent = std::strcmp(command, "bk") == 0 ? 3 : 200;
        std::vector<std::string> lines;
        for (int i = 0; i < sent; i++) {
            engine.send("isready");
            if (sent < 10) {
                // One bk row at a time: the answer must wait for the tally's line end.
                ASSERT_EQ(engine_wait_for(&engine.process, "readyok", 20000, &lines), 1);
            } else {
                std::this_thread::sleep_for(std::chrono::microseconds(500));
            }
        }
        engine.send("quit");
        std::string rest;
        while (engine_read_line(&engine.process, &rest, 20000)) lines.push_back(rest);
        EXPECT_EQ(engine.wait_exit(), 0);
        int ready = 0;
        for (const std::string &l : lines) {
            ready += l == "readyok";
            if (l != "readyok") { EXPECT_EQ(l.find("readyok"), std::string::npos) << l; }
        }
        EXPECT_EQ(ready, sent);
    }
}
