// SPDX-License-Identifier: GPL-3.0-or-later
// Mode Modern through the engine's pipes, as a GUI drives it: the fields of
// its info lines, mate scores, the bestmove and its line, "go mate",
// "searchmoves", positions without a legal move or with one, the table kept
// from one search to the next, pondering and infinite searches, and
// UCI_AnalyseMode in both modes.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "board.h"
#include "engine_process.h"
#include "move.h"
#include "move_text.h"
#include "test_support.h"

namespace {

constexpr const char *MODERN =
    "setoption name Mode value Modern\nsetoption name OwnBook value false\n";

// The words of `line` after `key` ("" when it has none).
std::string field(const std::string &line, const std::string &key) {
    std::istringstream words(line);
    for (std::string w; words >> w;) {
        if (w != key) continue;
        std::string value;
        words >> value;
        if (key == "score") {
            std::string n;
            words >> n;
            value += " " + n;
        }
        return value;
    }
    return "";
}

// The first move of the pv of `line`.
std::string first_pv_move(const std::string &line) {
    const size_t at = line.find(" pv ");
    if (at == std::string::npos) return "";
    std::istringstream rest(line.substr(at + 4));
    std::string move;
    rest >> move;
    return move;
}

std::vector<std::string> run_lines(const std::string &input) {
    int status = -1;
    std::string out = engine_run(TARVOLIN_ENGINE, input, &status);
    EXPECT_EQ(status, 0);
    return split_lines(out);
}

// A line without its time and nps, which change from run to run.
std::string without_clock(const std::string &line) {
    std::istringstream words(line);
    std::string out;
    for (std::string w; words >> w;) {
        if (w == "time" || w == "nps") {
            words >> w;
            continue;
        }
        out += w + " ";
    }
    return out;
}

} // namespace

// Every info line of a depth carries what GUIs show: depth, seldepth, score,
// nodes, nps, hashfull, time and a pv; the bestmove is the last line's first
// move, with the line's second move as its ponder move; the same commands
// give the same lines.
TEST(ModernReport, InfoLinesBestmoveAndTheSameOutputEachRun) {
    const std::string input = std::string(MODERN) +
                              "setoption name Ponder value true\n"
                              "position startpos moves e2e4 e7e5 g1f3\ngo depth 12\nisready\n";
    const std::vector<std::string> lines = run_lines(input);
    std::string last;
    int depths = 0;
    for (const std::string &line : lines) {
        if (line.rfind("info depth", 0) != 0) continue;
        depths++;
        for (const char *key : {"seldepth", "score", "nodes", "nps", "hashfull", "time", "pv"})
            EXPECT_NE(field(line, key), "") << key << " missing: " << line;
        last = line;
    }
    EXPECT_EQ(depths, 12);
    std::string bestmove;
    for (const std::string &line : lines)
        if (line.rfind("bestmove ", 0) == 0) bestmove = line;
    ASSERT_EQ(bestmove.rfind("bestmove ", 0), 0u) << bestmove;
    EXPECT_EQ(field(bestmove, "bestmove"), first_pv_move(last)) << last;
    std::istringstream pv(last.substr(last.find(" pv ") + 4));
    std::string first, second;
    pv >> first >> second;
    EXPECT_EQ(field(bestmove, "ponder"), second) << last;

    const std::vector<std::string> again = run_lines(input);
    ASSERT_EQ(again.size(), lines.size());
    for (size_t i = 0; i < lines.size(); i++)
        EXPECT_EQ(without_clock(again[i]), without_clock(lines[i]));
}

// Mates are scores in moves, negative for the side being mated; a line ends
// where the game does.
TEST(ModernReport, MateScoresInMoves) {
    struct Case {
        const char *fen;
        const char *score;
    } cases[] = {
        {"6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1", "mate 1"},
        {"6k1/5ppp/8/8/8/8/5PPP/3R2K1 b - - 0 1", "cp"},  // no mate for black
        {"7k/5Q2/6K1/8/8/8/8/8 w - - 0 1", "mate 1"},     // Qg7 or Qf8
        {"k7/2K5/8/8/8/8/8/1R6 w - - 0 1", "mate 1"},     // Ra1
        {"k7/2K5/8/8/8/8/8/1R6 b - - 0 1", "mate -1"},    // Ka7, then Ra1
        {"r5k1/5ppp/8/8/8/8/5PPP/1R4K1 w - - 0 1", "cp"}, // the rook is covered
        {"6k1/6pp/8/8/8/8/1r6/1R4K1 w - - 0 1", "cp"},    // Rxb2 wins a rook
    };
    for (const Case &c : cases) {
        const std::vector<std::string> lines =
            run_lines(std::string(MODERN) + "position fen " + c.fen + "\ngo depth 8\nisready\n");
        std::string last;
        for (const std::string &line : lines)
            if (line.rfind("info depth", 0) == 0) last = line;
        const std::string score = field(last, "score");
        EXPECT_EQ(score.rfind(c.score, 0), 0u) << c.fen << ": " << last;
        if (std::strcmp(c.score, "mate 1") == 0) {
            // A mate's line ends with the mating move.
            EXPECT_EQ(last.substr(last.find(" pv ") + 4).find(' '), std::string::npos) << last;
        }
    }
}

