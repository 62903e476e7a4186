// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "board.h"
#include "engine_process.h"
#include "gen.h"
#include "move.h"
#include "options.h"
#include "search.h"
#include "table_cache.h"
#include "test_support.h"
#include "uci.h"

namespace {
// Carries out one command line in this process; returns what it printed.
std::string execute(const std::string &line, int *result = nullptr) {
    std::string copy = line;
    testing::internal::CaptureStdout();
    const std::atomic<int> never{0};
    int r = uci_execute(copy.data(), &never);
    std::string out = testing::internal::GetCapturedStdout();
    if (result) *result = r;
    return out;
}

// The position after playing the coordinate moves of `moves` from `start`.
Board after(const Board &start, const std::vector<std::string> &moves) {
    Board b = start;
    for (const std::string &text : moves) {
        Move m;
        EXPECT_TRUE(move_parse_legal(&b, text.c_str(), &m)) << text;
        make_move(&b, &m);
    }
    return b;
}

Board start_position() {
    Board b;
    board_reset(&b);
    return b;
}

// A game of `plies` random legal moves from the start that never runs out of moves.
std::vector<std::string> long_game(int plies) {
    Board end;
    return random_game(start_position(), plies, 1, &end);
}

std::string joined(const std::vector<std::string> &moves) {
    std::string out;
    for (const std::string &m : moves) out += (out.empty() ? "" : " ") + m;
    return out;
}

// The whole answer to "uci", with this build's maxima.
std::string uci_answer() {
    std::string out = "id name Tarvolin\nid author Brenvik\n";
    out += "option name Hash type spin default 16 min 1 max ";
    out += std::to_string(TABLE_HASH_MAX_MB);
    out += "\noption name Threads type spin default 1 min 1 max ";
    out += std::to_string(search_max_threads());
    out += "\noption name MultiPV type spin default 1 min 1 max 500\n"
           "option name Ponder type check default false\n"
           "option name OwnBook type check default true\n"
           "option name Move Overhead type spin default 0 min 0 max 5000\n"
           "option name Max Move Time type spin default 4000 min 0 max 86400000\n"
           "option name Draw Rules type check default false\n"
           "option name Clear Hash type button\n"
           "uciok\n";
    return out;
}
} // namespace

TEST(UciCommands, Replies) {
    const std::string uci_reply = uci_answer();
    struct Case {
        const char *line;
        std::string reply;
    };
    const Case cases[] = {
        {"uci", uci_reply},
        {"  uci \t", uci_reply},
        {"uci\r\n", uci_reply},
        {"isready", "readyok\n"},
        {"isready\r", "readyok\n"},
        {"ucinewgame", ""},
        {"UCI", ""},
        {"uci extra", ""},
        {"setoption name Ponder value false", ""},
        {"debug on", ""},
        {"xyzzy", ""},
        {"", ""},
        {"   ", ""},
        {"position", ""},
        {"position startpos", ""},
    };
    for (const Case &c : cases) {
        int result = -1;
        EXPECT_EQ(execute(c.line, &result), c.reply) << '"' << c.line << '"';
        EXPECT_EQ(result, 1) << '"' << c.line << '"';
    }
    int result = -1;
    EXPECT_EQ(execute("quit", &result), "");
    EXPECT_EQ(result, 0);
    EXPECT_EQ(execute("  quit ", &result), "");
    EXPECT_EQ(result, 0);
    execute("quit now", &result);
    EXPECT_EQ(result, 1);
}

