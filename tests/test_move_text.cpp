// SPDX-License-Identifier: GPL-3.0-or-later
// The text of moves: coordinates, castles in both UCI forms, the legal move of
// a text, and SAN out (notate_move, print_move) and in (parse_move, parse_pgn).
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "board.h"
#include "gen.h"
#include "move.h"
#include "move_text.h"
#include "test_support.h"

// Feeds moves through the readers and writers and compares the results with hand-written tables or
// with the inverse function. Coordinate texts come first, without a board, then against the legal
// moves of a position, and then SAN in both directions. The SAN tests share one table, so a row is
// checked once as output and once as input. Coordinate parsing supplies the expected move for SAN
// parsing, so a fault there shows up in the later tests too. Where a board is passed in for
// notation or for parsing a single move, a copy taken beforehand shows that the call left it as it
// was.
TEST(MoveText, ReadingTable) {
    struct Case {
        const char *text;
        int src, dst, promotion;
    };
    // A square is file + 8 * rank with a1 as 0, so e2 is 4 + 8 * 1 = 12. Off the board the same
    // sum runs on: z9 is 25 + 8 * 8 = 89, and a0 is 0 + 8 * -1 = -8, which is 248 in eight bits.
    // Capital or unknown fifth letters give promotion 0 at this level, and text after the fifth
    // character is not looked at.
    const Case cases[] = {
        {"e2e4", 12, 28, 0},
        {"a7a8n", 48, 56, KNIGHT},
        {"h2h1r", 15, 7, ROOK},
        {"b7b8b", 49, 57, BISHOP},
        {"g7g8q", 54, 62, QUEEN},
        {"e7e8Q", 52, 60, 0},
        {"e7e8k", 52, 60, 0},
        {"e7e8p", 52, 60, 0},
        {"e2e4xyz", 12, 28, 0},
        {"e1g1", 4, 6, 0},
        {"h8a1", 63, 0, 0},
        // Characters off the board give squares off the board, low 8 bits kept.
        {"z9z9", 89, 89, 0},
        {"a0h9", 248, 71, 0},
    };
    for (const Case &c : cases) {
        Move m;
        // No row expects 99, so a field that the reader leaves unwritten fails the comparison.
        m.src = m.dst = m.promotion = 99;
        move_from_string(&m, c.text);
        EXPECT_EQ(m.src, c.src) << c.text;
        EXPECT_EQ(m.dst, c.dst) << c.text;
        EXPECT_EQ(m.promotion, c.promotion) << c.text;
    }
}

TEST(MoveText, WritingTable) {
    struct Case {
        Move move;
        const char *text;
    };
    // Just the four bare promotion kinds produce a letter. A king, a pawn or a piece with its
    // colour bit set is written as the four squares alone.
    const Case cases[] = {
        {{12, 28, 0}, "e2e4"},       {{52, 60, QUEEN}, "e7e8q"},        {{52, 60, ROOK}, "e7e8r"},
        {{52, 60, BISHOP}, "e7e8b"}, {{52, 60, KNIGHT}, "e7e8n"},       {{52, 60, KING}, "e7e8"},
        {{52, 60, PAWN}, "e7e8"},    {{52, 60, BLACK | QUEEN}, "e7e8"}, {{0, 63, 0}, "a1h8"},
    };
    for (const Case &c : cases) {
        char text[6];
        // Six bytes hold four square characters, a letter and the terminator. With the fill in
        // place, a missing terminator after "e2e4" would leave an x there and the texts would
        // differ.
        std::memset(text, 'x', sizeof text);
        move_to_string(&c.move, text);
        EXPECT_STREQ(text, c.text);
    }
}

