// SPDX-License-Identifier: GPL-3.0-or-later
// Making and taking back moves, coordinate text, and SAN out (notate_move,
// print_move) and in (parse_move, parse_pgn).
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "board.h"
#include "gen.h"
#include "move.h"
#include "test_support.h"

namespace {
int sq(const char *name) {
    return (name[1] - '1') * 8 + (name[0] - 'a');
}

// do_move, with the undo record holding what the board held before and the
// board consistent after it.
void play(Board *b, const Move &m, Undo *undo) {
    const Board before = *b;
    do_move(b, &m, undo);
    EXPECT_EQ(undo->piece, before.squares[m.src]) << move_text(m);
    EXPECT_EQ(undo->capture & ~UNDO_CASTLED, before.squares[m.dst]) << move_text(m);
    EXPECT_EQ(undo->castle, before.castle) << move_text(m);
    EXPECT_EQ(undo->ep, before.ep) << move_text(m);
    EXPECT_TRUE(board_is_consistent(b)) << move_text(m);
}

// The perft positions (castling both ways, en passant, promotions, captures
// of every kind), then promotions and en passant next to castling, for the
// walks below.
std::vector<const char *> walk_starts() {
    std::vector<const char *> starts;
    for (const PerftPosition &p : PERFT_POSITIONS) starts.push_back(p.fen);
    starts.push_back("r3k2r/1P4P1/8/2pPp3/8/8/1p4p1/R3K2R w KQkq c6 0 1");
    starts.push_back("8/PPPPPPPP/8/3k4/8/3K4/pppppppp/8 w - - 0 1");
    // Chess960: kings beside their rooks or on their landing squares, an
    // inner rook's right, and the two sides on different squares.
    for (const char *fen :
         {"rk2r3/pppbqppp/2n2n2/3pp3/3PP3/2N2N2/PPPBQPPP/RK2R3 w AEae - 0 1",
          "1r4kr/pppq1ppp/2n1bn2/4p3/4P3/2N1BN2/PPPQ1PPP/1R4KR w HBhb - 0 1",
          "1k2r2r/ppp1qppp/2nbbn2/3pp3/3PP3/2NBBN2/PPP1QPPP/1K2R2R w Ee - 0 1",
          "r3kr2/1p2b1pp/p1n1pn2/2pp1p2/Pq1P4/1PN1PN2/2PBBPPP/R3K2R w HAfa - 0 1"})
        starts.push_back(fen);
    return starts;
}

// Plays `m`, takes it back and checks every field came back.
void round_trip(Board b, const Move &m) {
    Board saved = b;
    Undo undo;
    play(&b, m, &undo);
    undo_move(&b, &m, &undo);
    EXPECT_TRUE(board_equal(&b, &saved)) << move_text(m);
}
} // namespace

TEST(MakeMove, DoublePushFromTheStart) {
    Board b, saved;
    board_reset(&b);
    saved = b;
    Move m = move_from("e2e4");
    Undo undo;
    play(&b, m, &undo);
    EXPECT_EQ(b.squares[sq("e2")], EMPTY);
    EXPECT_EQ(b.squares[sq("e4")], WHITE | PAWN);
    EXPECT_EQ(b.ep, 1ULL << 20);
    EXPECT_EQ(b.castle, 15);
    EXPECT_EQ(b.color, BLACK);
    EXPECT_EQ(b.hash, 0xdc75595516aa40f3ULL);
    EXPECT_EQ(undo.piece, WHITE | PAWN);
    EXPECT_EQ(undo.capture, EMPTY);
    EXPECT_EQ(undo.castle, 15);
    EXPECT_EQ(undo.ep, 0u);
    undo_move(&b, &m, &undo);
    EXPECT_EQ(b.hash, 0x9dc81a670557d675ULL);
    EXPECT_TRUE(board_equal(&b, &saved));

    // Every other move clears ep, and the en-passant key goes with it.
    play(&b, move_from("e2e4"), &undo);
    Undo second;
    Board before_reply = b;
    play(&b, move_from("g8f6"), &second);
    EXPECT_EQ(b.ep, 0u);
    EXPECT_EQ(b.hash, before_reply.hash ^ HASH_EP[4] ^ HASH_COLOR ^ HASH_BLACK_KNIGHT[sq("g8")] ^
                          HASH_BLACK_KNIGHT[sq("f6")]);
    board_reset(&b);
    play(&b, move_from("g1f3"), &undo);
    EXPECT_EQ(b.ep, 0u);
}