TEST(UciCommands, StartposAndMoves) {
    const Board start = start_position();
    execute("position startpos moves e2e4");
    Board expected = after(start, {"e2e4"});
    EXPECT_TRUE(board_equal(&board, &expected));
    EXPECT_EQ(board.hash, 0xdc75595516aa40f3ULL);

    // "position startpos moves" with nothing after it is the start position
    // (GUIs send it for a game's first move), not the previous game's.
    execute("position startpos moves");
    EXPECT_TRUE(board_equal(&board, &start));
    execute("position startpos moves e2e4");
    execute("position startpos moves   ");
    EXPECT_TRUE(board_equal(&board, &start));

    // Trailing blanks after "position startpos" still reset.
    execute("position startpos   ");
    EXPECT_TRUE(board_equal(&board, &start));

    // Runs of blanks between moves; each command starts from the start again.
    execute("position startpos moves e2e4  e7e5");
    expected = after(start, {"e2e4", "e7e5"});
    EXPECT_TRUE(board_equal(&board, &expected));
    execute("position startpos moves d2d4");
    expected = after(start, {"d2d4"});
    EXPECT_TRUE(board_equal(&board, &expected));
}

TEST(UciCommands, MovesStopAtTheFirstThatIsNotLegal) {
    const Board start = start_position();
    const std::vector<std::string> promotion_line = {"a2a4", "b7b5", "a4b5", "a7a6",
                                                     "b5a6", "c8b7", "a6b7", "b8c6"};
    struct Case {
        const char *moves;
        std::vector<std::string> played;
    };
    const std::vector<Case> cases = {
        {"e2e4 e7e5 g1f3 b8c6 f1b5", {"e2e4", "e7e5", "g1f3", "b8c6", "f1b5"}},
        {"e2e4 e2e4 d7d5", {"e2e4"}}, // e2 is empty now
        {"e2e4 foo d7d5", {"e2e4"}},  // garbage
        {"z9z9 e2e4", {}},            // off the board
        {"e2e4 z9z9 d7d5", {"e2e4"}},
        {"a0a0", {}},
        {"e2e4 e7e5 e1g1", {"e2e4", "e7e5"}}, // castling through pieces
        {"e2e5", {}},
        {"E2E4", {}},
        {"e2e4q", {}}, // a letter where none belongs
        {"e2e4xyz", {}},
        {"e2", {}},
        {"e2e4 e7e5 e4e5", {"e2e4", "e7e5"}}, // a pawn cannot take straight ahead
        {"a2a4 b7b5 a4b5 a7a6 b5a6 c8b7 a6b7 b8c6 b7a8", promotion_line}, // letter needed
    };
    for (const Case &c : cases) {
        execute(std::string("position startpos moves ") + c.moves);
        Board expected = after(start, c.played);
        EXPECT_TRUE(board_equal(&board, &expected)) << c.moves;
        EXPECT_TRUE(board_is_consistent(&board)) << c.moves;
    }
    // With the letter, in either case, the promotion is played, and so is
    // what follows.
    for (const char *letter : {"q", "Q"}) {
        execute(
            std::string("position startpos moves a2a4 b7b5 a4b5 a7a6 b5a6 c8b7 a6b7 b8c6 b7a8") +
            letter + " c6d4");
        std::vector<std::string> all = promotion_line;
        all.push_back("b7a8q");
        all.push_back("c6d4");
        Board expected = after(start, all);
        EXPECT_TRUE(board_equal(&board, &expected)) << letter;
        EXPECT_EQ(board.squares[56], WHITE | QUEEN) << letter;
    }
}

TEST(UciCommands, LongGameIsPlayedWhole) {
    std::vector<std::string> game = long_game(320);
    std::string line = "position startpos moves " + joined(game);
    ASSERT_GT(line.size(), 1023u);
    execute(line);
    Board expected = after(start_position(), game);
    EXPECT_TRUE(board_equal(&board, &expected));
    // An illegal token at the very end keeps all the moves before it.
    execute(line + " a1a1");
    EXPECT_TRUE(board_equal(&board, &expected));
}