// Covers 64 * 64 * 5 = 20480 combinations with no regard to legality, including moves from a
// square to itself. A mapping that is wrong in the same way in both functions would cancel out
// here, so the two tables above are what pin the actual numbers.
TEST(MoveText, RoundTripBothWays) {
    const char letters[] = {0, 'n', 'b', 'r', 'q'};
    const int kinds[] = {0, KNIGHT, BISHOP, ROOK, QUEEN};
    // Failures are counted and checked once at the end, which keeps a broken mapping from printing
    // thousands of messages.
    int bad = 0;
    for (int src = 0; src < 64; src++)
        for (int dst = 0; dst < 64; dst++)
            for (int p = 0; p < 5; p++) {
                // Source 12 gives 12 % 8 = 4, file e, and 12 / 8 = 1, rank 2. For p = 0 the letter
                // is itself a zero byte, so the string ends after four characters.
                char text[6] = {static_cast<char>('a' + src % 8),
                                static_cast<char>('1' + src / 8),
                                static_cast<char>('a' + dst % 8),
                                static_cast<char>('1' + dst / 8),
                                letters[p],
                                0};
                Move m;
                move_from_string(&m, text);
                char back[6];
                move_to_string(&m, back);
                if (std::string(back) != text) bad++;
                // The second direction starts from the numbers instead of the text, so a promotion
                // kind lost on the way is seen as a changed field.
                Move orig = {static_cast<uint8_t>(src), static_cast<uint8_t>(dst),
                             static_cast<uint8_t>(kinds[p])};
                char t2[6];
                move_to_string(&orig, t2);
                Move again;
                move_from_string(&again, t2);
                if (again.src != orig.src || again.dst != orig.dst ||
                    again.promotion != orig.promotion)
                    bad++;
            }
    EXPECT_EQ(bad, 0);
}

TEST(MoveText, ParseLegal) {
    Board b;
    board_reset(&b);
    Board saved = b;
    Move m = {1, 2, 3};
    EXPECT_EQ(move_parse_legal(&b, "e2e4", &m), 1);
    EXPECT_EQ(move_text(m), "e2e4");
    EXPECT_TRUE(board_equal(&b, &saved));
    // Each text fails for its own reason: e7e5 is the other side's move, e2e4q carries a letter on
    // a move that is no promotion, "e2e4 " has a trailing space, and e1g1 is a castle with pieces
    // still in the way.
    for (const char *bad :
         {"e2e5", "e7e5", "z9z9", "", "e2", "e2e4q", "E2E4", "e2e4 ", "e1g1", "a0a0"}) {
        // A refused text must leave the caller's move alone; 1, 2, 3 are values that would show
        // any write.
        Move untouched = {1, 2, 3};
        EXPECT_EQ(move_parse_legal(&b, bad, &untouched), 0) << bad;
        EXPECT_EQ(untouched.src, 1) << bad;
        EXPECT_EQ(untouched.dst, 2) << bad;
        EXPECT_EQ(untouched.promotion, 3) << bad;
    }
    EXPECT_TRUE(board_equal(&b, &saved));

    // Promotions need their letter, in either case (some GUIs send e7e8Q);
    // the squares stay lower case.
    Board p = board_from("3r3k/4P3/8/8/8/8/8/4K3 w - - 0 1");
    EXPECT_EQ(move_parse_legal(&p, "e7e8", &m), 0);
    EXPECT_EQ(move_parse_legal(&p, "E7E8Q", &m), 0);
    EXPECT_EQ(move_parse_legal(&p, "e7e8X", &m), 0);
    EXPECT_EQ(move_parse_legal(&p, "e7d8N", &m), 1);
    EXPECT_EQ(m.promotion, KNIGHT);
    EXPECT_EQ(move_parse_legal(&p, "e7e8Q", &m), 1);
    EXPECT_EQ(m.promotion, QUEEN);
    EXPECT_EQ(move_parse_legal(&p, "e7e8q", &m), 1);
    EXPECT_EQ(m.promotion, QUEEN);
    EXPECT_EQ(move_parse_legal(&p, "e7d8n", &m), 1);
    EXPECT_EQ(m.promotion, KNIGHT);
    // Castling and en passant as the king's and the pawn's own moves.
    Board c = board_from("r3k2r/8/8/3pP3/8/8/8/R3K2R w KQkq d6 0 1");
    EXPECT_EQ(move_parse_legal(&c, "e1g1", &m), 1);
    EXPECT_EQ(move_parse_legal(&c, "e1c1", &m), 1);
    EXPECT_EQ(move_parse_legal(&c, "e5d6", &m), 1);
    // The king-takes-rook spelling of the same castle is refused here, where e1g1 has just been
    // accepted.
    EXPECT_EQ(move_parse_legal(&c, "e1h1", &m), 0);
}

