// SPDX-License-Identifier: GPL-3.0-or-later
// Making and taking back moves: every field and both keys, castles of the
// standard game and Chess960, promotions, en passant, the null move, moves
// that do not fit the board, and the keys guessed for prefetching.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "board.h"
#include "gen.h"
#include "move.h"
#include "move_text.h"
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