TEST(UciCommands, FenWithAndWithoutMoves) {
    const Board kiwipete = board_from(KIWIPETE);
    execute(std::string("position fen ") + KIWIPETE);
    EXPECT_TRUE(board_equal(&board, &kiwipete));

    execute(std::string("position fen ") + KIWIPETE + " moves e1g1 a8b8 e5f7");
    Board expected = after(kiwipete, {"e1g1", "a8b8", "e5f7"});
    EXPECT_TRUE(board_equal(&board, &expected));

    // Counters before the moves; the moves stop at the first illegal one.
    const char *start_fen = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
    execute(std::string("position fen ") + start_fen + " moves e2e4 e7e5 e1e3 g1f3");
    expected = after(start_position(), {"e2e4", "e7e5"});
    EXPECT_TRUE(board_equal(&board, &expected));

    // The word "moves" with nothing after it: the FEN alone.
    execute(std::string("position fen ") + start_fen + " moves");
    Board start = start_position();
    EXPECT_TRUE(board_equal(&board, &start));

    // No counters, and a promotion that needs its letter.
    const char *promo = "8/4P1k1/8/8/8/8/6K1/8 w - - 0 1";
    execute(std::string("position fen ") + promo + " moves e7e8");
    Board promo_board = board_from(promo);
    EXPECT_TRUE(board_equal(&board, &promo_board));
    execute(std::string("position fen ") + promo + " moves e7e8r g7f7");
    expected = after(promo_board, {"e7e8r", "g7f7"});
    EXPECT_TRUE(board_equal(&board, &expected));
    const char *endgame = "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - -";
    execute(std::string("position fen ") + endgame + " moves b4f4 h4g5");
    expected = after(board_from(endgame), {"b4f4", "h4g5"});
    EXPECT_TRUE(board_equal(&board, &expected));

    // An en-passant square given in the FEN can be used by the first move.
    const char *ep = "rnbqkbnr/ppp1pppp/8/3pP3/8/8/PPPP1PPP/RNBQKBNR w KQkq d6 0 3";
    execute(std::string("position fen ") + ep + " moves e5d6");
    expected = after(board_from(ep), {"e5d6"});
    EXPECT_TRUE(board_equal(&board, &expected));
    EXPECT_EQ(board.squares[35], EMPTY);

    // A later "position startpos" starts over.
    execute("position startpos");
    EXPECT_TRUE(board_equal(&board, &start));
}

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
// Carries out one line with the options at their defaults first; the
// options go back to their defaults after it.
struct UciOptions : testing::Test {
    void SetUp() override { uci_options = OPTIONS_DEFAULT; }
    void TearDown() override {
        uci_options = OPTIONS_DEFAULT;
        table_cache_resize(TABLE_HASH_DEFAULT_MB);
    }
};

int same_options(const EngineOptions &a, const EngineOptions &b) {
    return a.hash_mb == b.hash_mb && a.threads == b.threads && a.multipv == b.multipv &&
           a.ponder == b.ponder && a.own_book == b.own_book &&
           a.move_overhead_ms == b.move_overhead_ms && a.max_move_time_ms == b.max_move_time_ms &&
           a.draw_rules == b.draw_rules;
}
} // namespace

TEST_F(UciOptions, SetoptionTakesEachOptionByNameInAnyCase) {
    struct Case {
        const char *line;
        int32_t EngineOptions::*field;
        int32_t value;
    };
    const Case cases[] = {
        {"setoption name MultiPV value 3", &EngineOptions::multipv, 3},
        {"setoption name multipv value 500", &EngineOptions::multipv, 500},
        {"setoption name MultiPV value +7", &EngineOptions::multipv, 7},
        {"setoption name Ponder value true", &EngineOptions::ponder, 1},
        {"setoption name PONDER value TRUE", &EngineOptions::ponder, 1},
        {"setoption name OwnBook value false", &EngineOptions::own_book, 0},
        {"setoption name ownbook value False", &EngineOptions::own_book, 0},
        {"setoption name Move Overhead value 100", &EngineOptions::move_overhead_ms, 100},
        {"setoption name move overhead value 100", &EngineOptions::move_overhead_ms, 100},
        {"setoption  name  Move   Overhead  value  5000 ", &EngineOptions::move_overhead_ms, 5000},
        {"setoption name Max Move Time value 0", &EngineOptions::max_move_time_ms, 0},
        {"setoption name MAX MOVE TIME value 86400000", &EngineOptions::max_move_time_ms, 86400000},
        {"setoption name Draw Rules value true", &EngineOptions::draw_rules, 1},
        {"setoption name draw rules VALUE true", &EngineOptions::draw_rules, 1},
        {"setoption name Threads value 1", &EngineOptions::threads, 1},
    };
    for (const Case &c : cases) {
        uci_options = OPTIONS_DEFAULT;
        EXPECT_EQ(execute(c.line), "") << c.line;
        EXPECT_EQ(uci_options.*c.field, c.value) << c.line;
        // Nothing else moved.
        EngineOptions expected = OPTIONS_DEFAULT;
        expected.*c.field = c.value;
        EXPECT_TRUE(same_options(uci_options, expected)) << c.line;
    }
    // A button needs no value; one after it means nothing.
    for (const char *line : {"setoption name Clear Hash", "setoption name CLEAR HASH",
                             "setoption name clear hash value now"}) {
        EXPECT_EQ(execute(line), "") << line;
        EXPECT_TRUE(same_options(uci_options, OPTIONS_DEFAULT)) << line;
    }
}

