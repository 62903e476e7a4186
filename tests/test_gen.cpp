// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <bit>
#include <random>
#include <string>
#include <vector>

#include "board.h"
#include "gen.h"
#include "move.h"
#include "move_text.h"
#include "test_support.h"

namespace {
std::string text_of(const Move *moves, int n) {
    std::string out;
    for (int i = 0; i < n; i++) {
        char t[6];
        move_to_string(&moves[i], t);
        if (i) out += ' ';
        out += t;
    }
    return out;
}

std::string white_moves(const Board &b) {
    Move m[MAX_MOVES];
    return text_of(m, gen_white_moves(&b, m));
}
std::string legal_moves(Board b) {
    Move m[MAX_MOVES];
    return text_of(m, gen_legal_moves(&b, m));
}

bool contains(const std::string &list, const char *move) {
    return (" " + list + " ").find(std::string(" ") + move + " ") != std::string::npos;
}

// A plain square-by-square generator written from the rules, used as an
// oracle for the bitboard generator's lists and their order.
namespace ref {
int file(int sq) {
    return sq & 7;
}
bool on(int r, int f) {
    return r >= 0 && r < 8 && f >= 0 && f < 8;
}
int color_of(int piece) {
    return piece & BLACK;
}

const int KNIGHT_D[8][2] = {{1, 2}, {2, 1}, {-1, 2}, {-2, 1}, {1, -2}, {2, -1}, {-1, -2}, {-2, -1}};
const int KING_D[8][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}, {1, 1}, {1, -1}, {-1, 1}, {-1, -1}};
const int DIAG[4][2] = {{1, 1}, {1, -1}, {-1, 1}, {-1, -1}};
const int LINE[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};

// Squares a piece of `kind` on `sq` reaches (sliders stop at the first piece, included).
std::vector<bool> reach(const Board &b, int sq, int kind) {
    std::vector<bool> out(64, false);
    int r = sq / 8, f = sq % 8;
    auto steps = [&](const int(*d)[2], int n) {
        for (int i = 0; i < n; i++)
            if (on(r + d[i][0], f + d[i][1])) out[(r + d[i][0]) * 8 + f + d[i][1]] = true;
    };
    auto rays = [&](const int(*d)[2]) {
        for (int i = 0; i < 4; i++)
            for (int rr = r + d[i][0], ff = f + d[i][1]; on(rr, ff); rr += d[i][0], ff += d[i][1]) {
                out[rr * 8 + ff] = true;
                if (b.squares[rr * 8 + ff] != EMPTY) break;
            }
    };
    if (kind == KNIGHT) steps(KNIGHT_D, 8);
    if (kind == KING) steps(KING_D, 8);
    if (kind == BISHOP || kind == QUEEN) rays(DIAG);
    if (kind == ROOK || kind == QUEEN) rays(LINE);
    return out;
}

// The moves of `color` onto squares where `target(dst)` holds: pawns' two
// diagonal sets (toward a first for white, toward h first for black), then
// knights, bishops, rooks, queens, king; without promotions.
template <typename T> std::vector<Move> attacks(const Board &b, int color, T target) {
    std::vector<Move> out;
    int pawn = color | PAWN;
    for (int pass = 0; pass < 2; pass++)
        for (int t = 0; t < 64; t++) {
            // pass 0: the 7-step diagonal, pass 1: the 9-step one.
            int src = color == WHITE ? t - (pass ? 9 : 7) : t + (pass ? 9 : 7);
            bool edge_ok = color == WHITE ? (pass ? file(t) != 0 : file(t) != 7)
                                          : (pass ? file(t) != 7 : file(t) != 0);
            if (src >= 0 && src < 64 && edge_ok && b.squares[src] == pawn && target(t))
                out.push_back({static_cast<uint8_t>(src), static_cast<uint8_t>(t), 0});
        }
    for (int kind = KNIGHT; kind <= KING; kind++)
        for (int src = 0; src < 64; src++) {
            if (b.squares[src] != (color | kind)) continue;
            std::vector<bool> r = reach(b, src, kind);
            for (int t = 0; t < 64; t++)
                if (r[t] && target(t))
                    out.push_back({static_cast<uint8_t>(src), static_cast<uint8_t>(t), 0});
        }
    return out;
}

bool attacked(const Board &b, int sq, int by) {
    return !attacks(b, by, [&](int t) { return t == sq; }).empty();
}

std::vector<Move> moves(const Board &b, int color) {
    std::vector<Move> out;
    int them = color ^ BLACK;
    auto push = [&](int src, int dst, bool may_promote) {
        bool last = color == WHITE ? dst >= 56 : dst < 8;
        if (may_promote && last) {
            for (int p : {QUEEN, ROOK, BISHOP, KNIGHT})
                out.push_back({static_cast<uint8_t>(src), static_cast<uint8_t>(dst),
                               static_cast<uint8_t>(p)});
        } else {
            out.push_back({static_cast<uint8_t>(src), static_cast<uint8_t>(dst), 0});
        }
    };
    int pawn = color | PAWN, up = color == WHITE ? 8 : -8;
    for (int t = 0; t < 64; t++) { // single pushes
        int src = t - up;
        if (src >= 0 && src < 64 && b.squares[src] == pawn && b.squares[t] == EMPTY)
            push(src, t, true);
    }
    for (int t = 0; t < 64; t++) { // double pushes onto rank 4 / rank 5
        int src = t - 2 * up;
        bool rank_ok = color == WHITE ? t / 8 == 3 : t / 8 == 4;
        if (rank_ok && b.squares[src] == pawn && b.squares[t - up] == EMPTY &&
            b.squares[t] == EMPTY)
            push(src, t, false);
    }
    for (int pass = 0; pass < 2; pass++)
        for (int t = 0; t < 64; t++) {
            int src = color == WHITE ? t - (pass ? 9 : 7) : t + (pass ? 9 : 7);
            bool edge_ok = color == WHITE ? (pass ? file(t) != 0 : file(t) != 7)
                                          : (pass ? file(t) != 7 : file(t) != 0);
            bool enemy =
                (b.squares[t] != EMPTY && color_of(b.squares[t]) == them) || b.ep == (1ULL << t);
            if (src >= 0 && src < 64 && edge_ok && b.squares[src] == pawn && enemy)
                push(src, t, true);
        }
    for (int kind = KNIGHT; kind <= KING; kind++)
        for (int src = 0; src < 64; src++) {
            if (b.squares[src] != (color | kind)) continue;
            std::vector<bool> r = reach(b, src, kind);
            for (int t = 0; t < 64; t++)
                if (r[t] && (b.squares[t] == EMPTY || color_of(b.squares[t]) == them))
                    push(src, t, false);
        }
    int base = color == WHITE ? 0 : 56;
    int king_right = color == WHITE ? CASTLE_WHITE_KING : CASTLE_BLACK_KING;
    int queen_right = color == WHITE ? CASTLE_WHITE_QUEEN : CASTLE_BLACK_QUEEN;
    auto empty = [&](int sq) { return b.squares[base + sq] == EMPTY; };
    if ((b.castle & king_right) && empty(5) && empty(6) && !attacked(b, base + 4, them) &&
        !attacked(b, base + 5, them))
        push(base + 4, base + 6, false);
    if ((b.castle & queen_right) && empty(1) && empty(2) && empty(3) &&
        !attacked(b, base + 3, them) && !attacked(b, base + 4, them))
        push(base + 4, base + 2, false);
    return out;
}
} // namespace ref