TEST(MakeMove, EnPassantCapture) {
    Board b = board_from("4k3/3p4/8/4P3/8/8/8/4K3 b - - 0 1");
    Undo u1, u2;
    play(&b, move_from("d7d5"), &u1);
    EXPECT_EQ(b.ep, 1ULL << 43);
    Board before = b;
    Move capture = move_from("e5d6");
    play(&b, capture, &u2);
    EXPECT_EQ(b.squares[sq("d6")], WHITE | PAWN);
    EXPECT_EQ(b.squares[sq("d5")], EMPTY);
    EXPECT_EQ(b.squares[sq("e5")], EMPTY);
    EXPECT_EQ(b.black_material, before.black_material - 100);
    EXPECT_EQ(u2.capture, EMPTY);
    EXPECT_EQ(b.ep, 0u);
    undo_move(&b, &capture, &u2);
    EXPECT_EQ(b.squares[sq("d5")], BLACK | PAWN);
    EXPECT_EQ(b.ep, 1ULL << 43);
    EXPECT_TRUE(board_equal(&b, &before));

    // Black takes en passant the other way.
    Board w = board_from("4k3/8/8/8/5p2/8/4P3/4K3 w - - 0 1");
    play(&w, move_from("e2e4"), &u1);
    before = w;
    capture = move_from("f4e3");
    play(&w, capture, &u2);
    EXPECT_EQ(w.squares[sq("e4")], EMPTY);
    EXPECT_EQ(w.squares[sq("e3")], BLACK | PAWN);
    EXPECT_EQ(w.white_pawns, 0u);
    undo_move(&w, &capture, &u2);
    EXPECT_TRUE(board_equal(&w, &before));

    // A pawn reaching the ep square only counts when it is the mover's pawn;
    // a piece other than a pawn landing there removes nothing.
    Board n = board_from("4k3/8/8/3pP3/2N5/8/8/4K3 w - d6 0 1");
    Board n_before = n;
    Move knight = move_from("c4d6");
    play(&n, knight, &u1);
    EXPECT_EQ(n.squares[sq("d5")], BLACK | PAWN);
    undo_move(&n, &knight, &u1);
    EXPECT_TRUE(board_equal(&n, &n_before));
}

TEST(MakeMove, Castling) {
    Board b = board_from("r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1");
    Board start = b;
    Undo u1, u2;
    Move short_castle = move_from("e1g1");
    play(&b, short_castle, &u1);
    EXPECT_EQ(b.squares[sq("g1")], WHITE | KING);
    EXPECT_EQ(b.squares[sq("f1")], WHITE | ROOK);
    EXPECT_EQ(b.squares[sq("h1")], EMPTY);
    EXPECT_EQ(b.squares[sq("e1")], EMPTY);
    EXPECT_EQ(b.castle, 12);
    Board after_white = b;
    Move long_castle = move_from("e8c8");
    play(&b, long_castle, &u2);
    EXPECT_EQ(b.squares[sq("c8")], BLACK | KING);
    EXPECT_EQ(b.squares[sq("d8")], BLACK | ROOK);
    EXPECT_EQ(b.squares[sq("a8")], EMPTY);
    EXPECT_EQ(b.castle, 0);
    EXPECT_EQ(b.hash, after_white.hash ^ HASH_COLOR ^ HASH_CASTLE[12] ^ HASH_CASTLE[0] ^
                          HASH_BLACK_KING[sq("e8")] ^ HASH_BLACK_KING[sq("c8")] ^
                          HASH_BLACK_ROOK[sq("a8")] ^ HASH_BLACK_ROOK[sq("d8")]);
    undo_move(&b, &long_castle, &u2);
    EXPECT_TRUE(board_equal(&b, &after_white));
    undo_move(&b, &short_castle, &u1);
    EXPECT_TRUE(board_equal(&b, &start));

    round_trip(start, move_from("e1c1"));
    Board black = board_from("r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1");
    round_trip(black, move_from("e8g8"));
    Board after;
    after = black;
    Undo u;
    play(&after, move_from("e8g8"), &u);
    EXPECT_EQ(after.squares[sq("f8")], BLACK | ROOK);
    EXPECT_EQ(after.castle, 3);
}

