// SPDX-License-Identifier: GPL-3.0-or-later
// Faults around the engine process: input or output going away in the middle
// of work, "quit" during the self-tests, and very long move lists.

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "board.h"
#include "engine_process.h"
#include "gen.h"
#include "move.h"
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

TEST(FaultsEndToEnd, MadeUpPositionWithTwentySixQueensIsSearchedSafely) {
    // More men than a game has: loading keeps sixteen, the search answers a
    // legal move of what was loaded (the sanitizer build sees any overrun).
    const char *fen = "QQQQQQQk/Q5QQ/Q6Q/Q6Q/Q6Q/Q6Q/Q6Q/KQQQQQQB w - - 0 1";
    Engine engine;
    engine.send(std::string("position fen ") + fen);
    engine.send("go movetime 300");
    std::vector<std::string> lines;
    ASSERT_EQ(engine_wait_for(&engine.process, "bestmove", 30000, &lines), 1);
    engine.send("quit");
    EXPECT_EQ(engine.wait_exit(), 0);
    Board loaded;
    board_load_fen(&loaded, fen);
    board_drop_impossible_rights(&loaded);
    expect_legal_best(loaded, lines.back());
}