// Every legal move's text, in both castling forms, is its own and reads back
// as that move, where a castle's king square is also a king step's (b1c1
// with the rook on a1, f1g1 with the rook on h1) as where it is not.
TEST(MoveText, EveryLegalMoveReadsBackFromItsText) {
    // In the fourth position the king already stands on g1 with a rook on h1, so castling short
    // moves the rook and leaves the king in place. The last position does the same for castling
    // long from c1.
    const char *const fens[] = {
        "4k3/8/8/8/8/8/8/RK6 w Q - 0 1",          "4k3/8/8/8/8/8/8/5K1R w K - 0 1",
        "4k3/8/8/8/8/8/8/5KR1 w K - 0 1",         "1r4kr/8/8/8/8/8/8/1R4KR w KQkq - 0 1",
        "rk6/8/8/8/8/8/8/4K3 b q - 0 1",          "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1",
        "1rk3r1/8/8/8/8/8/8/1RK3R1 w KQkq - 0 1",
    };
    // The castling form is a setting outside the board and is shared by every call, so the value
    // found here is put back after the loops.
    const int saved = move_chess960();
    for (const char *fen : fens) {
        for (int chess960 : {0, 1}) {
            SCOPED_TRACE(std::string(fen) + (chess960 ? ", Chess960" : ""));
            move_set_chess960(chess960);
            Board b;
            std::string why;
            // The reason goes into the failure message, and the test stops because a move list
            // from a board that failed to load would mean nothing.
            ASSERT_EQ(board_load_fen_strict(&b, fen, &why, FEN_XFEN), 1) << why;
            Move moves[MAX_MOVES];
            const int n = gen_legal_moves(&b, moves);
            std::set<std::string> texts;
            for (int i = 0; i < n; i++) {
                char text[8];
                move_to_uci(&b, &moves[i], text);
                texts.insert(text);
                Move read{};
                ASSERT_EQ(move_parse_legal(&b, text, &read), 1) << text;
                EXPECT_EQ(move_text(read), move_text(moves[i])) << text;
            }
            // The set drops duplicates: if a castle and the king step b1c1 were both written as
            // b1c1, it would hold n - 1 texts.
            EXPECT_EQ(texts.size(), static_cast<size_t>(n));
        }
    }
    move_set_chess960(saved);
}