TEST(MakeMove, Chess960Castles) {
    // Each castle in both texts, its SAN and its home rank after; the
    // side's rights end, and taking it back restores every field.
    struct Case {
        const char *fen;  // X-FEN or Shredder-FEN
        const char *rook; // the text with UCI_Chess960: the king takes its rook
        // The text without it: the king's landing square, or the king taking
        // its rook where a king's step has that square's text (b1c1).
        const char *square;
        const char *san;
        const char *rank; // the home rank after, a to h
    };
    const Case cases[] = {
        {"rk2r3/pppppppp/8/8/8/8/PPPPPPPP/RK2R3 w AEae - 0 1", "b1a1", "b1a1", "O-O-O", "2KRR3"},
        {"rk2r3/pppppppp/8/8/8/8/PPPPPPPP/RK2R3 w AEae - 0 1", "b1e1", "b1g1", "O-O", "R4RK1"},
        // The king stays, or the rook does.
        {"1r4kr/8/8/8/8/8/8/1R4KR w HBhb - 0 1", "g1h1", "g1g1", "O-O", "1R3RK1"},
        {"1r4kr/8/8/8/8/8/8/1R4KR w HBhb - 0 1", "g1b1", "g1c1", "O-O-O", "2KR3R"},
        {"4k3/8/8/8/8/8/8/4KR2 w F - 0 1", "e1f1", "e1g1", "O-O", "5RK1"},
        // King and rook trade squares.
        {"4k3/8/8/8/8/8/8/5KR1 w G - 0 1", "f1g1", "f1g1", "O-O", "5RK1"},
        // Black, and the standard squares, which keep their inner form.
        {"rkr5/8/8/8/8/8/8/4K3 b ac - 0 1", "b8c8", "b8g8", "O-O", "r4rk1"},
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "e1h1", "e1g1", "O-O", "R4RK1"},
        {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", "e8a8", "e8c8", "O-O-O", "2kr3r"},
    };
    const int saved_text = move_chess960();
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.fen) + " " + c.rook);
        Board b = board_from(c.fen, FEN_XFEN);
        const Board before = b;
        move_set_chess960(1);
        Move m;
        ASSERT_EQ(move_parse_legal(&b, c.rook, &m), 1);
        char text[8];
        move_to_uci(&b, &m, text);
        EXPECT_STREQ(text, c.rook);
        move_set_chess960(0);
        move_to_uci(&b, &m, text);
        EXPECT_STREQ(text, c.square);
        Move again;
        // Without the option the landing square reads; so does the king
        // taking its rook where the standard squares cannot tell it.
        const bool standard_form = b.squares[m.dst] == EMPTY;
        EXPECT_EQ(move_parse_legal(&b, c.rook, &again), standard_form ? 0 : 1);
        ASSERT_EQ(move_parse_legal(&b, c.square, &again), 1);
        EXPECT_EQ(move_text(again), move_text(m));
        notate_move(&b, &m, text);
        EXPECT_STREQ(text, c.san);
        Move read;
        ASSERT_EQ(parse_move(&b, c.san, &read), 1);
        EXPECT_EQ(move_text(read), move_text(m));
        Undo undo;
        play(&b, m, &undo);
        const int home = before.color ? 56 : 0;
        char rank[9];
        char fen[100];
        board_to_fen(&b, fen);
        for (int f = 0; f < 8; f++) {
            const int piece = b.squares[home + f];
            rank[f] = piece == EMPTY ? '1' : "?PNBRQK"[piece & 7];
            if (piece & BLACK) rank[f] = static_cast<char>(rank[f] - 'A' + 'a');
        }
        rank[8] = '\0';
        std::string packed;
        for (int f = 0; f < 8;) {
            if (rank[f] != '1') {
                packed += rank[f++];
                continue;
            }
            int run = 0;
            while (f < 8 && rank[f] == '1') run++, f++;
            packed += static_cast<char>('0' + run);
        }
        EXPECT_EQ(packed, c.rank) << fen;
        EXPECT_EQ(b.castle & (before.color ? 12 : 3), 0);
        EXPECT_EQ(b.castle | (before.color ? 12 : 3), before.castle | (before.color ? 12 : 3));
        undo_move(&b, &m, &undo);
        EXPECT_TRUE(board_equal(&b, &before));
    }
    move_set_chess960(saved_text);
}

