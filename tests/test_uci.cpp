// SPDX-License-Identifier: GPL-3.0-or-later
// The UCI loop in this process: the replies to each command, "position" and
// the game history it keeps, and the limits that "go" lines ask of the search.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "board.h"
#include "gen.h"
#include "level.h"
#include "move.h"
#include "move_text.h"
#include "options.h"
#include "search.h"
#include "table_cache.h"
#include "test_support.h"
#include "uci.h"
#include "uci_lines.h"

namespace {
const char *const START = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -";
const char *const MATED = "R5k1/5ppp/8/8/8/8/8/6K1 b - -";
const char *const MATE_IN_ONE = "6k1/5ppp/8/8/8/8/8/R5K1 w - -";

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
        {"position", "info string malformed position line ignored, the position is unchanged: "
                     "position\n"},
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
        // A missing clock reads as 0.
        {"position fen 4k3/8/8/8/8/8/8/4K2R w K -", "4k3/8/8/8/8/8/8/4K2R w K -", {}, 0, 0},
        {"position fen 4k3/8/8/8/8/8/8/4K2R w K - 99 1 moves h1h2",
         "4k3/8/8/8/8/8/8/4K2R w K -",
         {"h1h2"},
         1,
         100},
        {"position fen 4k3/8/8/8/8/8/8/4K2R w K - 9999999999 1",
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

// Mode Modern: Max Move Time caps only a plain go (a go mate is one); a
// clock gives the soft and hard limits; a depth or node count alone has no
// time limit; never a pause; "mate" and "searchmoves" leave the book out.
TEST(UciGo, ModernLimits) {
    struct Case {
        const char *line;
        double duration, soft;
        int explicit_limit, depth, book, mate;
    } cases[] = {
        {"go", 4.0, 0, 0, 0, 1, 0},
        {"go mate 3", 4.0, 0, 0, 0, 0, 3},
        {"go wtime 10000 winc 100 btime 1 binc 0", 2.1285, 0.473, 1, 0, 1, 0},
        {"go wtime 600000", 107.991, 23.998, 1, 0, 1, 0},
        {"go movetime 8000", 8.0, 0, 1, 0, 1, 0},
        {"go movetime 8000 wtime 10000", 1.791, 0.398, 1, 0, 1, 0},
        {"go depth 6", 0.0, 0, 1, 6, 1, 0},
        {"go infinite", 0.0, 0, 0, 0, 0, 0},
        {"go searchmoves e2e4 d2d4 depth 3", 0.0, 0, 1, 3, 0, 0},
    };
    EngineOptions options = OPTIONS_DEFAULT;
    options.mode = OPTION_MODE_MODERN;
    for (const Case &c : cases) {
        SearchLimits limits = limits_under(c.line, WHITE, options);
        EXPECT_EQ(limits.modern, 1) << c.line;
        EXPECT_EQ(limits.no_pause, 1) << c.line;
        EXPECT_NEAR(limits.duration, c.duration, 1e-9) << c.line;
        EXPECT_NEAR(limits.soft_duration, c.soft, 1e-9) << c.line;
        EXPECT_EQ(limits.explicit_limit, c.explicit_limit) << c.line;
        EXPECT_EQ(limits.depth_limit, c.depth) << c.line;
        EXPECT_EQ(limits.use_book, c.book) << c.line;
        EXPECT_EQ(limits.mate_moves, c.mate) << c.line;
    }
    // A level keeps its own search, without the pause.
    options.limit_strength = 1;
    SearchLimits level = limits_under("go wtime 10000", WHITE, options);
    EXPECT_EQ(level.modern, 0);
    EXPECT_EQ(level.no_pause, 1);
    // UCI_AnalyseMode in Classic: no book and no pause, the rest as it was.
    EngineOptions analysing = OPTIONS_DEFAULT;
    analysing.analyse_mode = 1;
    SearchLimits a = limits_under("go movetime 500", WHITE, analysing);
    SearchLimits b = limits_under("go movetime 500", WHITE, OPTIONS_DEFAULT);
    EXPECT_EQ(a.use_book, 0);
    EXPECT_EQ(a.no_pause, 1);
    EXPECT_EQ(a.modern, 0);
    EXPECT_EQ(a.duration, b.duration);
    // "searchmoves": the coordinate moves after it, up to the next word.
    std::string line = "go searchmoves e2e4 e7e8q a1a1 x9 depth 3 h2h3";
    GoOptions go;
    uci_parse_go(line.data(), &go);
    ASSERT_EQ(go.searchmoves_count, 3);
    EXPECT_STREQ(go.searchmoves[1], "e7e8q");
    EXPECT_STREQ(go.searchmoves[2], "a1a1");
    EXPECT_EQ(go.depth, 3);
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

TEST(UciGo, ALevelOnlyTakesAway) {
    // UCI_LimitStrength off, or on at the top: the limits of the go line alone.
    const LevelSettings low = level_settings(1000);
    ASSERT_GT(low.nodes, 1000u);
    struct Case {
        const char *line;
        int limit_strength, elo;
        uint64_t nodes; // the node limit the search gets
        int32_t lines, spread;
    };
    const Case cases[] = {
        {"go wtime 10000 btime 10000", 0, 1000, 0, 0, 0},
        {"go nodes 5000", 0, 1000, 5000, 0, 0},
        {"go wtime 10000 btime 10000", 1, LEVEL_ELO_MAX, 0, 1, 0},
        // Below the top, the level's node limit, or the go line's where
        // that is smaller; its lines and spread either way.
        {"go wtime 10000 btime 10000", 1, 1000, low.nodes, low.lines, low.spread},
        {"go", 1, 1000, low.nodes, low.lines, low.spread},
        {"go infinite", 1, 1000, low.nodes, low.lines, low.spread},
        {"go nodes 1000", 1, 1000, 1000, low.lines, low.spread},
        {"go nodes 1000000000", 1, 1000, low.nodes, low.lines, low.spread},
    };
    for (const Case &c : cases) {
        EngineOptions options = OPTIONS_DEFAULT;
        options.limit_strength = c.limit_strength;
        options.elo = c.elo;
        SearchLimits with = limits_under(c.line, WHITE, options);
        SearchLimits without = limits_under(c.line, WHITE, OPTIONS_DEFAULT);
        std::string what = std::string(c.line) + " at " + std::to_string(c.elo);
        EXPECT_EQ(with.node_limit, c.nodes) << what;
        EXPECT_EQ(with.level_lines, c.lines) << what;
        EXPECT_EQ(with.level_spread, c.spread) << what;
        // The clock's budget and everything else stay: no level loses on time.
        EXPECT_NEAR(with.duration, without.duration, 1e-9) << what;
        EXPECT_EQ(with.explicit_limit, without.explicit_limit) << what;
        EXPECT_EQ(with.depth_limit, without.depth_limit) << what;
        EXPECT_EQ(with.multipv, without.multipv) << what;
        EXPECT_EQ(with.infinite, without.infinite) << what;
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

namespace {
// Runs `go` on the game position and returns what it printed.
std::string run_go(const char *fen, const char *go) {
    board_load_fen(&board, fen);
    std::vector<char> line(go, go + std::strlen(go) + 1);
    const std::atomic<int> never{0};
    testing::internal::CaptureStdout();
    handle_go(line.data(), &never);
    return testing::internal::GetCapturedStdout();
}

// The limits that the "go" line `text` asks for with `color` to move;
// `run` gets what uci_parse_go returned.
SearchLimits limits_of(const char *text, int color, int *run) {
    std::vector<char> line(text, text + std::strlen(text) + 1);
    GoOptions go;
    *run = uci_parse_go(line.data(), &go);
    return uci_apply_go(&go, color);
}
} // namespace

TEST(Go, OptionsBeforePonderAreKept) {
    struct Case {
        const char *line;
        double duration;
        int use_book;
    };
    const Case cases[] = {
        {"go ponder", 4.0, 1},
        {"go wtime 1000 btime 900 winc 10 binc 10 movestogo 5 ponder", 0.197, 1},
        {"go movetime 2000 ponder", 2.0, 1},
        {"go movetime 0 ponder", 0.0, 1},
        {"go movetime -250 ponder", -0.25, 1},
        {"go infinite ponder", 0.0, 0},
        {"go infinite movetime 300 ponder", 0.3, 0},
        {"go movetime 300 infinite ponder", 0.0, 0},
        // A depth or node count without a clock or movetime: no time limit.
        {"go depth 5 nodes 100 ponder", 0.0, 1},
        // The fields after "ponder" count too: GUIs send the clocks there.
        {"go depth 5 nodes 100 ponder movetime 700", 0.7, 1},
        {"go ponder wtime 1000 btime 900 winc 10 binc 10 movestogo 5", 0.197, 1},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(run_go(START, c.line), "") << c.line;
        int run = -1;
        SearchLimits limits = limits_of(c.line, WHITE, &run);
        EXPECT_EQ(run, 0) << c.line;
        EXPECT_DOUBLE_EQ(limits.duration, c.duration) << c.line;
        EXPECT_EQ(limits.use_book, c.use_book) << c.line;
        EXPECT_EQ(limits.uci, 1) << c.line;
    }
}

TEST(Go, OptionsSetTheLimits) {
    // Budgets from the clock rule: 10 s gives (10000 - 50) / 30 = 331 ms;
    // 2 s with movestogo 4 gives 1950 / 4 = 487 ms; 60 s gives 1998 ms.
    struct Case {
        const char *line;
        int color;
        double duration;
        int use_book, depth, explicit_limit;
        uint64_t nodes;
    };
    const Case cases[] = {
        {"go", WHITE, 4.0, 1, 0, 0, 0},
        {"go movetime 2000", WHITE, 2.0, 1, 0, 1, 0},
        {"go movetime 0", WHITE, 0.0, 1, 0, 0, 0},
        {"go infinite", WHITE, 0.0, 0, 0, 0, 0},
        // The mover's clock decides; the other side's is ignored.
        {"go wtime 10000 btime 2000", WHITE, 0.331, 1, 0, 1, 0},
        {"go wtime 2000 btime 10000", BLACK, 0.331, 1, 0, 1, 0},
        {"go btime 10000", WHITE, 4.0, 1, 0, 0, 0},
        {"go wtime 10000 winc 100", WHITE, 0.406, 1, 0, 1, 0},
        {"go wtime 2000 movestogo 4", WHITE, 0.487, 1, 0, 1, 0},
        // A clock that leaves more than the usual limit changes nothing.
        {"go wtime 600000 btime 600000", WHITE, 4.0, 1, 0, 0, 0},
        {"go wtime 60000", WHITE, 1.998, 1, 0, 1, 0},
        {"go wtime 600000 movetime 300", WHITE, 0.3, 1, 0, 1, 0},
        {"go wtime 10000 movetime 5000", WHITE, 0.331, 1, 0, 1, 0},
        {"go wtime 10000 movetime 0", WHITE, 0.331, 1, 0, 1, 0},
        // "infinite" ignores the clock.
        {"go infinite wtime 1000", WHITE, 0.0, 0, 0, 0, 0},
        {"go depth 8", WHITE, 0.0, 1, 8, 1, 0},
        {"go depth 200", WHITE, 0.0, 1, 99, 1, 0},
        {"go depth 0", WHITE, 4.0, 1, 0, 0, 0},
        {"go nodes 50000", WHITE, 0.0, 1, 0, 1, 50000},
        {"go nodes -3", WHITE, 4.0, 1, 0, 0, 0},
        {"go depth 6 movetime 1500", WHITE, 1.5, 1, 6, 1, 0},
        {"go nodes 1000 wtime 10000", WHITE, 0.331, 1, 0, 1, 1000},
        {"go depth 6 wtime 600000", WHITE, 4.0, 1, 6, 1, 0},
        {"go infinite depth 5", WHITE, 0.0, 0, 5, 1, 0},
        // Ignored words and their values; a word at the end without a value.
        {"go mate 3 searchmoves e2e4 d2d4", WHITE, 4.0, 1, 0, 0, 0},
        {"go wtime", WHITE, 4.0, 1, 0, 0, 0},
        {"go depth", WHITE, 4.0, 1, 0, 0, 0},
        // Numbers beyond 64 bits saturate; a negative clock counts as 0,
        // which leaves the least budget, 1 ms.
        {"go wtime -99999999999999999999", WHITE, 0.001, 1, 0, 1, 0},
        {"go wtime -9223372036854775808", WHITE, 0.001, 1, 0, 1, 0},
        {"go wtime 1 winc 99999999999999999999", WHITE, 0.001, 1, 0, 1, 0},
        {"go wtime 99999999999999999999 winc 99999999999999999999", WHITE, 4.0, 1, 0, 0, 0},
        {"go wtime 1000 movestogo -99999999999999999999", WHITE, 0.031, 1, 0, 1, 0},
        {"go nodes 99999999999999999999", WHITE, 0.0, 1, 0, 1, 9223372036854775807ull},
        {"go depth 99999999999999999999", WHITE, 0.0, 1, 99, 1, 0},
        {"go depth -99999999999999999999", WHITE, 4.0, 1, 0, 0, 0},
    };
    for (const Case &c : cases) {
        int run = -1;
        SearchLimits r = limits_of(c.line, c.color, &run);
        ASSERT_EQ(run, 1) << c.line;
        EXPECT_NEAR(r.duration, c.duration, 1e-9) << c.line;
        EXPECT_EQ(r.use_book, c.use_book) << c.line;
        EXPECT_EQ(r.depth_limit, c.depth) << c.line;
        EXPECT_EQ(r.node_limit, c.nodes) << c.line;
        EXPECT_EQ(r.explicit_limit, c.explicit_limit) << c.line;
        EXPECT_EQ(r.uci, 1) << c.line;
    }
}

TEST(Go, DepthAndNodeLimitsEndTheSearch) {
    const char *const fen = "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq -";
    // "go depth 4": the info lines end with depth 4, then the answer.
    std::string out = run_go(fen, "go depth 4");
    EXPECT_NE(out.find("info depth 4 "), std::string::npos) << out;
    EXPECT_EQ(out.find("info depth 5 "), std::string::npos) << out;
    size_t last = out.rfind('\n', out.size() - 2);
    ASSERT_NE(last, std::string::npos) << out;
    EXPECT_EQ(out.compare(last + 1, 9, "bestmove "), 0) << out;

    // "go nodes N": the search stops once N nodes are counted, with a small
    // overrun at most (the quiescence search does not look at the limit).
    for (uint64_t limit : {1000ull, 20000ull, 300000ull}) {
        Board b;
        board_load_fen(&b, fen);
        SearchLimits limits{};
        limits.node_limit = limit;
        limits.explicit_limit = 1;
        const std::atomic<int> never{0};
        SearchResult r;
        search_run(&limits, &b, &never, &r);
        EXPECT_GE(r.nodes, limit);
        EXPECT_LT(r.nodes, limit + 5000) << limit;
        EXPECT_EQ(move_is_legal(&b, &r.move), 1);
    }
}

TEST(Go, MovetimeWithoutANumberIsIgnored) {
    // The mated root ends at once; the search still pauses its second.
    std::string out = run_go(MATED, "go movetime");
    EXPECT_EQ(out, "bestmove 0000\n");
    int run = -1;
    SearchLimits limits = limits_of("go movetime", BLACK, &run);
    EXPECT_DOUBLE_EQ(limits.duration, 4.0);
    EXPECT_EQ(limits.use_book, 1);
}

TEST(Go, MateInOneEndsAfterDepthTwo) {
    // A depth of 99 is no limit here, and unlike "go infinite" it answers
    // without waiting for a stop.
    std::string out = run_go(MATE_IN_ONE, "go depth 99");
    const std::string expected_tail = "bestmove a1a8\n";
    ASSERT_GE(out.size(), expected_tail.size());
    EXPECT_EQ(out.substr(out.size() - expected_tail.size()), expected_tail);
    EXPECT_EQ(out.find("info depth 1 score cp "), 0u) << out;
    size_t second = out.find("\ninfo depth 2 score cp 99999 nodes ");
    ASSERT_NE(second, std::string::npos) << out;
    EXPECT_NE(out.find(" pv a1a8", second), std::string::npos) << out;
    EXPECT_EQ(out.find("info depth 3"), std::string::npos) << out;
}

TEST(FuzzRegressions, PositionFenDropsImpossibleRights) {
    // No rook on h1: White's king-side right cannot be.
    char line[] = "position fen rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBN1 w KQkq - 0 1";
    const std::atomic<int> never{0};
    uci_execute(line, &never);
    EXPECT_EQ(board.castle, CASTLE_WHITE_QUEEN | CASTLE_BLACK_KING | CASTLE_BLACK_QUEEN);
    EXPECT_TRUE(board_is_consistent(&board));
    EXPECT_EQ(first_broken_round_trip(&board), "");
    board_reset(&board);
}

// Found by the self-play soak: table_set writes a new key over a slot but
// keeps the move there, so a slot can hold a score of one position with no
// move ("a1a1") or with the move of the position it held before; the
// principal variation printed (and played) such moves.

TEST(UciCommands, Chess960CastlingTextAndRights) {
    // The position reached, as FEN, for each option value and move text:
    // castles are the king taking its rook with UCI_Chess960, its landing
    // square without; KQkq beside a king on the e-file names the corner
    // rooks only without the option.
    struct Case {
        const char *chess960;
        std::string line;
        const char *fen;
    };
    const std::string odd =
        "position fen 1r4kr/pppq1ppp/2n1bn2/4p3/4P3/2N1BN2/PPPQ1PPP/1R4KR w KQkq - 0 1 moves ";
    const char *castled = "2kr3r/pppq1ppp/2n1bn2/4p3/4P3/2N1BN2/PPPQ1PPP/1R3RK1 w - - 0 1";
    const std::string italian = "position startpos moves e2e4 e7e5 g1f3 b8c6 f1c4 g8f6 ";
    const char *italian_castled =
        "r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQ1RK1 b kq - 0 1";
    const char *italian_not = "r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 0 1";
    const std::string start_e =
        "position fen nrbqkrbn/pppppppp/8/8/8/8/PPPPPPPP/NRBQKRBN w KQkq - 0 1";
    const Case cases[] = {
        {"true", odd + "g1h1 g8b8", castled},
        {"false", odd + "g1g1 g8c8", castled},
        // Without the option a castle the standard squares cannot give
        // also reads as the king taking its rook.
        {"false", odd + "g1h1 g8b8", castled},
        {"true", odd + "g1g1 g8c8", castled},
        {"true", italian + "e1h1", italian_castled},
        {"true", italian + "e1g1", italian_castled},
        {"false", italian + "e1g1", italian_castled},
        {"false", italian + "e1h1", italian_not},
        {"true", start_e, "nrbqkrbn/pppppppp/8/8/8/8/PPPPPPPP/NRBQKRBN w KQkq - 0 1"},
        {"false", start_e, "nrbqkrbn/pppppppp/8/8/8/8/PPPPPPPP/NRBQKRBN w - - 0 1"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.chess960) + ": " + c.line);
        execute(std::string("setoption name UCI_Chess960 value ") + c.chess960);
        EXPECT_EQ(uci_options.chess960, std::strcmp(c.chess960, "true") == 0);
        execute(c.line);
        char fen[100];
        board_to_fen(&board, fen);
        EXPECT_STREQ(fen, c.fen);
    }
    execute("setoption name UCI_Chess960 value false");
    execute("position startpos");
}

TEST(UciCommands, Chess960CastleInTheAnswer) {
    // The only mate is the castle that brings the rook to f1.
    const char *position = "position fen 4rkr1/4p1p1/8/8/8/8/8/6KR w H - 0 1";
    for (const char *chess960 : {"true", "false"}) {
        execute(std::string("setoption name UCI_Chess960 value ") + chess960);
        execute(position);
        const std::string out = execute("go depth 2");
        const bool on = std::strcmp(chess960, "true") == 0;
        EXPECT_NE(out.find(on ? "pv g1h1\n" : "pv g1g1\n"), std::string::npos) << out;
        EXPECT_NE(out.find(on ? "bestmove g1h1\n" : "bestmove g1g1\n"), std::string::npos) << out;
    }
    execute("setoption name UCI_Chess960 value false");
    execute("position startpos");
}
