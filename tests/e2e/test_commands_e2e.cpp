// SPDX-License-Identifier: GPL-3.0-or-later
// The command reader as GUIs and match runners drive it: random
// interleavings of every kind of "go" with "stop", "isready", "position",
// "ucinewgame", unknown words and "quit", sent with short random delays and
// several lines in one write, against the real engine through pipes. What a
// GUI relies on is checked: one bestmove for every go but "go ponder", in
// order, legal or 0000 where there is none; a search ends soon after the
// stop that follows it; every isready is answered; after "quit", at most the
// bestmove of the search it cut short, then the process ends.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <random>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "engine_process.h"
#include "move.h"
#include "move_text.h"
#include "test_support.h"

namespace {
#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
constexpr int SLOW = 4; // the sanitizer builds run several times slower
#else
constexpr int SLOW = 1;
#endif
// How soon after a "stop" the answer must come: generous, so that a loaded
// machine never fails the test; the latency itself is measured in a benchmark.
constexpr long long STOP_BOUND_MS = 1500 * SLOW;
constexpr int LONG_MS = 60000;

const char *const MIDGAME =
    "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10";
const char *const MATED = "R5k1/5ppp/8/8/8/8/8/6K1 b - -";

long long now_ms() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// A "position" line and the position it sets.
struct PositionLine {
    std::string line;
    Board board;
};

std::vector<PositionLine> position_lines() {
    std::vector<PositionLine> out;
    auto add = [&out](const std::string &line, const char *fen,
                      const std::vector<const char *> &moves) {
        Board b;
        if (fen)
            board_load_fen(&b, fen);
        else
            board_reset(&b);
        for (const char *text : moves) {
            Move m;
            EXPECT_EQ(move_parse_legal(&b, text, &m), 1) << text;
            make_move(&b, &m);
        }
        out.push_back(PositionLine{line, b});
    };
    add("position startpos", nullptr, {});
    add("position startpos moves e2e4 e7e5 g1f3", nullptr, {"e2e4", "e7e5", "g1f3"});
    add(std::string("position fen ") + MIDGAME, MIDGAME, {});
    add(std::string("position fen ") + KIWIPETE + " moves e1g1", KIWIPETE, {"e1g1"});
    add(std::string("position fen ") + MATED, MATED, {}); // no legal move: bestmove 0000
    return out;
}

// A "go" line; "go ponder" asks for no answer. The session's final stop
// ends every search, so the script needs no more stops than it draws.
struct GoLine {
    std::string line;
    bool ponder;
};

GoLine random_go(std::mt19937 &rng) {
    auto pick = [&rng](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    switch (pick(0, 10)) {
    case 0: return {"go infinite", false};
    case 1: return {"go movetime " + std::to_string(pick(20, 250)), false};
    case 2: return {"go depth " + std::to_string(pick(1, 5)), false};
    case 3: return {"go nodes " + std::to_string(pick(1000, 200000)), false};
    case 4:
        return {"go wtime " + std::to_string(pick(300, 6000)) + " btime " +
                    std::to_string(pick(300, 6000)) + " winc " + std::to_string(pick(0, 100)) +
                    " binc " + std::to_string(pick(0, 100)),
                false};
    case 5: return {"go wtime 2000 btime 2000 movestogo " + std::to_string(pick(1, 40)), false};
    case 6: return {"go", false}; // 4 s, or a book move after a second
    case 7: return {"go ponder wtime 1000 btime 1000", true};
    case 8: return {"go movetime 0", false}; // no limit
    case 9: return {"go infinite searchmoves e2e4 d2d4", false};
    default: return {"go depth 3 movetime 5000 infinite", false}; // infinite last: waits for a stop
    }
}

// One expected answer: the position its go searched, and when the first
// stop after it was sent (0: none yet).
struct Expected {
    Board board;
    std::string go;
    long long stop_sent;
};

// Drives one engine: sends writes, and between them reads what arrives,
// with the time of arrival.
struct Driver {
    EngineProcess e{};
    std::vector<Expected> expected; // every go but ponder, in order
    size_t answered = 0;            // bestmoves seen
    int isready_sent = 0;
    int readyok_seen = 0;
    std::vector<std::string> failures;

    void fail(const std::string &what) { failures.push_back(what); }

    // Reads for `ms` milliseconds (at least one poll), checking each line.
    void read_for(int ms) {
        long long until = now_ms() + ms;
        std::string line;
        do {
            long long left = until - now_ms();
            if (!engine_read_line(&e, &line, left > 0 ? static_cast<int>(left) : 0)) continue;
            take(line);
        } while (now_ms() < until);
    }

    void take(const std::string &line) {
        if (line == "readyok") {
            readyok_seen++;
            if (readyok_seen > isready_sent) fail("readyok without an isready");
            return;
        }
        if (line.compare(0, 9, "bestmove ") != 0) return;
        if (answered >= expected.size()) {
            fail("a bestmove no go asked for: " + line);
            return;
        }
        Expected &x = expected[answered++];
        std::string text = line.substr(9);
        Board b = x.board;
        Move moves[MAX_MOVES];
        int legal = gen_legal_moves(&b, moves);
        Move m;
        if (legal == 0 ? text != "0000" : !move_parse_legal(&b, text.c_str(), &m))
            fail("bestmove " + text + " for " + x.go + " is not the answer of its position");
        // -1: a stop waits in a write not yet sent, so it cannot be late.
        if (x.stop_sent > 0 && now_ms() - x.stop_sent > STOP_BOUND_MS)
            fail(x.go + " answered " + std::to_string(now_ms() - x.stop_sent) +
                 " ms after its stop");
    }

    // Waits for every answer still due (after a final stop), up to `ms`.
    void drain(int ms) {
        long long until = now_ms() + ms;
        while ((answered < expected.size() || readyok_seen < isready_sent) && now_ms() < until)
            read_for(20);
    }
};

// One random session of `steps` steps; `quit_at_end` ends it with a tail
// holding at most one go and then "quit", else with a stop and end of input.
void random_session(unsigned seed, int steps, bool quit_at_end) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 rng(seed);
    auto chance = [&rng](int percent) {
        return std::uniform_int_distribution<int>(0, 99)(rng) < percent;
    };
    const std::vector<PositionLine> positions = position_lines();
    Driver d;
    ASSERT_EQ(engine_start(&d.e, TARVOLIN_ENGINE), 1);
    Board current;
    board_reset(&current);
    std::string batch;
    // Every step adds a line to the current write; some steps send it and
    // pause a little, reading what comes meanwhile.
    auto flush = [&](int pause_ms) {
        if (!batch.empty()) {
            batch.pop_back(); // engine_send adds the last newline
            ASSERT_EQ(engine_send(&d.e, batch), 1);
            batch.clear();
        }
        d.read_for(pause_ms);
    };
    for (int i = 0; i < steps; i++) {
        int kind = std::uniform_int_distribution<int>(0, 9)(rng);
        if (kind <= 2) {
            GoLine go = random_go(rng);
            batch += go.line + "\n";
            if (!go.ponder) d.expected.push_back(Expected{current, go.line, 0});
        } else if (kind <= 4) {
            batch += "stop\n";
            // The gos before it, marked now and stamped when the write goes out.
            for (Expected &x : d.expected)
                if (!x.stop_sent) x.stop_sent = -1;
        } else if (kind == 5) {
            batch += "isready\n";
            d.isready_sent++;
        } else if (kind == 6) {
            const PositionLine &p =
                positions[std::uniform_int_distribution<size_t>(0, positions.size() - 1)(rng)];
            batch += p.line + "\n";
            current = p.board;
        } else if (kind == 7) {
            batch += chance(50) ? "ucinewgame\n" : "xyzzy plugh\n";
        } else {
            batch += "setoption name Hash value 16\n";
        }
        if (chance(40)) {
            long long sent = now_ms();
            flush(0);
            for (Expected &x : d.expected)
                if (x.stop_sent == -1) x.stop_sent = sent;
            flush(std::uniform_int_distribution<int>(0, 30)(rng));
        }
    }
    // The end: a stop for whatever still runs, and every answer.
    batch += "stop\n";
    for (Expected &x : d.expected)
        if (x.stop_sent <= 0) x.stop_sent = -1;
    long long sent = now_ms();
    flush(0);
    for (Expected &x : d.expected)
        if (x.stop_sent == -1) x.stop_sent = sent;
    d.drain(LONG_MS);
    EXPECT_EQ(d.answered, d.expected.size());
    EXPECT_EQ(d.readyok_seen, d.isready_sent);
    if (quit_at_end) {
        // A tail with at most one go, then "quit", in one write or two.
        size_t before = d.answered;
        std::string tail;
        if (chance(70)) {
            GoLine go = random_go(rng);
            tail += go.line + "\n";
            if (!go.ponder) d.expected.push_back(Expected{current, go.line, 0});
        }
        if (chance(50)) {
            tail += "isready\n";
            d.isready_sent++;
        }
        if (!tail.empty()) {
            tail.pop_back();
            ASSERT_EQ(engine_send(&d.e, tail), 1);
        }
        d.read_for(std::uniform_int_distribution<int>(0, 30)(rng));
        ASSERT_EQ(engine_send(&d.e, "quit"), 1);
        int status = -5;
        // The output up to the end: at most the cut-short search's answer.
        std::string line;
        while (engine_read_line(&d.e, &line, 2000 * SLOW)) d.take(line);
        EXPECT_LE(d.answered - before, 1u);
        EXPECT_EQ(d.readyok_seen, d.isready_sent); // answered, even behind a dropped search
        EXPECT_EQ(engine_wait_exit(&d.e, 2000 * SLOW, &status), 1);
        EXPECT_EQ(status, 0);
    } else {
        engine_close_input(&d.e);
        int status = -5;
        std::string line;
        while (engine_read_line(&d.e, &line, 2000 * SLOW)) d.take(line);
        EXPECT_EQ(engine_wait_exit(&d.e, 5000 * SLOW, &status), 1);
        EXPECT_EQ(status, 0);
    }
    for (const std::string &f : d.failures) ADD_FAILURE() << f;
}
} // namespace