TEST_F(UciOptions, BadSetoptionSaysWhyAndChangesNothing) {
    const std::string hash_past = std::to_string(TABLE_HASH_MAX_MB + 1);
    const std::string threads_past = std::to_string(search_max_threads() + 1);
    const std::vector<std::string> lines = {
        // Names: none, unknown, near misses.
        "setoption",
        "setoption name",
        "setoption Hash value 16",
        "setoption name value 3",
        "setoption name Foo value 1",
        "setoption name Hashes value 16",
        "setoption name Move value 100",
        "setoption name MoveOverhead value 100",
        // Values: missing, empty, malformed.
        "setoption name MultiPV",
        "setoption name MultiPV value",
        "setoption name MultiPV value 3x",
        "setoption name MultiPV value 3 4",
        "setoption name MultiPV value -",
        "setoption name MultiPV value 0x10",
        "setoption name Ponder",
        "setoption name Ponder value yes",
        "setoption name Ponder value 1",
        "setoption name Draw Rules value true false",
        // Out of range, at both ends.
        "setoption name MultiPV value 0",
        "setoption name MultiPV value 501",
        "setoption name MultiPV value 99999999999999999999999",
        "setoption name Move Overhead value -1",
        "setoption name Move Overhead value 5001",
        "setoption name Max Move Time value -1",
        "setoption name Max Move Time value 86400001",
        "setoption name Hash value 0",
        "setoption name Hash value " + hash_past,
        "setoption name Threads value 0",
        "setoption name Threads value " + threads_past,
    };
    for (const std::string &line : lines) {
        std::string out = execute(line);
        EXPECT_EQ(out.rfind("info string ", 0), 0u) << line << ": " << out;
        EXPECT_EQ(split_lines(out).size(), 1u) << line << ": " << out;
        EXPECT_TRUE(same_options(uci_options, OPTIONS_DEFAULT)) << line;
    }
}

TEST_F(UciOptions, HashSaysWhenItGetsLessThanAsked) {
    for (int64_t mib : {int64_t{1}, int64_t{3}, TABLE_HASH_DEFAULT_MB, int64_t{24}}) {
        std::string out = execute("setoption name Hash value " + std::to_string(mib));
        EXPECT_EQ(uci_options.hash_mb, mib);
        // The same request again gives what the option got.
        int64_t used = table_cache_resize(mib);
        std::string expected = used < mib
                                   ? "info string Hash: " + std::to_string(mib) +
                                         " MiB asked for, " + std::to_string(used) + " MiB used\n"
                                   : "";
        EXPECT_EQ(out, expected) << mib;
    }
}

namespace {
// The limits of `line` with `color` to move under `options`.
SearchLimits limits_under(const char *line, int color, const EngineOptions &options,
                          int *run = nullptr) {
    std::string copy = line;
    GoOptions go;
    int r = uci_parse_go(copy.data(), &go);
    if (run) *run = r;
    return uci_apply_go(&go, color, &options);
}
} // namespace