std::string text_of(const std::vector<Move> &moves) {
    return text_of(moves.data(), static_cast<int>(moves.size()));
}

// The six perft positions and positions reached from them by random legal play.
const std::vector<Board> &sample_positions() {
    static std::vector<Board> positions;
    if (!positions.empty()) return positions;
    std::mt19937 rng(31337);
    for (const PerftPosition &p : PERFT_POSITIONS) {
        for (int game = 0; game < 12; game++) {
            Board b = board_from(p.fen);
            random_play(&b, 60, &rng, nullptr, &positions);
        }
    }
    return positions;
}
} // namespace

TEST(Generation, StartingPositionOrder) {
    Board b;
    board_reset(&b);
    const char *expected = "a2a3 b2b3 c2c3 d2d3 e2e3 f2f3 g2g3 h2h3 a2a4 b2b4 c2c4 d2d4 e2e4 f2f4 "
                           "g2g4 h2h4 b1a3 b1c3 g1f3 g1h3";
    Move m[MAX_MOVES];
    EXPECT_EQ(text_of(m, gen_moves(&b, m)), expected);
    EXPECT_EQ(legal_moves(b), expected);
    EXPECT_EQ(has_legal_moves(&b), 20);
}

TEST(Generation, BlackOrderAfterE2E4) {
    Board b = board_from("rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1");
    Move m[MAX_MOVES], black[MAX_MOVES];
    int n = gen_moves(&b, m);
    EXPECT_EQ(text_of(m, n),
              "a7a6 b7b6 c7c6 d7d6 e7e6 f7f6 g7g6 h7h6 a7a5 b7b5 c7c5 d7d5 e7e5 f7f5 "
              "g7g5 h7h5 b8a6 b8c6 g8f6 g8h6");
    EXPECT_EQ(text_of(black, gen_black_moves(&b, black)), text_of(m, n));
    // White's list is available whoever is to move.
    EXPECT_EQ(white_moves(b),
              "a2a3 b2b3 c2c3 d2d3 f2f3 g2g3 h2h3 e4e5 a2a4 b2b4 c2c4 d2d4 f2f4 g2g4 "
              "h2h4 f2e3 d2e3 b1a3 b1c3 g1e2 g1f3 g1h3 f1e2 f1d3 f1c4 f1b5 f1a6 d1e2 d1f3 d1g4 "
              "d1h5 e1e2");
}