TEST(MakeMove, Chess960RightsEndWithTheirRooks) {
    // A rook off its corner takes its right along when it moves or is
    // taken; a piece leaving the corner its right no longer uses does not.
    struct Case {
        const char *fen;
        const char *move;
        int castle; // after
    };
    const Case cases[] = {
        {"nrk1r3/8/8/8/8/8/8/NRK1R3 w BEbe - 0 1", "b1b2", CASTLE_WHITE_KING | 12},
        {"nrk1r3/8/8/8/8/8/8/NRK1R3 w BEbe - 0 1", "a1b3", CASTLE_ALL},
        {"nrk1r3/8/8/8/8/8/8/NRK1R3 w BEbe - 0 1", "e1e8", CASTLE_WHITE_QUEEN | CASTLE_BLACK_QUEEN},
        {"nrk1r3/8/8/8/8/8/8/NRK1R3 w BEbe - 0 1", "c1d2", 12},
        {"nrk1r3/8/8/8/8/8/8/NRK1RB1R w BEbe - 0 1", "h1h2", CASTLE_ALL},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.fen) + " " + c.move);
        Board b = board_from(c.fen, FEN_XFEN);
        const Board before = b;
        const Move m = move_from(c.move);
        Undo undo;
        play(&b, m, &undo);
        EXPECT_EQ(b.castle, c.castle);
        undo_move(&b, &m, &undo);
        EXPECT_TRUE(board_equal(&b, &before));
    }
}

TEST(MakeMove, RightsEndWithKingAndCornerMoves) {
    struct Case {
        const char *fen;
        const char *move;
        int castle;
    };
    const Case cases[] = {
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "h1h5", 14},
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "a1a5", 13},
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "h1h8", 10}, // leaves h1, takes on h8
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "e1f1", 12},
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "e1d2", 12},
        {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", "a8a1", 5},
        {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", "e8e7", 3},
        {"r3k2r/6B1/8/8/8/8/8/R3K2R w KQkq - 0 1", "g7h8", 11},
        {"r3k2r/1B6/8/8/8/8/8/R3K2R w KQkq - 0 1", "b7a8", 7},
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "a1b1", 13},
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "e1e2", 12},
    };
    for (const Case &c : cases) {
        Board b = board_from(c.fen);
        Undo u;
        play(&b, move_from(c.move), &u);
        EXPECT_EQ(b.castle, c.castle) << c.fen << " " << c.move;
        round_trip(board_from(c.fen), move_from(c.move));
    }
    // Stepping back home does not give the rights back.
    Board b = board_from("r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1");
    Undo u;
    play(&b, move_from("e1f1"), &u);
    play(&b, move_from("e8d8"), &u);
    play(&b, move_from("f1e1"), &u);
    EXPECT_EQ(b.castle, 0);
}