TEST(UciGo, TimeOptionsSetTheDuration) {
    // Budgets from the clock rule, (clock - overhead - 50) / 30 + 3/4 inc:
    // 600 s gives 19998 ms; 10 s less 1 s of overhead 298 ms.
    struct Case {
        const char *line;
        int color;
        int32_t overhead, cap;
        double duration;
        int explicit_limit;
    };
    const Case cases[] = {
        // Max Move Time caps the plain and the clocked go.
        {"go", WHITE, 0, 4000, 4.0, 0},
        {"go", WHITE, 0, 1500, 1.5, 0},
        {"go", WHITE, 0, 0, 0.0, 0}, // no cap and no clock: no time limit
        {"go wtime 600000", WHITE, 0, 4000, 4.0, 0},
        {"go wtime 600000", WHITE, 0, 10000, 10.0, 0},
        {"go wtime 600000", WHITE, 0, 0, 19.998, 1},
        {"go wtime 120000 winc 1000", WHITE, 0, 0, 4.748, 1},
        {"go wtime 10000", WHITE, 0, 0, 0.331, 1},
        // "movetime" is the caller's own and is not capped.
        {"go movetime 8000", WHITE, 0, 4000, 8.0, 1},
        {"go movetime 8000", WHITE, 0, 0, 8.0, 1},
        {"go movetime 8000 wtime 600000", WHITE, 0, 4000, 8.0, 1},
        // A depth alone has no time limit whatever the cap.
        {"go depth 6", WHITE, 0, 0, 0.0, 1},
        {"go depth 6", WHITE, 0, 100, 0.0, 1},
        // Move Overhead comes off the mover's clock, before the reserve.
        {"go wtime 10000", WHITE, 1000, 4000, 0.298, 1},
        {"go wtime 10000 winc 100", WHITE, 1000, 4000, 0.373, 1},
        {"go wtime 10000 btime 5000", BLACK, 1000, 4000, 0.131, 1},
        {"go wtime 1000 btime 10000", BLACK, 5000, 4000, 0.165, 1},
        {"go wtime 500", WHITE, 1000, 4000, 0.001, 1}, // less clock than overhead
        {"go wtime 500 winc 400", WHITE, 1000, 4000, 0.001, 1},
        {"go wtime 600000", WHITE, 5000, 0, 19.831, 1},
        // ... and from nothing else.
        {"go", WHITE, 1000, 4000, 4.0, 0},
        {"go movetime 300", WHITE, 1000, 4000, 0.3, 1},
        {"go infinite wtime 1000", WHITE, 1000, 4000, 0.0, 0},
    };
    for (const Case &c : cases) {
        EngineOptions options = OPTIONS_DEFAULT;
        options.move_overhead_ms = c.overhead;
        options.max_move_time_ms = c.cap;
        SearchLimits limits = limits_under(c.line, c.color, options);
        std::string what = std::string(c.line) + " overhead " + std::to_string(c.overhead) +
                           " cap " + std::to_string(c.cap);
        EXPECT_NEAR(limits.duration, c.duration, 1e-9) << what;
        EXPECT_EQ(limits.explicit_limit, c.explicit_limit) << what;
    }
    // No cap, no clock: only a stop ends a plain go.
    EngineOptions uncapped = OPTIONS_DEFAULT;
    uncapped.max_move_time_ms = 0;
    SearchLimits plain = limits_under("go", WHITE, uncapped);
    EXPECT_EQ(search_is_unlimited(&plain), 1);
}