TEST(Generation, PawnRules) {
    struct Case {
        const char *fen;
        const char *pawn_moves;
    };
    const Case cases[] = {
        // Promotions: push, then capture toward a, then toward h; queen, rook, bishop, knight.
        {"r1n4k/1P6/8/8/8/8/8/7K w - - 0 1",
         "b7b8q b7b8r b7b8b b7b8n b7a8q b7a8r b7a8b b7a8n b7c8q b7c8r b7c8b b7c8n"},
        {"7k/8/8/8/8/8/1p6/R1N4K b - - 0 1",
         "b2b1q b2b1r b2b1b b2b1n b2c1q b2c1r b2c1b b2c1n b2a1q b2a1r b2a1b b2a1n"},
        // Double push blocked two squares ahead, or no push at all.
        {"4k3/8/8/8/4p3/8/4P3/4K3 w - - 0 1", "e2e3"},
        {"4k3/8/8/8/8/4n3/4P3/4K3 w - - 0 1", ""},
        {"4k3/4p3/4N3/8/8/8/8/4K3 b - - 0 1", ""},
        // En passant comes out as a capture onto the ep square.
        {"4k3/8/8/Pp6/8/8/8/4K3 w - b6 0 1", "a5a6 a5b6"},
        {"4k3/8/8/pP6/8/8/8/4K3 w - a6 0 1", "b5b6 b5a6"},
        {"4k3/8/8/8/Pp6/8/8/4K3 b - a3 0 1", "b4b3 b4a3"},
        // No wrap-around from one edge to the other.
        {"4k3/p7/8/7P/8/8/8/4K3 w - - 0 1", "h5h6"},
        {"4k3/8/8/8/P6p/8/8/4K3 w - - 0 1", "a4a5"},
        {"4k3/8/8/p7/8/7P/8/4K3 b - - 0 1", "a5a4"},
        {"4k3/8/8/7p/P7/8/8/4K3 b - - 0 1", "h5h4"},
        // Captures: white lists toward a before toward h, black toward h before toward a.
        {"4k3/8/8/2p1p3/3P4/8/8/4K3 w - - 0 1", "d4d5 d4c5 d4e5"},
        {"4k3/8/8/3p4/2P1P3/8/8/4K3 b - - 0 1", "d5d4 d5e4 d5c4"},
    };
    for (const Case &c : cases) {
        Board b = board_from(c.fen);
        Move m[MAX_MOVES];
        int n = b.color ? gen_black_pawn_moves(&b, m) : gen_white_pawn_moves(&b, m);
        EXPECT_EQ(text_of(m, n), c.pawn_moves) << c.fen;
    }
}