TEST(MakeMove, Promotions) {
    Board b = board_from("3r3k/4P3/8/8/8/8/8/4K3 w - - 0 1");
    Board start = b;
    Undo u;
    Move push = move_from("e7e8n");
    play(&b, push, &u);
    EXPECT_EQ(b.squares[sq("e8")], WHITE | KNIGHT);
    EXPECT_EQ(b.white_material, start.white_material + 220);
    EXPECT_EQ(b.white_pawns, 0u);
    undo_move(&b, &push, &u);
    EXPECT_EQ(b.squares[sq("e7")], WHITE | PAWN);
    EXPECT_EQ(b.squares[sq("e8")], EMPTY);
    EXPECT_TRUE(board_equal(&b, &start));

    Move capture = move_from("e7d8q");
    play(&b, capture, &u);
    EXPECT_EQ(b.squares[sq("d8")], WHITE | QUEEN);
    EXPECT_EQ(b.black_material, start.black_material - 500);
    EXPECT_EQ(u.capture, BLACK | ROOK);
    undo_move(&b, &capture, &u);
    EXPECT_EQ(b.squares[sq("d8")], BLACK | ROOK);
    EXPECT_TRUE(board_equal(&b, &start));

    // Black promotes with black's colour, on rank 1.
    Board black = board_from("4k3/8/8/8/8/8/p7/1R2K3 b - - 0 1");
    Board black_start = black;
    Move take = move_from("a2b1r");
    play(&black, take, &u);
    EXPECT_EQ(black.squares[sq("b1")], BLACK | ROOK);
    EXPECT_EQ(black.white_rooks, 0u);
    undo_move(&black, &take, &u);
    EXPECT_TRUE(board_equal(&black, &black_start));

    // A promotion field turns whatever moves into the mover's piece of that kind.
    Board odd = board_from("4k3/8/8/8/8/8/8/4K1N1 w - - 0 1");
    play(&odd, move_from("g1f3q"), &u);
    EXPECT_EQ(odd.squares[sq("f3")], WHITE | QUEEN);
}

TEST(MakeMove, NullMove) {
    Board b = board_from("rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1");
    Board start = b;
    Undo u;
    do_null_move(&b, &u);
    EXPECT_EQ(b.ep, 0u);
    EXPECT_EQ(b.color, WHITE);
    EXPECT_EQ(b.castle, 15);
    EXPECT_EQ(b.hash, start.hash ^ HASH_COLOR ^ HASH_EP[4]);
    EXPECT_EQ(b.pawn_hash, start.pawn_hash ^ HASH_COLOR ^ HASH_EP[4]);
    EXPECT_EQ(u.ep, 1ULL << 20);
    EXPECT_TRUE(board_is_consistent(&b));
    undo_null_move(&b, &u);
    EXPECT_TRUE(board_equal(&b, &start));

    // Without an ep square only the colour key changes, whatever the rights.
    Board c = board_from("r3k2r/8/8/8/8/8/8/R3K2R w Kq - 0 1");
    Board c_start = c;
    do_null_move(&c, &u);
    EXPECT_EQ(c.hash, c_start.hash ^ HASH_COLOR);
    EXPECT_EQ(c.castle, c_start.castle);
    undo_null_move(&c, &u);
    EXPECT_TRUE(board_equal(&c, &c_start));
}

