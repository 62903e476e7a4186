// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "board.h"
#include "engine_process.h"
#include "gen.h"
#include "move.h"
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
} // namespace

TEST(UciCommands, Replies) {
    const std::string uci_reply = "id name Tarvolin\nid author Brenvik\nuciok\n";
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
        {"setoption name Hash value 32", ""},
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
    EXPECT_EQ(out, "id name Tarvolin\nid author Brenvik\nuciok\nreadyok\n");
    EXPECT_EQ(status, 0);
}

TEST(UciEndToEnd, UnknownAndNearMissCommandsAreSilent) {
    int status = -1;
    std::string out = engine_run(TARVOLIN_ENGINE,
                                 "ucinewgame\nUCI\nxyzzy\n\n   \nsetoption name Hash value 1\n"
                                 "position startpos moves\n uci \nisready\r\n",
                                 &status);
    EXPECT_EQ(out, "id name Tarvolin\nid author Brenvik\nuciok\nreadyok\n");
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
    std::string trap = "x" + std::string(1100, ' ') + "isready";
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