TEST(Generation, CastlingRules) {
    struct Case {
        const char *fen;
        const char *castles;   // gen_*_king_castles of the side to move
        const char *legal_has; // a castling move that must be legal, or ""
    };
    const Case cases[] = {
        {"4k3/8/8/8/8/8/8/4K2R w K - 0 1", "e1g1", "e1g1"},
        {"4k3/8/8/8/8/8/8/R3K2R w KQ - 0 1", "e1g1 e1c1", "e1c1"},
        {"4k3/8/8/8/8/8/8/R3K2R w - - 0 1", "", ""},
        {"4k3/8/8/8/8/8/8/R3K2R w Q - 0 1", "e1c1", "e1c1"},
        // The landing square is not tested here: g1 attacked still lists e1g1.
        {"4k1r1/8/8/8/8/8/8/4K2R w K - 0 1", "e1g1", ""},
        // The crossed square or the king's own square attacked: not listed.
        {"4kr2/8/8/8/8/8/8/4K2R w K - 0 1", "", ""},
        {"4r2k/8/8/8/8/8/8/4K2R w K - 0 1", "", ""},
        {"3rk3/8/8/8/8/8/8/R3K3 w Q - 0 1", "", ""},
        // b1 must be empty but may be attacked.
        {"1r2k3/8/8/8/8/8/8/R3K3 w Q - 0 1", "e1c1", "e1c1"},
        {"4k3/8/8/8/8/8/8/RN2K3 w Q - 0 1", "", ""},
        {"4k3/8/8/8/8/8/8/4K1NR w K - 0 1", "", ""},
        // A pawn attacks an empty square: e2 covers f1.
        {"4k3/8/8/8/8/8/4p3/4K2R w K - 0 1", "", ""},
        // The rights are trusted: no rook needed.
        {"4k3/8/8/8/8/8/8/4K3 w K - 0 1", "e1g1", ""},
        // Black, king side first.
        {"r3k2r/8/8/8/8/8/8/4K3 b kq - 0 1", "e8g8 e8c8", "e8g8"},
        {"r3k2r/8/8/8/8/8/8/4KR2 b kq - 0 1", "e8c8", "e8c8"},
        {"r3k2r/8/8/8/8/8/8/3RK3 b kq - 0 1", "e8g8", "e8g8"},
        {"r3k2r/8/8/8/8/8/8/1R2K3 b q - 0 1", "e8c8", "e8c8"},
        {"r3k2r/8/8/8/8/8/8/4K3 b KQ - 0 1", "", ""},
    };
    for (const Case &c : cases) {
        Board b = board_from(c.fen);
        Move m[MAX_MOVES];
        int n = b.color ? gen_black_king_castles(&b, m) : gen_white_king_castles(&b, m);
        EXPECT_EQ(text_of(m, n), c.castles) << c.fen;
        std::string legal = legal_moves(b);
        if (*c.legal_has) { EXPECT_TRUE(contains(legal, c.legal_has)) << c.fen; }
        // A listed castling move that lands in check is dropped by the legality filter.
        if (std::string(c.castles) == "e1g1" && !*c.legal_has && b.squares[7] == (WHITE | ROOK)) {
            EXPECT_FALSE(contains(legal, "e1g1")) << c.fen;
        }
    }
}

TEST(Generation, Chess960CastlingRules) {
    // Rights that name their rooks' files (read as X-FEN). Every castle but
    // the standard squares' is written as the king taking its rook; all of
    // its squares, the landing one too, are tested by the generator.
    struct Case {
        const char *fen;
        const char *castles; // gen_*_king_castles of the side to move
    };
    const Case cases[] = {
        // King b1: queen side it moves right, king side five files.
        {"4k3/8/8/8/8/8/8/RK2R3 w AE - 0 1", "b1e1 b1a1"},
        // A queen behind the castling rook sees c1 once the rook is lifted.
        {"1r2k3/8/8/8/8/8/8/qR1K4 w B - 0 1", ""},
        {"1r2k3/8/8/8/8/8/8/nR1K4 w B - 0 1", "d1b1"},
        // Every square of the king's way counts, the landing one too.
        {"4k3/8/8/8/8/8/5r2/RK2R3 w AE - 0 1", "b1a1"},
        {"4k3/8/8/8/8/8/6r1/RK2R3 w AE - 0 1", "b1a1"},
        {"4k3/8/8/8/8/8/3r4/R2K4 w A - 0 1", ""},
        // The rook may be attacked; its landing square must be empty.
        {"4k3/8/8/8/8/8/r7/R2K4 w A - 0 1", "d1a1"},
        {"4k3/8/8/8/8/8/8/RK1N4 w A - 0 1", ""},
        // King or rook already on its landing square.
        {"4k3/8/8/8/8/8/8/6KR w H - 0 1", "g1h1"},
        {"4k3/8/8/8/8/8/8/4KR2 w F - 0 1", "e1f1"},
        {"4k3/8/8/8/8/8/8/3RK3 w D - 0 1", "e1d1"},
        // The other rook on the king's landing square blocks.
        {"rkr5/8/8/8/8/8/8/4K3 b ac - 0 1", "b8c8"},
        // The inner rook's right: the outer rook stays, and blocks nothing.
        {"4k3/8/8/8/8/8/8/1K2R2R w E - 0 1", "b1e1"},
        {"4k3/8/8/8/8/8/8/1K2RR2 w E - 0 1", ""},
        // The standard squares keep their form, also beside a Chess960 right.
        {"4k3/8/8/8/8/8/8/1R2K2R w HB - 0 1", "e1g1 e1b1"},
        {"r3k2r/8/8/8/8/8/8/4K3 b kq - 0 1", "e8g8 e8c8"},
    };
    for (const Case &c : cases) {
        Board b = board_from(c.fen, FEN_XFEN);
        Move m[MAX_MOVES];
        int n = b.color ? gen_black_king_castles(&b, m) : gen_white_king_castles(&b, m);
        EXPECT_EQ(text_of(m, n), c.castles) << c.fen;
        // The generator has judged them whole: each is legal, and the
        // counting shortcut agrees with the list.
        std::string legal = legal_moves(b);
        for (int i = 0; i < n; i++) EXPECT_TRUE(contains(legal, move_text(m[i]).c_str())) << c.fen;
        Move all[MAX_MOVES];
        EXPECT_EQ(gen_count_legal(&b), gen_legal_moves(&b, all)) << c.fen;
    }
}