TEST(MakeMove, RandomSequencesRestoreEveryField) {
    // Walks of pseudo-legal moves and null moves as the search makes them:
    // an illegal move is taken back at once, otherwise the walk goes deeper or
    // backs up. After every step the board is consistent; after every undo it
    // equals the saved copy; at the end it equals the start.
    std::mt19937 rng(4242);
    struct Step {
        Move move;
        Undo undo;
        bool null;
        Board before;
    };
    long long steps = 0;
    for (const char *f : walk_starts()) {
        for (int walk = 0; walk < 20; walk++) {
            Board b = board_from(f);
            const Board start = b;
            std::vector<Step> stack;
            for (int i = 0; i < 150; i++) {
                unsigned r = rng() % 10;
                if (r < 2 && !stack.empty()) {
                    Step &s = stack.back();
                    if (s.null)
                        undo_null_move(&b, &s.undo);
                    else
                        undo_move(&b, &s.move, &s.undo);
                    ASSERT_TRUE(board_equal(&b, &s.before)) << f << " step " << i;
                    stack.pop_back();
                    continue;
                }
                Step s;
                s.before = b;
                if (r == 2 && !is_check(&b)) {
                    s.null = true;
                    do_null_move(&b, &s.undo);
                    ASSERT_TRUE(board_is_consistent(&b));
                    stack.push_back(s);
                    continue;
                }
                Move moves[MAX_MOVES];
                int n = gen_moves(&b, moves);
                if (n == 0) break;
                s.null = false;
                s.move = moves[rng() % n];
                do_move(&b, &s.move, &s.undo);
                steps++;
                ASSERT_TRUE(board_is_consistent(&b)) << f << " " << move_text(s.move);
                if (is_illegal(&b)) {
                    undo_move(&b, &s.move, &s.undo);
                    ASSERT_TRUE(board_equal(&b, &s.before)) << f << " " << move_text(s.move);
                    continue;
                }
                stack.push_back(s);
            }
            while (!stack.empty()) {
                Step &s = stack.back();
                if (s.null)
                    undo_null_move(&b, &s.undo);
                else
                    undo_move(&b, &s.move, &s.undo);
                ASSERT_TRUE(board_equal(&b, &s.before)) << f;
                stack.pop_back();
            }
            ASSERT_TRUE(board_equal(&b, &start)) << f;
        }
    }
    EXPECT_GT(steps, 10000);
}

TEST(MakeMove, MovesThatDoNotFitTheBoardArePlayedAsWritten) {
    // A FEN can make the generator give such moves (the first two come from
    // gen_moves); text can give the others. Each leaves a consistent board
    // with the squares the rules say. The ones whose extra squares were empty
    // also come back exactly.
    struct Case {
        const char *fen;
        const char *move;
        const char *after; // placement after the move
        int round_trips;
    };
    const Case cases[] = {
        // Castling rights without their king: a castling move from empty e1
        // moves nothing and only passes the turn.
        {"4k3/8/8/8/8/8/8/K6R w K - 0 1", "e1g1", "4k3/8/8/8/8/8/8/K6R", 1},
        // An en-passant square on the pawn's own knight: the pawn takes it,
        // and the "pawn behind" (d5, empty) is emptied. Taking back puts a
        // black pawn there, as it would for a real en-passant capture.
        {"4k3/8/3N4/4P3/8/8/8/4K3 w - d6 0 1", "e5d6", "4k3/8/3P4/8/8/8/8/4K3", 0},
        // The side to move moves the other side's piece.
        {"4k3/8/8/8/8/8/3p4/4K3 w - - 0 1", "d2d1", "4k3/8/8/8/8/8/8/3pK3", 1},
        // A move onto its own square keeps the piece, or promotes it.
        {"4k3/8/8/8/8/8/8/4K1N1 w - - 0 1", "g1g1", "4k3/8/8/8/8/8/8/4K1N1", 1},
        {"4k3/8/8/8/8/8/8/4K1N1 w - - 0 1", "g1g1r", "4k3/8/8/8/8/8/8/4K1R1", 1},
        // A move from an empty square empties dst; a promotion there puts a
        // new piece of the mover's colour on it.
        {"4k3/8/8/8/8/8/8/4K1n1 w - - 0 1", "a3g1", "4k3/8/8/8/8/8/8/4K3", 1},
        {"4k3/8/8/8/8/8/8/4K3 b - - 0 1", "a3a1q", "4k3/8/8/8/8/8/8/q3K3", 1},
        // A king on e1 of the wrong colour does not castle.
        {"4K3/8/8/8/8/8/8/4k2R b K - 0 1", "e1g1", "4K3/8/8/8/8/8/8/6kR", 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.fen) + " " + c.move);
        Board b = board_from(c.fen);
        const Board before = b;
        Move m = move_from(c.move);
        Undo undo;
        play(&b, m, &undo);
        char fen[100];
        board_to_fen(&b, fen);
        EXPECT_EQ(std::string(fen).substr(0, std::strlen(c.after) + 1), std::string(c.after) + " ");
        EXPECT_EQ(b.color, before.color ^ BLACK);
        undo_move(&b, &m, &undo);
        EXPECT_TRUE(board_is_consistent(&b));
        EXPECT_EQ(board_equal(&b, &before), c.round_trips == 1);
    }
}