TEST(Commands, RandomInterleavingsKeepEveryAnswer) {
    for (unsigned seed = 1; seed <= 8; seed++) random_session(seed, 40, seed % 2 == 0);
}

namespace {
// Sends `steps` (a text and a pause after it, in ms), then reads until
// `bestmoves` answers have come or `bound_ms` has passed since the last
// step; returns the bestmove lines seen.
struct Step {
    std::string text;
    int pause_ms;
};

std::vector<std::string> run_steps(EngineProcess *e, const std::vector<Step> &steps,
                                   size_t bestmoves, int bound_ms) {
    std::vector<std::string> seen;
    std::string line;
    auto read_until = [&](long long until) {
        while (seen.size() < bestmoves && now_ms() < until) {
            if (!engine_read_line(e, &line, static_cast<int>(std::max(1LL, until - now_ms()))))
                continue;
            if (line.compare(0, 9, "bestmove ") == 0) seen.push_back(line);
        }
    };
    for (const Step &s : steps) {
        EXPECT_EQ(engine_send(e, s.text), 1) << s.text;
        read_until(now_ms() + s.pause_ms);
    }
    read_until(now_ms() + bound_ms);
    return seen;
}
} // namespace

TEST(Commands, StopsReachEveryGoBeforeThem) {
    const std::string fen = std::string("position fen ") + MIDGAME;
    struct Case {
        const char *name;
        std::vector<Step> steps;
        size_t bestmoves;
    };
    const Case cases[] = {
        // Three go/stop pairs queued in one write: each stop is its own go's.
        {"queued pairs",
         {{fen, 0}, {"go infinite\nstop\ngo infinite\nstop\ngo infinite\nstop", 0}},
         3},
        // A second go while a search runs, then two stops.
        {"go during a search",
         {{fen, 0}, {"go infinite", 300}, {"go infinite", 200}, {"stop", 100}, {"stop", 0}},
         2},
        // A GUI restarting its analysis: stop, position, go, three times quickly.
        {"restarted analysis",
         {{fen, 0},
          {"go infinite", 200},
          {"stop\n" + fen + "\ngo infinite", 10},
          {"stop\n" + fen + "\ngo infinite", 10},
          {"stop\n" + fen + "\ngo infinite", 10},
          {"stop", 0}},
         4},
        // A stop that comes while a self-test runs is not the test's; the go
        // queued behind it still gets it.
        {"go queued behind a test", {{"test 5", 100}, {"go infinite\nstop", 0}, {"quit", 0}}, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EngineProcess e{};
        ASSERT_EQ(engine_start(&e, TARVOLIN_ENGINE), 1);
        std::vector<std::string> seen =
            run_steps(&e, c.steps, c.bestmoves, static_cast<int>(STOP_BOUND_MS));
        EXPECT_EQ(seen.size(), c.bestmoves);
        Board b;
        board_load_fen(&b, MIDGAME);
        for (const std::string &line : seen) {
            Move m;
            EXPECT_EQ(move_parse_legal(&b, line.substr(9).c_str(), &m), 1) << line;
        }
        engine_close_input(&e);
        int status = -5;
        EXPECT_EQ(engine_wait_exit(&e, 5000 * SLOW, &status), 1);
        EXPECT_EQ(status, 0);
    }
}

TEST(Commands, QuitAnswersTheSearchesQueuedBeforeIt) {
    // Each infinite search queued before the quit runs with its flag already
    // raised, so it answers at once; the isready behind them is answered all
    // the same.
    EngineProcess e{};
    ASSERT_EQ(engine_start(&e, TARVOLIN_ENGINE), 1);
    std::string script = std::string("position fen ") + MIDGAME +
                         "\ngo infinite\ngo infinite\ngo infinite\nisready\nquit";
    ASSERT_EQ(engine_send(&e, script), 1);
    int bestmoves = 0, readyoks = 0;
    std::string line;
    while (engine_read_line(&e, &line, 2000 * SLOW)) {
        bestmoves += line.compare(0, 9, "bestmove ") == 0;
        readyoks += line == "readyok";
    }
    EXPECT_EQ(bestmoves, 3);
    EXPECT_EQ(readyoks, 1);
    int status = -5;
    EXPECT_EQ(engine_wait_exit(&e, 2000 * SLOW, &status), 1);
    EXPECT_EQ(status, 0);
}

TEST(Commands, ClosedOutputEndsEveryCommand) {
    // The interface goes away (its end of our output closes) while a search
    // or a self-test runs; its end of our input stays open.
    for (const char *command : {"go infinite", "test 5", "bk", "perft"}) {
        SCOPED_TRACE(command);
        EngineProcess e{};
        ASSERT_EQ(engine_start(&e, TARVOLIN_ENGINE), 1);
        ASSERT_EQ(engine_send(&e, std::string("position fen ") + MIDGAME + "\n" + command), 1);
        std::string line;
        ASSERT_EQ(engine_read_line(&e, &line, LONG_MS), 1); // it runs
        close(e.from_engine);
        e.from_engine = -1;
        int status = -5;
        EXPECT_EQ(engine_wait_exit(&e, 2000 * SLOW, &status), 1);
        EXPECT_EQ(status, 0);
    }
}

TEST(Commands, ClockNumbersBeyondTheRangeAreSafe) {
    // Saturated to the ends of the range: a negative clock leaves the least
    // budget; the sanitizer build aborts on any overflow.
    for (const char *go :
         {"go wtime -99999999999999999999", "go wtime 1 winc 99999999999999999999",
          "go wtime -9223372036854775808", "go btime 99999999999999999999 wtime 5",
          "go nodes 99999999999999999999 depth 2", "go wtime 300 movestogo 99999999999999999999"}) {
        SCOPED_TRACE(go);
        EngineProcess e{};
        ASSERT_EQ(engine_start(&e, TARVOLIN_ENGINE), 1);
        std::vector<std::string> seen = run_steps(
            &e, {{std::string("position fen ") + MIDGAME + "\n" + go, 0}}, 1, 1000 * SLOW);
        ASSERT_EQ(seen.size(), 1u);
        engine_close_input(&e);
        int status = -5;
        EXPECT_EQ(engine_wait_exit(&e, 5000 * SLOW, &status), 1);
        EXPECT_EQ(status, 0);
    }
}

namespace {
// Reads every line until the output ends or `ms` pass without one.
std::vector<std::string> read_to_end(EngineProcess *e, int ms) {
    std::vector<std::string> lines;
    std::string line;
    while (engine_read_line(e, &line, ms)) lines.push_back(line);
    return lines;
}

// The index of the first line starting with `prefix` at or after `from`, or -1.
int find_line(const std::vector<std::string> &lines, const std::string &prefix, size_t from = 0) {
    for (size_t i = from; i < lines.size(); i++)
        if (lines[i].compare(0, prefix.size(), prefix) == 0) return static_cast<int>(i);
    return -1;
}

int count_lines(const std::vector<std::string> &lines, const std::string &prefix) {
    int n = 0;
    for (const std::string &l : lines) n += l.compare(0, prefix.size(), prefix) == 0;
    return n;
}

// Checks that `line` is "bestmove <m>..." with m legal in `fen`.
void expect_legal_bestmove(const std::string &line, const char *fen) {
    ASSERT_EQ(line.compare(0, 9, "bestmove "), 0) << line;
    std::string move = line.substr(9, line.find(' ', 9) - 9);
    Board b;
    board_load_fen(&b, fen);
    Move m;
    EXPECT_EQ(move_parse_legal(&b, move.c_str(), &m), 1) << line;
}

// Starts the engine, sends `script` in one write and, input still open,
// reads everything up to its exit; the exit status must be 0.
std::vector<std::string> run_open(const std::string &script, int *waited_ms = nullptr) {
    EngineProcess e{};
    EXPECT_EQ(engine_start(&e, TARVOLIN_ENGINE), 1);
    long long start = now_ms();
    EXPECT_EQ(engine_send(&e, script), 1);
    std::vector<std::string> lines = read_to_end(&e, LONG_MS);
    if (waited_ms) *waited_ms = static_cast<int>(now_ms() - start);
    int status = -5;
    EXPECT_EQ(engine_wait_exit(&e, 2000 * SLOW, &status), 1);
    EXPECT_EQ(status, 0);
    return lines;
}
} // namespace

TEST(Commands, QuitLetsASearchWithItsOwnLimitFinish) {
    const std::string fen = std::string("position fen ") + MIDGAME + "\n";
    struct Case {
        const char *go;
        int depths;   // info depth lines 1.. that must all come
        int least_ms; // the search cannot have been cut short before this
    };
    const Case cases[] = {
        {"go depth 6", 6, 0},
        {"go nodes 30000", 1, 0},
        {"go movetime 600", 1, 500},
        {"go depth 3 wtime 100000 btime 100000", 3, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.go);
        int waited = 0;
        std::vector<std::string> lines = run_open(fen + c.go + "\nquit", &waited);
        for (int d = 1; d <= c.depths; d++)
            EXPECT_GE(find_line(lines, "info depth " + std::to_string(d) + " "), 0) << d;
        ASSERT_EQ(count_lines(lines, "bestmove "), 1);
        expect_legal_bestmove(lines.back(), MIDGAME); // the last line printed
        EXPECT_GE(waited, c.least_ms);
    }
}

TEST(Commands, QuitEndsEveryOtherCommandAtOnce) {
    // Each runs until it has printed a line, then "quit" goes out; the
    // searches still answer (so does the search of "test 5"), the other
    // self-tests just end.
    struct Case {
        const char *command;
        int answers;
    };
    const Case cases[] = {
        {"go infinite", 1},   {"go", 1},     {"go wtime 600000 btime 600000", 1},
        {"go movetime 0", 1}, {"test 5", 1}, {"bk", 0},
        {"perft", 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.command);
        EngineProcess e{};
        ASSERT_EQ(engine_start(&e, TARVOLIN_ENGINE), 1);
        ASSERT_EQ(engine_send(&e, std::string("position fen ") + MIDGAME + "\n" + c.command), 1);
        std::string line;
        ASSERT_EQ(engine_read_line(&e, &line, LONG_MS), 1); // it runs
        long long sent = now_ms();
        ASSERT_EQ(engine_send(&e, "quit"), 1);
        std::vector<std::string> lines = read_to_end(&e, LONG_MS);
        int status = -5;
        EXPECT_EQ(engine_wait_exit(&e, 2000 * SLOW, &status), 1);
        EXPECT_EQ(status, 0);
        EXPECT_LE(now_ms() - sent, STOP_BOUND_MS);
        EXPECT_EQ(count_lines(lines, "bestmove "), c.answers);
        // The searches of "go" answer for the game's position ("test 5" for its own).
        if (c.answers && c.command[0] == 'g') expect_legal_bestmove(lines.back(), MIDGAME);
    }
}

TEST(Commands, QuitCarriesOutTheLinesQueuedBeforeIt) {
    // Behind a running depth search: a clocked search (answers at once), a
    // new position, an option, a depth search (runs whole, without the book
    // now), an option, a self-test (dropped) and an isready that waits for
    // it (answered in its place, in order).
    const char *after_e4 = "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1";
    std::string script = std::string("position fen ") + MIDGAME +
                         "\ngo depth 5\ngo wtime 600000 btime 600000\n"
                         "position startpos moves e2e4\nsetoption name OwnBook value false\n"
                         "go depth 3\nsetoption name MultiPV value 1\nbk\nisready\nquit";
    std::vector<std::string> lines = run_open(script);
    ASSERT_EQ(count_lines(lines, "bestmove "), 3);
    int first = find_line(lines, "bestmove ");
    int second = find_line(lines, "bestmove ", first + 1);
    int third = find_line(lines, "bestmove ", second + 1);
    expect_legal_bestmove(lines[first], MIDGAME);
    expect_legal_bestmove(lines[second], MIDGAME);
    expect_legal_bestmove(lines[third], after_e4);
    // The last search was searched, not looked up in the book.
    EXPECT_GE(find_line(lines, "info depth 3 ", second + 1), 0);
    EXPECT_EQ(lines.back(), "readyok");
    EXPECT_EQ(count_lines(lines, "readyok"), 1);
    EXPECT_EQ(static_cast<size_t>(third + 2), lines.size()); // nothing from bk
}

TEST(Commands, ReadyokNeverComesBeforeTheAnswerToUci) {
    // A script in one write; the quit once answered isready from the reader
    // thread ahead of everything the loop had still to print.
    std::string script =
        std::string("uci\nposition fen ") + MIDGAME + "\ngo depth 6\nisready\nquit";
    for (int run = 0; run < 20; run++) {
        SCOPED_TRACE(run);
        std::vector<std::string> lines = run_open(script);
        int uciok = find_line(lines, "uciok");
        ASSERT_GE(uciok, 0);
        EXPECT_EQ(lines[0], "id name Tarvolin");
        EXPECT_GT(find_line(lines, "readyok"), uciok);
        EXPECT_EQ(count_lines(lines, "readyok"), 1);
        EXPECT_GE(find_line(lines, "info depth 6 "), 0);
        ASSERT_EQ(count_lines(lines, "bestmove "), 1);
        expect_legal_bestmove(lines.back().compare(0, 9, "bestmove ") == 0
                                  ? lines.back()
                                  : lines[find_line(lines, "bestmove ")],
                              MIDGAME);
    }
}

TEST(Commands, CommandsReadDuringASearchWaitTheirTurn) {
    // During a search, an isready behind a queued "uci" waits for its answer,
    // and a setoption takes effect once the search has ended: its message
    // and the option's effect both come after the bestmove.
    EngineProcess e{};
    ASSERT_EQ(engine_start(&e, TARVOLIN_ENGINE), 1);
    ASSERT_EQ(engine_send(&e, "position startpos moves e2e4\ngo infinite"), 1);
    ASSERT_EQ(engine_wait_for(&e, "info depth 2 ", LONG_MS), 1);
    ASSERT_EQ(engine_send(&e, "uci\nisready\nsetoption name Foo value 1\n"
                              "setoption name OwnBook value false"),
              1);
    std::vector<std::string> early;
    std::string line;
    while (engine_read_line(&e, &line, 300)) early.push_back(line);
    EXPECT_EQ(find_line(early, "id "), -1);
    EXPECT_EQ(find_line(early, "readyok"), -1);
    EXPECT_EQ(find_line(early, "info string"), -1);
    ASSERT_EQ(engine_send(&e, "stop\ngo depth 2\nquit"), 1);
    std::vector<std::string> lines = read_to_end(&e, LONG_MS);
    int best = find_line(lines, "bestmove ");
    int uciok = find_line(lines, "uciok");
    int ready = find_line(lines, "readyok");
    int message = find_line(lines, "info string no option named Foo");
    ASSERT_GE(best, 0);
    EXPECT_EQ(find_line(lines, "id name Tarvolin"), best + 1);
    EXPECT_GT(uciok, best);
    EXPECT_GT(ready, uciok);
    EXPECT_GT(message, ready);
    // The search after it: no book move for 1. e4 any more, a search.
    EXPECT_GT(find_line(lines, "info depth 2 ", message), message);
    EXPECT_EQ(count_lines(lines, "bestmove "), 2);
    int status = -5;
    EXPECT_EQ(engine_wait_exit(&e, 2000 * SLOW, &status), 1);
    EXPECT_EQ(status, 0);
}

TEST(Commands, PonderLinesAreSilentWithoutThePonderOption) {
    int status = -1;
    std::string out = engine_run(TARVOLIN_ENGINE,
                                 std::string("position fen ") + MIDGAME +
                                     "\ngo ponder wtime 1000 btime 1000\nponderhit\nstop\nisready\n"
                                     "go ponder\nstop\nponderhit\nisready\nquit\n",
                                 &status);
    EXPECT_EQ(out, "readyok\nreadyok\n");
    EXPECT_EQ(status, 0);
}

TEST(Commands, PonderhitQueuedWithItsGoTurnsItIntoTheTimedSearch) {
    // The ponderhit is read before its go begins: the search is the timed
    // one from its start, and answers within its clock without a stop.
    EngineProcess e{};
    ASSERT_EQ(engine_start(&e, TARVOLIN_ENGINE), 1);
    ASSERT_EQ(engine_send(&e, std::string("setoption name Ponder value true\nposition fen ") +
                                  MIDGAME + "\ngo ponder wtime 3000 btime 3000\nponderhit"),
              1);
    std::vector<std::string> lines;
    ASSERT_EQ(engine_wait_for(&e, "bestmove ", 2000 * SLOW, &lines), 1);
    expect_legal_bestmove(lines.back(), MIDGAME);
    engine_close_input(&e);
    int status = -5;
    EXPECT_EQ(engine_wait_exit(&e, 2000 * SLOW, &status), 1);
    EXPECT_EQ(status, 0);
}

// With Ponder on, "go ponder" waits for its ponderhit (then searches under
// its clock) or its stop, and the bestmove names a ponder move. With several
// threads the ponderhit starts the limits while the helpers finish their
// depths (the thread-sanitizer build runs this too).
TEST(Commands, PonderWaitsForPonderhitOrStopAndNamesAPonderMove) {
    struct Case {
        const char *name;
        const char *go;
        const char *end; // the line that ends the pondering
        int threads;
    };
    const Case cases[] = {
        {"ponderhit: the timed search", "go ponder wtime 3000 btime 3000", "ponderhit", 1},
        {"stop", "go ponder wtime 3000 btime 3000", "stop", 1},
        {"stop, no clock", "go ponder", "stop", 1},
        {"quit", "go ponder wtime 3000 btime 3000", "quit", 1},
        {"ponderhit, four threads", "go ponder wtime 3000 btime 3000", "ponderhit", 4},
        {"ponderhit past the depth, four threads", "go ponder depth 3", "ponderhit", 4},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EngineProcess e{};
        ASSERT_EQ(engine_start(&e, TARVOLIN_ENGINE), 1);
        ASSERT_EQ(engine_send(&e, "setoption name Threads value " + std::to_string(c.threads) +
                                      "\nsetoption name Ponder value true\nposition fen " +
                                      MIDGAME + "\n" + c.go),
                  1);
        // Far past the clock's budget (96 ms), it still ponders.
        std::vector<std::string> early;
        std::string line;
        while (engine_read_line(&e, &line, 600)) early.push_back(line);
        EXPECT_EQ(find_line(early, "bestmove "), -1);
        ASSERT_EQ(engine_send(&e, c.end), 1);
        std::vector<std::string> lines;
        ASSERT_EQ(engine_wait_for(&e, "bestmove ", static_cast<int>(STOP_BOUND_MS), &lines), 1);
        expect_legal_bestmove(lines.back(), MIDGAME);
        EXPECT_NE(lines.back().find(" ponder "), std::string::npos) << lines.back();
        engine_close_input(&e);
        int status = -5;
        EXPECT_EQ(engine_wait_exit(&e, 2000 * SLOW, &status), 1);
        EXPECT_EQ(status, 0);
    }
    // A search of its own with the option on names its ponder move too.
    std::vector<std::string> lines =
        run_open(std::string("setoption name Ponder value true\nposition fen ") + MIDGAME +
                 "\ngo depth 6\nquit");
    ASSERT_EQ(count_lines(lines, "bestmove "), 1);
    EXPECT_NE(lines.back().find(" ponder "), std::string::npos) << lines.back();
}