TEST(Generation, SideFunctionsAndGenericForms) {
    for (const PerftPosition &p : PERFT_POSITIONS) {
        const char *f = p.fen;
        Board b = board_from(f);
        Move a[MAX_MOVES], c[MAX_MOVES];
        // gen_moves dispatches on colour.
        b.color = BLACK;
        EXPECT_EQ(text_of(a, gen_moves(&b, a)), text_of(c, gen_black_moves(&b, c))) << f;
        b.color = WHITE;
        EXPECT_EQ(text_of(a, gen_moves(&b, a)), text_of(c, gen_white_moves(&b, c))) << f;
        // The whole side is the per-kind lists one after the other.
        for (int color : {WHITE, BLACK}) {
            int n = 0;
            if (color == WHITE) {
                n += gen_white_pawn_moves(&b, c + n);
                n += gen_white_knight_moves(&b, c + n);
                n += gen_white_bishop_moves(&b, c + n);
                n += gen_white_rook_moves(&b, c + n);
                n += gen_white_queen_moves(&b, c + n);
                n += gen_white_king_moves(&b, c + n);
                n += gen_white_king_castles(&b, c + n);
                EXPECT_EQ(text_of(c, n), text_of(a, gen_white_moves(&b, a))) << f;
            } else {
                n += gen_black_pawn_moves(&b, c + n);
                n += gen_black_knight_moves(&b, c + n);
                n += gen_black_bishop_moves(&b, c + n);
                n += gen_black_rook_moves(&b, c + n);
                n += gen_black_queen_moves(&b, c + n);
                n += gen_black_king_moves(&b, c + n);
                n += gen_black_king_castles(&b, c + n);
                EXPECT_EQ(text_of(c, n), text_of(a, gen_black_moves(&b, a))) << f;
            }
        }
        // Per-kind functions are the generic forms with own pieces excluded.
        EXPECT_EQ(text_of(a, gen_white_knight_moves(&b, a)),
                  text_of(c, gen_knight_moves(c, b.white_knights, ~b.white)));
        EXPECT_EQ(text_of(a, gen_black_bishop_moves(&b, a)),
                  text_of(c, gen_bishop_moves(c, b.black_bishops, ~b.black, b.all)));
        EXPECT_EQ(text_of(a, gen_white_rook_moves(&b, a)),
                  text_of(c, gen_rook_moves(c, b.white_rooks, ~b.white, b.all)));
        EXPECT_EQ(text_of(a, gen_black_queen_moves(&b, a)),
                  text_of(c, gen_queen_moves(c, b.black_queens, ~b.black, b.all)));
        EXPECT_EQ(text_of(a, gen_white_king_moves(&b, a)),
                  text_of(c, gen_king_moves(c, b.white_kings, ~b.white)));
    }
    // Generic forms: sources ascending, each source's targets ascending.
    Move m[MAX_MOVES];
    EXPECT_EQ(text_of(m, gen_knight_moves(m, (1ULL << 0) | (1ULL << 63), ~0ULL)),
              "a1c2 a1b3 h8g6 h8f7");
    EXPECT_EQ(text_of(m, gen_rook_moves(m, 1ULL << 0, ~0ULL, (1ULL << 1) | (1ULL << 16))),
              "a1b1 a1a2 a1a3");
    EXPECT_EQ(text_of(m, gen_king_moves(m, 1ULL << 7, ~(1ULL << 6))), "h1g2 h1h2");
}

TEST(Generation, MatchesReferenceOnManyPositions) {
    // Every sample position: both colours' full lists, in order, and the
    // attack generation against the opponent's pieces and against the kings.
    int checked = 0;
    for (const Board &pos : sample_positions()) {
        Board b = pos;
        char f[128];
        board_to_fen(&b, f);
        Move m[MAX_MOVES];
        ASSERT_EQ(text_of(m, gen_white_moves(&b, m)), text_of(ref::moves(b, WHITE))) << f;
        ASSERT_EQ(text_of(m, gen_black_moves(&b, m)), text_of(ref::moves(b, BLACK))) << f;
        auto in = [](bb_t mask) { return [mask](int t) { return (mask >> t) & 1; }; };
        ASSERT_EQ(text_of(m, gen_white_attacks_against(&b, m, b.black)),
                  text_of(ref::attacks(b, WHITE, in(b.black))))
            << f;
        ASSERT_EQ(text_of(m, gen_black_attacks_against(&b, m, b.white)),
                  text_of(ref::attacks(b, BLACK, in(b.white))))
            << f;
        ASSERT_EQ(text_of(m, gen_white_checks(&b, m)),
                  text_of(ref::attacks(b, WHITE, in(b.black_kings))))
            << f;
        ASSERT_EQ(text_of(m, gen_black_checks(&b, m)),
                  text_of(ref::attacks(b, BLACK, in(b.white_kings))))
            << f;
        checked++;
    }
    EXPECT_GT(checked, 2000);
}