TEST(MakeMove, ChildKeyGuessIsExactWhenOnlyTheTwoSquaresChange) {
    // move_child_keys leaves out rights, en passant and the rook: on every
    // other move its guess must be the keys do_move gives.
    std::mt19937 rng(77);
    int exact = 0, guessed = 0;
    for (const char *f : walk_starts()) {
        Board b = board_from(f);
        for (int ply = 0; ply < 60; ply++) {
            Move moves[MAX_MOVES];
            int n = gen_moves(&b, moves);
            if (n == 0) break;
            for (int i = 0; i < n; i++) {
                uint64_t hash, pawn_hash;
                move_child_keys(&b, &moves[i], &hash, &pawn_hash);
                Board after = b;
                make_move(&after, &moves[i]);
                int others = 0;
                for (int sq = 0; sq < 64; sq++)
                    others += sq != moves[i].src && sq != moves[i].dst &&
                              after.squares[sq] != b.squares[sq];
                guessed++;
                if (others || after.castle != b.castle || after.ep) continue;
                exact++;
                EXPECT_EQ(hash, after.hash) << f << " " << move_text(moves[i]);
                EXPECT_EQ(pawn_hash, after.pawn_hash) << f << " " << move_text(moves[i]);
            }
            // Walk on along a legal move, so that positions vary.
            Move legal[MAX_MOVES];
            int k = gen_legal_moves(&b, legal);
            if (k == 0) break;
            make_move(&b, &legal[rng() % k]);
        }
    }
    EXPECT_GT(exact, guessed / 2);
}

TEST(MakeMove, KeysMatchTheSamePositionLoadedFromFen) {
    // Moves and FEN loading agree on every key: castling, ep and colour terms included.
    struct Case {
        const char *start;
        const char *moves;
        const char *result;
    };
    const Case cases[] = {
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "e2e4 c7c5 g1f3",
         "rnbqkbnr/pp1ppppp/8/2p5/4P3/5N2/PPPP1PPP/RNBQKB1R b KQkq - 0 1"},
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "e1g1 e8c8", "2kr3r/8/8/8/8/8/8/R4RK1 w - - 0 1"},
        {"4k3/8/8/8/5p2/8/4P3/4K3 w - - 0 1", "e2e4", "4k3/8/8/8/4Pp2/8/8/4K3 b - e3 0 1"},
        {"4k3/8/8/8/5p2/8/4P3/4K3 w - - 0 1", "e2e4 f4e3", "4k3/8/8/8/8/4p3/8/4K3 w - - 0 1"},
        {"r3k2r/1P6/8/8/8/8/8/4K3 w kq - 0 1", "b7a8q", "Q3k2r/8/8/8/8/8/8/4K3 b k - 0 1"},
    };
    for (const Case &c : cases) {
        Board b = board_from(c.start);
        std::string moves = c.moves;
        size_t pos = 0;
        while (pos < moves.size()) {
            size_t end = moves.find(' ', pos);
            if (end == std::string::npos) end = moves.size();
            Move m = move_from(moves.substr(pos, end - pos).c_str());
            make_move(&b, &m);
            pos = end + 1;
        }
        Board expected = board_from(c.result);
        EXPECT_TRUE(board_equal(&b, &expected)) << c.moves;
        EXPECT_EQ(b.hash, expected.hash) << c.moves;
        EXPECT_EQ(b.pawn_hash, expected.pawn_hash) << c.moves;
    }
}