TEST(UciGo, OptionsReachTheLimits) {
    // With the defaults, none of the options' fields asks for anything.
    SearchLimits plain = limits_under("go", WHITE, OPTIONS_DEFAULT);
    EXPECT_EQ(plain.use_book, 1);
    EXPECT_EQ(plain.threads, 1);
    EXPECT_EQ(plain.multipv, 1);
    EXPECT_EQ(plain.draw_rules, 0);
    EXPECT_EQ(plain.ponder_move, 0);
    EXPECT_EQ(plain.pondering, 0);
    EXPECT_EQ(plain.infinite, 0);

    EngineOptions set = OPTIONS_DEFAULT;
    set.threads = 3;
    set.multipv = 4;
    set.draw_rules = 1;
    set.own_book = 0;
    set.ponder = 1;
    SearchLimits with = limits_under("go", WHITE, set);
    EXPECT_EQ(with.use_book, 0);
    EXPECT_EQ(with.threads, 3);
    EXPECT_EQ(with.multipv, 4);
    EXPECT_EQ(with.draw_rules, 1);
    EXPECT_EQ(with.ponder_move, 1);
    EXPECT_EQ(with.pondering, 0);
    EXPECT_EQ(limits_under("go infinite", WHITE, OPTIONS_DEFAULT).infinite, 1);

    // "go ponder": with the option, a pondering search whose other limits are
    // those of the same line without "ponder", fields after it included.
    struct Case {
        const char *line;
        const char *without;
    };
    const Case cases[] = {
        {"go ponder", "go"},
        {"go ponder wtime 1000 btime 10000 winc 10", "go wtime 1000 btime 10000 winc 10"},
        {"go wtime 1000 ponder btime 10000 winc 10", "go wtime 1000 btime 10000 winc 10"},
        {"go ponder movetime 700", "go movetime 700"},
        {"go ponder depth 5", "go depth 5"},
        {"go ponder infinite", "go infinite"},
    };
    for (int ponder : {0, 1}) {
        EngineOptions options = OPTIONS_DEFAULT;
        options.ponder = ponder;
        for (const Case &c : cases) {
            int run = -1;
            SearchLimits p = limits_under(c.line, WHITE, options, &run);
            SearchLimits q = limits_under(c.without, WHITE, options);
            EXPECT_EQ(run, 0) << c.line;
            EXPECT_EQ(p.pondering, ponder) << c.line;
            EXPECT_EQ(q.pondering, 0) << c.without;
            EXPECT_EQ(p.ponder_move, ponder) << c.line;
            EXPECT_NEAR(p.duration, q.duration, 1e-9) << c.line;
            EXPECT_EQ(p.explicit_limit, q.explicit_limit) << c.line;
            EXPECT_EQ(p.depth_limit, q.depth_limit) << c.line;
            EXPECT_EQ(p.use_book, q.use_book) << c.line;
            EXPECT_EQ(p.infinite, q.infinite) << c.line;
        }
    }
}

TEST(UciGo, WhichSearchesRunPastQuit) {
    struct Case {
        const char *line;
        int finishes;
    };
    const Case cases[] = {
        {"go depth 6", 1},
        {"go nodes 1000", 1},
        {"go movetime 100", 1},
        {"go wtime 1000 btime 1000 depth 3", 1},
        {"go movetime 100 wtime 1000", 1},
        {"  go depth 6  ", 1},
        {"go", 0},
        {"go wtime 1000 btime 1000", 0},
        {"go movetime 0", 0},
        {"go depth 0", 0},
        {"go nodes -5", 0},
        {"go infinite", 0},
        {"go depth 6 infinite", 0},
        {"go infinite movetime 300", 0},
        {"go ponder depth 6", 0},
        {"go depth 6 ponder", 0},
        {"go ponder wtime 1000 btime 1000", 0},
    };
    for (const Case &c : cases) EXPECT_EQ(uci_go_finishes(c.line), c.finishes) << c.line;
}