TEST(Generation, AttacksAgainstAMask) {
    Move m[MAX_MOVES];
    // A capture onto the last rank is listed once, without promotion.
    Board b = board_from("k6r/6P1/8/8/8/8/8/7K w - - 0 1");
    EXPECT_EQ(text_of(m, gen_white_attacks_against(&b, m, b.black)), "g7h8");
    EXPECT_EQ(m[0].promotion, 0);
    EXPECT_EQ(text_of(m, gen_attacks(&b, m)), "g7h8");
    // The ep square plays no part.
    b = board_from("4k3/8/8/Pp6/8/8/8/4K3 w - b6 0 1");
    EXPECT_EQ(gen_white_attacks_against(&b, m, b.black), 0);
    EXPECT_EQ(gen_attacks(&b, m), 0);
    // An empty square of the mask is attacked by a pawn.
    b = board_from("4k3/8/8/8/8/8/4p3/4K2R w K - 0 1");
    EXPECT_EQ(text_of(m, gen_black_attacks_against(&b, m, 0x30)), "e2f1");
    EXPECT_EQ(text_of(m, gen_black_pawn_attacks_against(&b, m, 0x38)), "e2f1 e2d1");
    // Starting position: no captures for either side.
    board_reset(&b);
    EXPECT_EQ(gen_white_attacks_against(&b, m, b.black), 0);
    EXPECT_EQ(gen_black_attacks_against(&b, m, b.white), 0);
    EXPECT_EQ(gen_white_attacks(&b, m), 0);
    EXPECT_EQ(gen_black_attacks(&b, m), 0);
    // Per-kind attack lists, sliders stopping at the first piece of either colour.
    b = board_from("4k3/8/8/3p4/8/1n3Q2/8/R3K3 w - - 0 1");
    EXPECT_EQ(
        text_of(m, gen_white_queen_attacks_against(&b, m, ~0ULL)),
        "f3d1 f3f1 f3h1 f3e2 f3f2 f3g2 f3b3 f3c3 f3d3 f3e3 f3g3 f3h3 f3e4 f3f4 f3g4 f3d5 f3f5 "
        "f3h5 f3f6 f3f7 f3f8");
    EXPECT_EQ(text_of(m, gen_white_rook_attacks_against(&b, m, b.black)), "");
    EXPECT_EQ(text_of(m, gen_white_king_attacks_against(&b, m, 0x28)), "e1d1 e1f1");
    EXPECT_EQ(text_of(m, gen_black_knight_attacks_against(&b, m, b.white)), "b3a1");
    // Mask squares of the mover's own colour are listed too.
    EXPECT_EQ(text_of(m, gen_white_knight_attacks_against(&b, m, ~0ULL)), "");
    EXPECT_EQ(text_of(m, gen_white_rook_attacks_against(&b, m, b.white)), "a1e1");
}

TEST(Legality, CheckCountsMatchAttackGeneration) {
    // The counting shortcut gives the length of the attack generation, for
    // the kings and for arbitrary masks.
    std::mt19937_64 rng(99);
    for (const Board &pos : sample_positions()) {
        Board b = pos;
        Move m[MAX_MOVES];
        int black_on_white_king = gen_black_attacks_against(&b, m, b.white_kings);
        int white_on_black_king = gen_white_attacks_against(&b, m, b.black_kings);
        ASSERT_EQ(is_check(&b), b.color ? white_on_black_king : black_on_white_king);
        ASSERT_EQ(is_illegal(&b), b.color ? black_on_white_king : white_on_black_king);
        bb_t mask = rng() & rng();
        ASSERT_EQ(count_attacks_against(&b, WHITE, mask), gen_white_attacks_against(&b, m, mask));
        ASSERT_EQ(count_attacks_against(&b, BLACK, mask), gen_black_attacks_against(&b, m, mask));
    }
}