// What a GUI asks beyond a plain search: a mate in N, a set of moves, and
// the positions with no legal move or with one.
TEST(ModernGo, MateSearchmovesAndPositionsWithoutChoice) {
    struct Case {
        const char *name;
        std::string position;
        std::string go;
        std::vector<std::string> want_lines; // lines that must come, in order, as prefixes
        std::vector<std::string> bestmoves;  // one of these ("" : any)
        int within_ms;
    } cases[] = {
        {"go mate 2 ends once the mate is found",
         "position fen 6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1",
         "go mate 2",
         {},
         {"d1d8"},
         500},
        {"searchmoves restricts the root",
         "position startpos",
         "go searchmoves a2a3 h2h3 depth 6",
         {},
         {"a2a3", "h2h3"},
         5000},
        {"searchmoves with a promotion",
         "position fen 8/4P1k1/8/8/8/8/8/K7 w - - 0 1",
         "go searchmoves e7e8n depth 4",
         {},
         {"e7e8n"},
         5000},
        {"checkmated: mate 0 and no move",
         "position fen k7/1Q6/1K6/8/8/8/8/8 b - - 0 1",
         "go wtime 1000 btime 1000",
         {"info depth 0 score mate 0"},
         {"(none)"},
         500},
        {"a level, mated: Mode Modern's answer too",
         "setoption name UCI_LimitStrength value true\nposition fen k7/1Q6/1K6/8/8/8/8/8 b - - 0 1",
         "go infinite",
         {"info depth 0 score mate 0"},
         {"(none)"},
         -1},
        {"stalemated: a draw and no move",
         "position fen k7/2Q5/1K6/8/8/8/8/8 b - - 0 1",
         "go movetime 3000",
         {"info depth 0 score cp 0"},
         {"(none)"},
         500},
        {"one legal move under a clock comes at once",
         "position fen 4k3/8/8/8/8/8/2q5/4K3 w - - 0 1",
         "go wtime 60000 btime 60000",
         {"info depth"},
         {"e1f1"},
         300},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EngineProcess engine;
        ASSERT_TRUE(engine_start(&engine, TARVOLIN_ENGINE));
        engine_send(&engine, std::string(MODERN) + c.position);
        engine_send(&engine, "isready");
        ASSERT_TRUE(engine_wait_for(&engine, "readyok", 10000));
        const auto start = std::chrono::steady_clock::now();
        engine_send(&engine, c.go);
        std::vector<std::string> lines;
        if (c.within_ms < 0) {
            // An infinite search: its answer waits for the stop.
            EXPECT_FALSE(engine_wait_for(&engine, "bestmove", 300, &lines));
            engine_send(&engine, "stop");
        }
        ASSERT_TRUE(engine_wait_for(&engine, "bestmove", 20000, &lines));
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                            std::chrono::steady_clock::now() - start)
                            .count();
        if (c.within_ms > 0) { EXPECT_LT(ms, c.within_ms); }
        size_t at = 0;
        for (const std::string &want : c.want_lines) {
            while (at < lines.size() && lines[at].rfind(want, 0) != 0) at++;
            EXPECT_LT(at, lines.size()) << "no line " << want;
        }
        const std::string move = field(lines.back(), "bestmove");
        bool allowed = false;
        for (const std::string &b : c.bestmoves) allowed = allowed || b == move;
        EXPECT_TRUE(allowed) << lines.back();
        engine_send(&engine, "quit");
        int status = -1;
        EXPECT_TRUE(engine_wait_exit(&engine, 5000, &status));
    }
}

// The table outlives a search: the same search again costs fewer nodes, and
// after ucinewgame exactly as many as the first.
TEST(ModernTable, KeptAcrossSearchesUntilANewGame) {
    const std::string go = "position startpos moves d2d4 d7d5 c2c4\ngo depth 11\n";
    const std::vector<std::string> lines =
        run_lines(std::string(MODERN) + go + go + "ucinewgame\n" + go + "isready\n");
    std::vector<unsigned long long> nodes;
    std::string last;
    for (const std::string &line : lines) {
        if (line.rfind("info depth", 0) == 0) last = line;
        if (line.rfind("bestmove", 0) == 0) nodes.push_back(std::stoull(field(last, "nodes")));
    }
    ASSERT_EQ(nodes.size(), 3u);
    EXPECT_LT(nodes[1], nodes[0] * 4 / 5);
    EXPECT_EQ(nodes[2], nodes[0]);
}