TEST(UciCommands, GameHistoryFollowsThePlayedMoves) {
    const char *quiet = "4k3/8/8/8/8/8/8/4K2R w K - 37 60";
    struct Case {
        std::string line;
        const char *fen; // null: the start position
        std::vector<std::string> played;
        size_t kept;      // the positions before the last ones kept, counted from the end
        int32_t halfmove; // of the position reached
    };
    const std::vector<Case> cases = {
        {"position startpos", nullptr, {}, 0, 0},
        {"position startpos moves g1f3 g8f6 f3g1 f6g8",
         nullptr,
         {"g1f3", "g8f6", "f3g1", "f6g8"},
         4,
         4},
        // A pawn move starts the history over; so does a capture.
        {"position startpos moves e2e4 g8f6 b1c3", nullptr, {"e2e4", "g8f6", "b1c3"}, 2, 2},
        {"position startpos moves e2e4 d7d5 e4d5 d8d5 b1c3",
         nullptr,
         {"e2e4", "d7d5", "e4d5", "d8d5", "b1c3"},
         1,
         1},
        {"position startpos moves g1f3 e7e5", nullptr, {"g1f3", "e7e5"}, 0, 0},
        // The moves stop at the first that is not legal; so does the history.
        {"position startpos moves g1f3 zz g8f6", nullptr, {"g1f3"}, 1, 1},
        // The FEN's clock, advanced by each move; castling does not reset it.
        {std::string("position fen ") + quiet, quiet, {}, 0, 37},
        {std::string("position fen ") + quiet + " moves e1g1 e8d8", quiet, {"e1g1", "e8d8"}, 2, 39},
        {std::string("position fen ") + quiet + " moves e1g1 e8d8 f1f8 d8c7",
         quiet,
         {"e1g1", "e8d8", "f1f8", "d8c7"},
         4,
         41},
        // A missing or malformed clock reads as 0.
        {"position fen 4k3/8/8/8/8/8/8/4K2R w K -", "4k3/8/8/8/8/8/8/4K2R w K -", {}, 0, 0},
        {"position fen 4k3/8/8/8/8/8/8/4K2R w K - x 1 moves e1f1",
         "4k3/8/8/8/8/8/8/4K2R w K - x 1",
         {"e1f1"},
         1,
         1},
        {"position fen 4k3/8/8/8/8/8/8/4K2R w K - 12x 1", "4k3/8/8/8/8/8/8/4K2R w K -", {}, 0, 0},
        {"position fen 4k3/8/8/8/8/8/8/4K2R w K - -5 1", "4k3/8/8/8/8/8/8/4K2R w K -", {}, 0, 0},
        {"position fen 4k3/8/8/8/8/8/8/4K2R w K - 99 moves h1h2",
         "4k3/8/8/8/8/8/8/4K2R w K -",
         {"h1h2"},
         1,
         100},
        {"position fen 4k3/8/8/8/8/8/8/4K2R w K - 99999999999999999999 1",
         "4k3/8/8/8/8/8/8/4K2R w K -",
         {},
         0,
         100000},
    };
    for (const Case &c : cases) {
        // Something to forget first.
        execute("position startpos moves g1f3 g8f6 f3g1 f6g8 g1f3");
        execute(c.line);
        std::vector<uint64_t> positions;
        Board b = c.fen ? board_from(c.fen) : start_position();
        board_drop_impossible_rights(&b);
        for (const std::string &text : c.played) {
            positions.push_back(b.hash);
            Move m;
            ASSERT_TRUE(move_parse_legal(&b, text.c_str(), &m)) << c.line;
            make_move(&b, &m);
        }
        EXPECT_TRUE(board_equal(&board, &b)) << c.line;
        std::vector<uint64_t> expected(positions.end() - static_cast<long>(c.kept),
                                       positions.end());
        EXPECT_EQ(uci_history.keys, expected) << c.line;
        EXPECT_EQ(uci_history.halfmove, c.halfmove) << c.line;
    }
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

TEST(UciEndToEnd, HashOfAnySizeStillSearches) {
    // The largest Hash may be more than the machine gives: then one line
    // says what it got, and the search runs all the same.
    const std::string max = std::to_string(TABLE_HASH_MAX_MB);
    for (const std::string &mib : {std::string("1"), std::string("16"), max}) {
        SCOPED_TRACE(mib);
        std::vector<std::string> lines =
            run_lines("setoption name Hash value " + mib + "\nposition fen " + MIDGAME_FEN +
                      "\ngo depth 4\nsetoption name Clear Hash\ngo depth 4\nquit\n");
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