TEST(Legality, LegalMovesAreThoseLeavingNoKingAttacked) {
    const std::vector<Board> &positions = sample_positions();
    for (size_t i = 0; i < positions.size(); i += 3) {
        Board b = positions[i], saved = positions[i];
        int us = b.color, them = b.color ^ BLACK;
        std::vector<Move> expected;
        for (const Move &mv : ref::moves(b, us)) {
            Board after = b;
            make_move(&after, &mv);
            bb_t kings = us == WHITE ? after.white_kings : after.black_kings;
            bool safe = true;
            for (int sq = 0; sq < 64; sq++)
                if (((kings >> sq) & 1) && ref::attacked(after, sq, them)) safe = false;
            if (safe) expected.push_back(mv);
        }
        Move m[MAX_MOVES];
        int n = gen_legal_moves(&b, m);
        ASSERT_EQ(text_of(m, n), text_of(expected));
        ASSERT_TRUE(board_equal(&b, &saved)); // both keys included
        ASSERT_EQ(has_legal_moves(&b), n);
        ASSERT_TRUE(board_equal(&b, &saved));
    }
}

TEST(Legality, Examples) {
    Board b;
    board_reset(&b);
    Move m[MAX_MOVES];
    EXPECT_EQ(is_check(&b), 0);
    EXPECT_EQ(is_illegal(&b), 0);
    EXPECT_EQ(gen_attacks(&b, m), 0);
    EXPECT_EQ(gen_checks(&b, m), 0);

    // Fool's mate.
    for (const char *t : {"f2f3", "e7e5", "g2g4", "d8h4"}) {
        Move mv;
        move_from_string(&mv, t);
        make_move(&b, &mv);
    }
    EXPECT_NE(is_check(&b), 0);
    EXPECT_EQ(gen_legal_moves(&b, m), 0);
    EXPECT_EQ(has_legal_moves(&b), 0);
    b.color ^= BLACK; // seen from black: black's queen gives check
    EXPECT_EQ(text_of(m, gen_checks(&b, m)), "h4e1");

    struct Case {
        const char *fen;
        int check;
        int legal;
    };
    const Case cases[] = {
        {"7k/5K2/6Q1/8/8/8/8/8 b - - 0 1", 0, 0},   // stalemate
        {"4k3/8/3N4/8/8/8/8/4R2K b - - 0 1", 2, 3}, // rook and knight: double check
        {"4k3/8/8/8/8/8/8/K3r2K w - - 0 1", 2, 0},  // two white kings, both attacked
        {"8/8/8/8/8/8/8/r7 w - - 0 1", 0, 0},       // no king, no moves
        {"4k3/8/8/8/8/8/8/r3K3 w - - 0 1", 1, 3},   // rook along the first rank
        {"4k3/8/8/8/8/8/3p4/4K3 w - - 0 1", 1, 5},  // pawn check
        // Rights that outlived their king (taken on e8 by a promotion, with a
        // second black king on b8): no castle from the empty e8 counts.
        {"rkbq3r/ppQ1p3/5n1b/3p4/8/8/8/8 b kq - 0 1", 1, 2},
    };
    for (const Case &c : cases) {
        Board p = board_from(c.fen);
        EXPECT_EQ(is_check(&p), c.check) << c.fen;
        EXPECT_EQ(has_legal_moves(&p), c.legal) << c.fen;
    }

    // A pinned bishop has no legal move.
    Board pin = board_from("4r2k/8/8/8/8/8/4B3/4K3 w - - 0 1");
    std::string legal = legal_moves(pin);
    EXPECT_EQ(legal, "e1d1 e1f1 e1d2 e1f2");
    Move mv;
    Undo undo;
    move_from_string(&mv, "e2d3");
    do_move(&pin, &mv, &undo);
    EXPECT_NE(is_illegal(&pin), 0);
    undo_move(&pin, &mv, &undo);
    move_from_string(&mv, "e1d1");
    do_move(&pin, &mv, &undo);
    EXPECT_EQ(is_illegal(&pin), 0);
    undo_move(&pin, &mv, &undo);

    // En passant that opens the rank to the king.
    Board ep = board_from("8/8/8/KPp4r/8/8/8/7k w - c6 0 1");
    EXPECT_TRUE(contains(white_moves(ep), "b5c6"));
    EXPECT_FALSE(contains(legal_moves(ep), "b5c6"));
    EXPECT_TRUE(contains(legal_moves(ep), "b5b6"));
    // The same capture without the rook is legal.
    Board ep_ok = board_from("8/8/8/KPp5/8/8/8/7k w - c6 0 1");
    EXPECT_TRUE(contains(legal_moves(ep_ok), "b5c6"));
}