namespace {
const char *const START = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -";
// After 1. f3 e5 2. g4: black mates with Qh4#.
const char *const FOOLS_MATE = "rnbqkbnr/pppp1ppp/8/4p3/6P1/5P2/PPPPP2P/RNBQKBNR b KQkq g3";

Board load(const char *fen) {
    Board board;
    board_load_fen(&board, fen);
    return board;
}

// The SAN text of the legal move with coordinate text `coord` ("" when none).
std::string san_of(const char *fen, const char *coord) {
    Board board = load(fen);
    Move move;
    // An illegal coordinate text comes back as "", which matches no row of the table, so a
    // mistyped row fails instead of passing unnoticed.
    if (!move_parse_legal(&board, coord, &move)) return "";
    // Check and mate marks describe the position after the move, yet the caller's board must come
    // back as it was.
    Board before = board;
    char text[16];
    notate_move(&board, &move, text);
    EXPECT_TRUE(board_equal(&board, &before)) << fen << " " << coord;
    return text;
}

// Both the output and the input test walk these rows, so `coord` must be legal in `fen` and `san`
// must be the exact text, marks included.
struct SanCase {
    const char *fen;
    const char *coord;
    const char *san;
};

// A rival is told apart by file first, then by rank, then by both. The queen on h4 shares its rank
// with e4 and its file with h1, so it needs Qh4e1; e4 is alone on its file, giving Qee1; h1 shares
// file h but is alone on rank 1, giving Q1e1. Marks follow the position after the move: dxe8=Q+
// checks a4 along the diagonal through d7, which the pawn has just left, while dxe8=R gives no
// check. Qf7 is stalemate and gets no mark, and a double check still gets a single plus.
const SanCase SAN_CASES[] = {
    {START, "e2e4", "e4"},
    {START, "g1f3", "Nf3"},
    {START, "b1c3", "Nc3"},
    // Rivals on one rank, on one file, on neither.
    {"4k3/8/8/8/8/8/4K3/R6R w - -", "a1d1", "Rad1"},
    {"4k3/8/8/8/8/8/4K3/R6R w - -", "h1d1", "Rhd1"},
    {"4k3/8/8/R7/8/8/4K3/R7 w - -", "a1a3", "R1a3"},
    {"4k3/8/8/R7/8/8/4K3/R7 w - -", "a5a3", "R5a3"},
    {"4k3/8/8/8/8/5N2/8/1N2K3 w - -", "b1d2", "Nbd2"},
    {"4k3/8/8/8/8/5N2/8/1N2K3 w - -", "f3d2", "Nfd2"},
    // Three queens onto e1: each text names only what the other two share.
    {"1k6/8/8/8/4Q2Q/8/K7/7Q w - -", "h4e1", "Qh4e1"},
    {"1k6/8/8/8/4Q2Q/8/K7/7Q w - -", "e4e1", "Qee1"},
    {"1k6/8/8/8/4Q2Q/8/K7/7Q w - -", "h1e1", "Q1e1"},
    // A rival that cannot legally reach the square is none: pinned or blocked.
    {"4k3/8/8/8/8/2N5/8/K5N1 w - -", "g1e2", "Nge2"},
    {"4k3/8/8/4b3/8/2N5/8/K5N1 w - -", "g1e2", "Ne2"},
    {"4k3/8/8/8/8/8/4K3/R2N3R w - -", "a1b1", "Rb1"},
    // A different piece on the other square is no rival either.
    {"4k3/8/8/8/8/2N5/8/Q3K3 w - -", "c3b1", "Nb1"},
    {"4k3/8/8/8/8/2N5/8/Q3K3 w - -", "a1b1", "Qb1"},
    // Pawn captures always carry their file; en passant looks like any capture.
    {"4k3/8/8/3p4/2P1P3/8/8/4K3 w - -", "c4d5", "cxd5"},
    {"4k3/8/8/3p4/2P1P3/8/8/4K3 w - -", "e4d5", "exd5"},
    {"4k3/8/8/3pP3/8/8/8/4K3 w - d6", "e5d6", "exd6"},
    {"8/2k5/8/3pP3/8/8/8/4K3 w - d6", "e5d6", "exd6+"},
    {"4k3/8/8/8/3Pp3/8/8/4K3 b - d3", "e4d3", "exd3"},
    // Promotions, with capture, check and mate.
    {"8/4P3/8/8/8/8/k7/4K3 w - -", "e7e8q", "e8=Q"},
    {"8/4P3/8/8/8/8/k7/4K3 w - -", "e7e8n", "e8=N"},
    {"4r3/3P4/8/8/8/8/k7/7K w - -", "d7e8n", "dxe8=N"},
    {"4r3/3P4/8/8/k7/8/8/7K w - -", "d7e8q", "dxe8=Q+"},
    {"4r3/3P4/8/8/k7/8/8/7K w - -", "d7e8b", "dxe8=B+"},
    {"4r3/3P4/8/8/k7/8/8/7K w - -", "d7e8r", "dxe8=R"},
    {"3r3k/4P1pp/8/8/8/8/8/K7 w - -", "e7d8q", "exd8=Q#"},
    {"3r3k/4P1pp/8/8/8/8/8/K7 w - -", "e7d8r", "exd8=R#"},
    {"3r3k/4P1pp/8/8/8/8/8/K7 w - -", "e7e8q", "e8=Q+"},
    {"1r2k3/P1P5/8/8/8/8/8/4K3 w - -", "a7b8q", "axb8=Q+"},
    {"1r2k3/P1P5/8/8/8/8/8/4K3 w - -", "c7b8n", "cxb8=N"},
    {"1r2k3/P1P5/8/8/8/8/8/4K3 w - -", "c7c8r", "c8=R+"},
    {"4k3/8/8/8/8/8/p7/1N2K3 b - -", "a2b1q", "axb1=Q+"},
    // Castling by the king's squares, with and without check.
    {"5k2/8/8/8/8/8/8/4K2R w K -", "e1g1", "O-O+"},
    {"3k4/8/8/8/8/8/8/R3K3 w Q -", "e1c1", "O-O-O+"},
    {"r3k2r/8/8/8/8/8/8/4K3 b kq -", "e8g8", "O-O"},
    {"r3k2r/8/8/8/8/8/8/4K3 b kq -", "e8c8", "O-O-O"},
    {"r3k2r/8/8/8/8/8/8/4K3 b kq -", "e8f8", "Kf8"},
    // Mate, check and stalemate marks.
    {FOOLS_MATE, "d8h4", "Qh4#"},
    {"4k3/8/8/8/8/8/8/R3K3 w - -", "a1a8", "Ra8+"},
    {"7k/8/6K1/8/8/8/8/5Q2 w - -", "f1f7", "Qf7"},
    {"7k/8/6K1/8/8/8/8/5Q2 w - -", "f1f8", "Qf8#"},
    // Discovered and double check.
    {"4k3/8/8/8/4N3/8/8/K3R3 w - -", "e4d6", "Nd6+"},
};

TEST(SanOutput, TableOfCases) {
    for (const SanCase &c : SAN_CASES) {
        EXPECT_EQ(san_of(c.fen, c.coord), c.san) << c.fen << " " << c.coord;
    }
}

TEST(SanOutput, PrintMoveWritesTheTextAlone) {
    Board board = load(START);
    Move move;
    // The move is filled in only on success, so nothing may be printed if this fails.
    ASSERT_TRUE(move_parse_legal(&board, "g1f3", &move));
    testing::internal::CaptureStdout();
    print_move(&board, &move);
    // The comparison is exact: neither a space nor a newline may follow the text.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Nf3");
}

TEST(SanInput, TableOfCasesReadsBack) {
    for (const SanCase &c : SAN_CASES) {
        Board board = load(c.fen);
        Board before = board;
        Move expected, move{0, 0, 0};
        // The expected move comes from the coordinates and not from notate_move, so the SAN reader
        // is judged against an independent path.
        ASSERT_TRUE(move_parse_legal(&board, c.coord, &expected)) << c.fen << " " << c.coord;
        ASSERT_EQ(parse_move(&board, c.san, &move), 1) << c.fen << " " << c.san;
        EXPECT_EQ(move.src, expected.src) << c.san;
        EXPECT_EQ(move.dst, expected.dst) << c.san;
        EXPECT_EQ(move.promotion, expected.promotion) << c.san;
        EXPECT_TRUE(board_equal(&board, &before)) << c.san;
    }
}

// Every legal move of varied positions: the texts are distinct, at most seven
// characters, and read back to the same move.
TEST(SanInput, RoundTripOverEveryLegalMove) {
    // The last position has nine white queens, so many of its moves need a file, a rank or both to
    // be told apart.
    const char *const positions[] = {
        START,
        FOOLS_MATE,
        KIWIPETE,
        "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R b KQkq -",
        "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - -",
        "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq -",
        "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ -",
        "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - -",
        "1k6/8/8/8/4Q2Q/8/K7/7Q w - -",
        "1r2k3/P1P5/8/8/8/8/8/4K3 w - -",
        "4k3/8/8/3pP3/8/8/8/4K3 w - d6",
        "n1n5/PPPk4/8/8/8/8/4Kppp/5N1N b - -",
        "R6R/3Q4/1Q4Q1/4Q3/2Q4Q/Q4Q2/pp1Q4/kBNN1KB1 w - -",
    };
    for (const char *fen : positions) {
        Board board = load(fen);
        Board before = board;
        Move legal[MAX_MOVES];
        int n = gen_legal_moves(&board, legal);
        // Without this an empty move list would skip the loop below and pass.
        ASSERT_GT(n, 0) << fen;
        std::set<std::string> seen;
        for (int i = 0; i < n; i++) {
            char text[16];
            notate_move(&board, &legal[i], text);
            // Seven is reached by a capturing promotion with a mark, such as dxe8=Q+.
            EXPECT_LE(std::string(text).size(), 7u) << fen << " " << text;
            // insert reports false in `second` when the text is already there; two moves with one
            // text could not both be read back.
            EXPECT_TRUE(seen.insert(text).second) << fen << " duplicate " << text;
            Move move{0, 0, 0};
            ASSERT_EQ(parse_move(&board, text, &move), 1) << fen << " " << text;
            EXPECT_EQ(move.src, legal[i].src) << fen << " " << text;
            EXPECT_EQ(move.dst, legal[i].dst) << fen << " " << text;
            EXPECT_EQ(move.promotion, legal[i].promotion) << fen << " " << text;
        }
        EXPECT_TRUE(board_equal(&board, &before)) << fen;
    }
}

struct Rejection {
    const char *fen;
    const char *text;
};

// Only the exact text that notate_move writes is understood.
TEST(SanInput, RejectsEveryOtherSpelling) {
    // Valid moves are refused for a missing or surplus character. Ngf3 names a file though just
    // one knight reaches f3, and Qh4 lacks its mate mark. Q4e1 fits two queens on rank 4, and Nge2
    // names a file though the other knight is pinned. A castle is spelled with the letter O, not
    // with zeros or as Kg8.
    const Rejection rejections[] = {
        {START, "e2e4"},
        {START, "E4"},
        {START, "Pe4"},
        {START, "ng1f3"},
        {START, "Ngf3"},
        {START, "1."},
        {START, "e4!"},
        {START, "e4+"},
        {START, ""},
        {START, "Nf3 "},
        {FOOLS_MATE, "Qh4"},
        {FOOLS_MATE, "Qh4+"},
        {"8/4P3/8/8/8/8/k7/4K3 w - -", "e8Q"},
        {"8/4P3/8/8/8/8/k7/4K3 w - -", "e8=q"},
        {"8/4P3/8/8/8/8/k7/4K3 w - -", "e8"},
        {"r3k2r/8/8/8/8/8/8/4K3 b kq -", "0-0"},
        {"r3k2r/8/8/8/8/8/8/4K3 b kq -", "0-0-0"},
        {"r3k2r/8/8/8/8/8/8/4K3 b kq -", "Kg8"},
        {"4k3/8/8/3pP3/8/8/8/4K3 w - d6", "exd6e.p."},
        {"4k3/8/8/3pP3/8/8/8/4K3 w - d6", "ed6"},
        {"4k3/8/8/8/8/5N2/8/1N2K3 w - -", "Nd2"},
        {"4k3/8/8/8/8/5N2/8/1N2K3 w - -", "Nb1d2"},
        {"1k6/8/8/8/4Q2Q/8/K7/7Q w - -", "Qhe1"},
        {"1k6/8/8/8/4Q2Q/8/K7/7Q w - -", "Q4e1"},
        {"4k3/8/8/4b3/8/2N5/8/K5N1 w - -", "Nge2"},
        // Checkmated: no legal move at all.
        {"rnb1kbnr/pppp1ppp/8/4p3/6Pq/5P2/PPPPP2P/RNBQKBNR w KQkq -", "a3"},
    };
    for (const Rejection &r : rejections) {
        Board board = load(r.fen);
        Board before = board;
        Move move{1, 2, 3};
        EXPECT_EQ(parse_move(&board, r.text, &move), 0) << r.fen << " \"" << r.text << "\"";
        EXPECT_EQ(move.src, 1);
        EXPECT_EQ(move.dst, 2);
        EXPECT_EQ(move.promotion, 3);
        EXPECT_TRUE(board_equal(&board, &before)) << r.text;
    }
}

// The position reached from the start by the coordinate moves of `line`.
Board after_moves(const char *line) {
    Board board;
    board_reset(&board);
    std::string copy = line;
    size_t start = 0;
    // An empty line skips the loop and yields the start position. After the last token `start` is
    // one past the size, which ends the loop.
    while (start < copy.size()) {
        size_t end = copy.find(' ', start);
        if (end == std::string::npos) end = copy.size();
        Move move;
        // ASSERT_TRUE cannot be used in a function that returns a value, hence EXPECT_TRUE. The
        // temporary string behind c_str() lives until the end of this full expression, long enough
        // for the call.
        EXPECT_TRUE(move_parse_legal(&board, copy.substr(start, end - start).c_str(), &move));
        // The move is played before the next token is read, since legality depends on the side to
        // move.
        make_move(&board, &move);
        start = end + 1;
    }
    return board;
}

struct PgnCase {
    const char *text;
    int result;
    const char *reached; // coordinate moves of the position left on the board
};

TEST(SanInput, ParsePgnReplaysUpToTheFirstUnknownMove) {
    // The result is 1 when every token was played and 0 at the first one not understood, with the
    // moves before it left on the board. Runs of spaces separate tokens, but a tab or newline
    // belongs to its token: "e4\te5" is a single unknown token, and "e4 e5\n" stops after e4. A
    // move number is an unknown token as well, so "1. e4" leaves the start position, while an
    // empty text succeeds with that same position.
    const PgnCase cases[] = {
        {"e4 e5 Nf3 Nc6 Bb5", 1, "e2e4 e7e5 g1f3 b8c6 f1b5"},
        {"f3 e5 g4 Qh4", 0, "f2f3 e7e5 g2g4"},
        {"f3 e5 g4 Qh4#", 1, "f2f3 e7e5 g2g4 d8h4"},
        {"  e4   e5  ", 1, "e2e4 e7e5"},
        {"1. e4", 0, ""},
        {"", 1, ""},
        {"   ", 1, ""},
        {"e4\te5", 0, ""},
        {"e4 e5\n", 0, "e2e4"},
        {"d4 e5 dxe5 f5 exf6 Nh6 fxg7 Bc5 gxh8=Q+ Bf8", 1,
         "d2d4 e7e5 d4e5 f7f5 e5f6 g8h6 f6g7 f8c5 g7h8q c5f8"},
    };
    for (const PgnCase &c : cases) {
        Board board;
        board_load_fen(&board, "4k3/8/8/8/8/8/8/4K3 b - -"); // overwritten by the reset
        std::string text = c.text;
        EXPECT_EQ(parse_pgn(&board, text.c_str()), c.result) << "\"" << c.text << "\"";
        // The parser must not write into the text, for instance to cut it into tokens.
        EXPECT_EQ(text, c.text);
        Board expected = after_moves(c.reached);
        EXPECT_TRUE(board_equal(&board, &expected)) << "\"" << c.text << "\"";
    }
}
} // namespace