TEST(MoveText, ReadingTable) {
    struct Case {
        const char *text;
        int src, dst, promotion;
    };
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
    const Case cases[] = {
        {{12, 28, 0}, "e2e4"},       {{52, 60, QUEEN}, "e7e8q"},        {{52, 60, ROOK}, "e7e8r"},
        {{52, 60, BISHOP}, "e7e8b"}, {{52, 60, KNIGHT}, "e7e8n"},       {{52, 60, KING}, "e7e8"},
        {{52, 60, PAWN}, "e7e8"},    {{52, 60, BLACK | QUEEN}, "e7e8"}, {{0, 63, 0}, "a1h8"},
    };
    for (const Case &c : cases) {
        char text[6];
        std::memset(text, 'x', sizeof text);
        move_to_string(&c.move, text);
        EXPECT_STREQ(text, c.text);
    }
}

TEST(MoveText, RoundTripBothWays) {
    const char letters[] = {0, 'n', 'b', 'r', 'q'};
    const int kinds[] = {0, KNIGHT, BISHOP, ROOK, QUEEN};
    int bad = 0;
    for (int src = 0; src < 64; src++)
        for (int dst = 0; dst < 64; dst++)
            for (int p = 0; p < 5; p++) {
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
    for (const char *bad :
         {"e2e5", "e7e5", "z9z9", "", "e2", "e2e4q", "E2E4", "e2e4 ", "e1g1", "a0a0"}) {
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
    EXPECT_EQ(move_parse_legal(&c, "e1h1", &m), 0);
}

// Every legal move's text, in both castling forms, is its own and reads back
// as that move, where a castle's king square is also a king step's (b1c1
// with the rook on a1, f1g1 with the rook on h1) as where it is not.
TEST(MoveText, EveryLegalMoveReadsBackFromItsText) {
    const char *const fens[] = {
        "4k3/8/8/8/8/8/8/RK6 w Q - 0 1",          "4k3/8/8/8/8/8/8/5K1R w K - 0 1",
        "4k3/8/8/8/8/8/8/5KR1 w K - 0 1",         "1r4kr/8/8/8/8/8/8/1R4KR w KQkq - 0 1",
        "rk6/8/8/8/8/8/8/4K3 b q - 0 1",          "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1",
        "1rk3r1/8/8/8/8/8/8/1RK3R1 w KQkq - 0 1",
    };
    const int saved = move_chess960();
    for (const char *fen : fens) {
        for (int chess960 : {0, 1}) {
            SCOPED_TRACE(std::string(fen) + (chess960 ? ", Chess960" : ""));
            move_set_chess960(chess960);
            Board b;
            std::string why;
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
    if (!move_parse_legal(&board, coord, &move)) return "";
    Board before = board;
    char text[16];
    notate_move(&board, &move, text);
    EXPECT_TRUE(board_equal(&board, &before)) << fen << " " << coord;
    return text;
}

struct SanCase {
    const char *fen;
    const char *coord;
    const char *san;
};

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
    ASSERT_TRUE(move_parse_legal(&board, "g1f3", &move));
    testing::internal::CaptureStdout();
    print_move(&board, &move);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Nf3");
}

TEST(SanInput, TableOfCasesReadsBack) {
    for (const SanCase &c : SAN_CASES) {
        Board board = load(c.fen);
        Board before = board;
        Move expected, move{0, 0, 0};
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
        ASSERT_GT(n, 0) << fen;
        std::set<std::string> seen;
        for (int i = 0; i < n; i++) {
            char text[16];
            notate_move(&board, &legal[i], text);
            EXPECT_LE(std::string(text).size(), 7u) << fen << " " << text;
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
    while (start < copy.size()) {
        size_t end = copy.find(' ', start);
        if (end == std::string::npos) end = copy.size();
        Move move;
        EXPECT_TRUE(move_parse_legal(&board, copy.substr(start, end - start).c_str(), &move));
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
        EXPECT_EQ(text, c.text);
        Board expected = after_moves(c.reached);
        EXPECT_TRUE(board_equal(&board, &expected)) << "\"" << c.text << "\"";
    }
}
} // namespace