TEST(Legality, CountingShortcutAgreesWithTheLegalList) {
    // Pins, checks, en passant and odd boards, then the sample positions.
    const char *fens[] = {
        "8/8/8/KPp4r/8/8/8/7k w - c6 0 1",        // en passant opens the rank
        "8/8/8/8/k2Pp2Q/8/8/3K4 b - d3 0 1",      // the same for black
        "8/8/8/4k3/2pP4/8/8/3K4 b - d3 0 1",      // en passant takes the checking pawn
        "8/6B1/8/8/3pP3/8/1k6/4K3 b - e3 0 1",    // en passant leaves a diagonal pin
        "8/8/1k6/8/3pP3/8/5B2/4K3 b - e3 0 1",    // en passant stays on the pin line
        "4k3/4r3/8/8/8/8/4R3/4K3 w - - 0 1",      // pinned rook moves along the pin
        "4k3/8/8/1b6/8/3N4/8/5K2 w - - 0 1",      // pinned knight
        "4k3/8/8/8/1b6/8/3B4/4K3 w - - 0 1",      // pinned bishop takes the pinner
        "4k3/8/3N4/8/8/8/8/4R2K b - - 0 1",       // double check
        "r3k2r/8/8/8/8/8/8/R3K1r1 w KQkq - 0 1",  // castling out of check
        "r3k2r/8/8/8/8/5q2/8/R3K2R w KQkq - 0 1", // castling through an attacked square
        "4k3/8/8/8/8/8/8/K3r2K w - - 0 1",        // two white kings
        "8/8/8/8/8/8/8/r7 w - - 0 1",             // no king
        "7k/5K2/6Q1/8/8/8/8/8 b - - 0 1",         // stalemate
        "rnb1kbnr/pppp1ppp/8/4p3/6Pq/5P2/PPPPP2P/RNBQKBNR w KQkq - 1 3", // mate
        "3k4/3r4/8/8/8/8/3P4/3K4 w - - 0 1", // pinned pawn pushes along the pin
        "3k4/8/8/8/8/2q5/3P4/4K3 w - - 0 1", // pinned pawn takes the pinner
        "4k3/8/8/8/8/8/1p6/R3K3 b Q - 0 1",  // promotions
    };
    for (const char *f : fens) {
        Board b = board_from(f), saved = b;
        Move m[MAX_MOVES];
        int expected = gen_legal_moves(&b, m);
        EXPECT_EQ(gen_count_legal(&b), expected) << f;
        EXPECT_TRUE(board_equal(&b, &saved)) << f;
    }
    for (const Board &pos : sample_positions()) {
        Board b = pos, saved = pos;
        Move m[MAX_MOVES];
        int expected = gen_legal_moves(&b, m);
        char f[128];
        board_to_fen(&b, f);
        ASSERT_EQ(gen_count_legal(&b), expected) << f;
        ASSERT_TRUE(board_equal(&b, &saved)) << f;
    }
}

namespace {
// 279 pseudo-legal moves for white (26 queens): more than a list holds. Found by a
// search for the most moves a placement can give, after the fuzz target's
// bound check; "position fen" with it and "go" overflowed the search's list.
const char *const MANY_QUEENS = "QQQQQQQk/Q5QQ/Q6Q/Q6Q/Q6Q/Q6Q/Q6Q/KQQQQQQB w - - 0 1";
} // namespace

TEST(FuzzRegressions, MoveListsOfMadeUpPositionsAreCutAtTheirSize) {
    // Placed square by square, past what loading allows.
    Board b;
    board_clear(&b);
    board_xor_keys(&b, HASH_CASTLE[b.castle] ^ HASH_CASTLE[0]);
    b.castle = 0;
    const char *p = MANY_QUEENS;
    for (int rank = 7; rank >= 0; rank--, p++) {
        for (int file = 0; file < 8; p++) {
            if (*p >= '1' && *p <= '8') {
                file += *p - '0';
                continue;
            }
            board_set(&b, rank * 8 + file++,
                      *p == 'Q'   ? WHITE | QUEEN
                      : *p == 'K' ? WHITE | KING
                      : *p == 'B' ? WHITE | BISHOP
                                  : BLACK | KING);
        }
    }
    EXPECT_EQ(std::popcount(b.white), 28);
    EXPECT_TRUE(board_is_consistent(&b));
    std::vector<Move> list(MAX_MOVES); // exactly the size: ASan sees any overrun
    EXPECT_EQ(gen_moves(&b, list.data()), MAX_MOVES);
    Board before = b;
    EXPECT_LE(gen_legal_moves(&b, list.data()), MAX_MOVES);
    EXPECT_GT(has_legal_moves(&b), 0);
    EXPECT_TRUE(board_equal(&b, &before));
}