// Pondering and infinite searches hold the bestmove for their flag, the
// deepening going on meanwhile; a ponderhit turns pondering into the timed
// search.
TEST(ModernGo, PonderAndInfiniteWaitForTheirFlag) {
    struct Case {
        const char *name;
        const char *go;
        const char *flag;
    } cases[] = {
        {"infinite until stop", "go infinite", "stop"},
        {"ponder until ponderhit", "go ponder wtime 2000 btime 2000", "ponderhit"},
        {"ponder until stop", "go ponder wtime 2000 btime 2000", "stop"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EngineProcess engine;
        ASSERT_TRUE(engine_start(&engine, TARVOLIN_ENGINE));
        engine_send(&engine, std::string(MODERN) + "setoption name Ponder value true\n" +
                                 "position fen k7/2K5/8/8/8/8/8/1R6 w - - 0 1");
        engine_send(&engine, c.go);
        std::vector<std::string> lines;
        // A mate in one is found at depth 1, and still no bestmove comes.
        EXPECT_FALSE(engine_wait_for(&engine, "bestmove", 700, &lines));
        engine_send(&engine, c.flag);
        EXPECT_TRUE(engine_wait_for(&engine, "bestmove", 5000, &lines));
        engine_send(&engine, "quit");
        int status = -1;
        EXPECT_TRUE(engine_wait_exit(&engine, 5000, &status));
    }
}

// UCI_AnalyseMode: no book move and no pause, in either mode.
TEST(AnalyseMode, NoBookAndNoPauseInEitherMode) {
    for (const char *mode : {"Classic", "Modern"}) {
        SCOPED_TRACE(mode);
        EngineProcess engine;
        ASSERT_TRUE(engine_start(&engine, TARVOLIN_ENGINE));
        engine_send(&engine, std::string("setoption name Mode value ") + mode);
        engine_send(&engine, "setoption name UCI_AnalyseMode value true\nposition startpos");
        engine_send(&engine, "go depth 2");
        std::vector<std::string> lines;
        ASSERT_TRUE(engine_wait_for(&engine, "bestmove", 10000, &lines));
        for (const std::string &line : lines)
            EXPECT_EQ(line.find("book move"), std::string::npos) << line;
        // A mate in one ends the deepening at once; a Classic answer would
        // then wait out the second's pause.
        engine_send(&engine, "position fen 6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1\nisready");
        ASSERT_TRUE(engine_wait_for(&engine, "readyok", 10000));
        const auto start = std::chrono::steady_clock::now();
        engine_send(&engine, "go movetime 3000");
        ASSERT_TRUE(engine_wait_for(&engine, "bestmove", 10000, &lines));
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                            std::chrono::steady_clock::now() - start)
                            .count();
        EXPECT_LT(ms, 600);
        engine_send(&engine, "quit");
        int status = -1;
        EXPECT_TRUE(engine_wait_exit(&engine, 5000, &status));
    }
}

// A line ends where the game does: no line goes on past a position that
// repeats one of the game's or of the line itself (since the last capture
// or pawn move), which the draw rules score 0. Here White, a queen down,
// repeats the position after its first move and holds the draw.
TEST(ModernReport, ALineEndsAtARepetition) {
    const std::string fen = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNB1KBNR w KQkq - 0 1";
    const char *game = "g1f3 g8f6 f3g1 f6g8";
    const std::vector<std::string> lines = run_lines(std::string(MODERN) + "position fen " + fen +
                                                     " moves " + game + "\ngo depth 12\nisready\n");
    int checked = 0, repeated = 0;
    std::string last;
    for (const std::string &line : lines) {
        if (line.rfind("info depth", 0) != 0) continue;
        last = line;
        Board board;
        ASSERT_TRUE(board_load_fen_checked(&board, fen.c_str()));
        std::vector<uint64_t> seen{board.hash};
        std::istringstream moves(game);
        for (std::string m; moves >> m;) {
            Move move;
            ASSERT_TRUE(move_parse_legal(&board, m.c_str(), &move)) << m;
            make_move(&board, &move);
            seen.push_back(board.hash);
        }
        std::istringstream pv(line.substr(line.find(" pv ") + 4));
        bool ended = false;
        for (std::string m; pv >> m;) {
            EXPECT_FALSE(ended) << "the line goes on after a repetition: " << line;
            Move move;
            ASSERT_TRUE(move_parse_legal(&board, m.c_str(), &move)) << line;
            const bool irreversible =
                board.squares[move.dst] != EMPTY || (board.squares[move.src] & 0x0F) == PAWN;
            make_move(&board, &move);
            if (irreversible) seen.clear();
            for (uint64_t key : seen) ended = ended || key == board.hash;
            seen.push_back(board.hash);
        }
        repeated += ended;
        checked++;
    }
    EXPECT_EQ(checked, 12);
    EXPECT_GT(repeated, 0);
    EXPECT_EQ(field(last, "score"), "cp 0") << last;
}
