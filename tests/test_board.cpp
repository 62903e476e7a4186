// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <random>
#include <set>
#include <string>

#include "bb.h"
#include "board.h"
#include "test_support.h"
#include "util.h"

namespace {
// Key of the starting position with White to move and all four rights. Other expected keys below
// are built from it by xoring one term out and another in.
constexpr uint64_t START_KEY = 0x9dc81a670557d675ULL;
// Key after 1. e2e4: Black to move, and the en-passant term for file e is included although no
// black pawn can capture on e3.
constexpr uint64_t E2E4_KEY = 0xdc75595516aa40f3ULL;
const char *const START_FEN = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

// Returns the board whether or not the text loaded completely. The result of loading is asked for
// separately through board_load_fen_checked, so cut-short texts can use this helper too.
Board loaded(const char *fen) {
    Board b;
    std::memset(&b, 0x5A, sizeof b); // loading must overwrite every field
    board_load_fen(&b, fen);
    return b;
}

// Counts from the square array and not from the bitboards, so comparing it with a popcount of
// b.all tests one representation against the other.
int piece_count(const Board &b) {
    int n = 0;
    for (int sq = 0; sq < 64; sq++) n += b.squares[sq] != EMPTY;
    return n;
}
} // namespace

TEST(Keys, DrawnFromTheFixedGenerator) {
    // Values of the first, some middle and the last of the 793 draws.
    EXPECT_EQ(HASH_COLOR, 0x4f5ec1a4710cd0efULL);
    EXPECT_EQ(HASH_CASTLE[0], 0xc3bccc224c62e2b1ULL);
    EXPECT_EQ(HASH_CASTLE[15], 0x510d013fb3f3ae47ULL);
    EXPECT_EQ(HASH_EP[0], 0x119c589eea360d36ULL);
    EXPECT_EQ(HASH_EP[7], 0x69bf6e442a4bd7b9ULL);
    EXPECT_EQ(HASH_WHITE_PAWN[0], 0x0b6d9b506c238798ULL);
    EXPECT_EQ(HASH_WHITE_QUEEN[27], 0x57297cf52280ea52ULL);
    EXPECT_EQ(HASH_BLACK_KING[63], 0xe06085bf43500dbcULL);
    // Named tables are the rows of the per-piece table.
    EXPECT_EQ(&HASH_BLACK_KNIGHT[0], &HASH_PIECE[BLACK | KNIGHT][0]);
    EXPECT_EQ(&HASH_WHITE_ROOK[5], &HASH_PIECE[WHITE | ROOK][5]);

    // Replaying the generator from its fixed initial state gives all 793 keys
    // in draw order: colour, castling, en passant, then square by square.
    uint32_t z = 0, w = 0;
    prng_state(&z, &w);
    prng_set_state(0x433072E9u, 0x8EEEE9FBu);
    int mismatches = 0;
    mismatches += bb_random() != HASH_COLOR;
    for (uint64_t k : HASH_CASTLE) mismatches += bb_random() != k;
    for (uint64_t k : HASH_EP) mismatches += bb_random() != k;
    for (int sq = 0; sq < 64; sq++)
        for (int kind = PAWN; kind <= KING; kind++) {
            mismatches += bb_random() != HASH_PIECE[WHITE | kind][sq];
            mismatches += bb_random() != HASH_PIECE[BLACK | kind][sq];
        }
    // Then Chess960's rook files b to g, white's first; a and h have none.
    for (const auto &side : HASH_CASTLE_FILE) {
        mismatches += side[0] != 0 || side[7] != 0;
        for (int file = 1; file < 7; file++) mismatches += bb_random() != side[file];
    }
    prng_set_state(z, w);
    EXPECT_EQ(mismatches, 0);

    std::set<uint64_t> keys = {HASH_COLOR};
    for (uint64_t k : HASH_CASTLE) keys.insert(k);
    for (uint64_t k : HASH_EP) keys.insert(k);
    for (int kind = PAWN; kind <= KING; kind++)
        for (int sq = 0; sq < 64; sq++) {
            keys.insert(HASH_PIECE[WHITE | kind][sq]);
            keys.insert(HASH_PIECE[BLACK | kind][sq]);
        }
    EXPECT_EQ(keys.size(), 793u);
}

TEST(Chess960Fen, RightsReadInEitherFormAndWrittenAsXFen) {
    // After loading and dropping what the pieces cannot have: the rights,
    // their rooks' files (white's king side, queen side, then black's; '-'
    // for none), and the castling field written back.
    struct Case {
        std::string fen;
        FenCastling castling;
        const char *files;
        const char *written;
    };
    const std::string s = "nrbqkrbn/pppppppp/8/8/8/8/PPPPPPPP/NRBQKRBN w ";
    const std::string inner = "1k2r2r/8/8/8/8/8/8/1K2R2R w ";
    const Case cases[] = {
        // A start with the king on the e-file: X-FEN's KQkq are its rooks,
        // the standard game's the empty corners.
        {s + "KQkq - 0 1", FEN_XFEN, "fbfb", "KQkq"},
        {s + "FBfb - 0 1", FEN_XFEN, "fbfb", "KQkq"},
        {s + "FBfb - 0 1", FEN_STANDARD, "fbfb", "KQkq"},
        {s + "KQkq - 0 1", FEN_STANDARD, "----", "-"},
        // Off the e-file KQkq has one reading.
        {"bqnb1rkr/pp3ppp/3ppn2/2p5/5P2/P2P4/NPP1P1PP/BQ1BNRKR w KQkq - 0 1", FEN_STANDARD, "hfhf",
         "KQkq"},
        {"bqnb1rkr/pp3ppp/3ppn2/2p5/5P2/P2P4/NPP1P1PP/BQ1BNRKR w HFhf - 0 1", FEN_XFEN, "hfhf",
         "KQkq"},
        // An inner rook's right keeps its letter.
        {inner + "Ee - 0 1", FEN_XFEN, "e-e-", "Ee"},
        {inner + "Kk - 0 1", FEN_XFEN, "h-h-", "Kk"},
        {inner + "KEk - 0 1", FEN_XFEN, "e-h-", "Ek"},
        // A letter on a square without the side's rook, or beyond the king.
        {inner + "Cc - 0 1", FEN_XFEN, "----", "-"},
        {"4k3/8/8/8/8/8/8/RK5R w A - 0 1", FEN_XFEN, "-a--", "Q"},
        {"4k3/8/8/8/8/8/8/K6R w AH - 0 1", FEN_XFEN, "h---", "K"},
        // The standard game, in both forms.
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", FEN_STANDARD, "haha", "KQkq"},
        {"r3k2r/8/8/8/8/8/8/R3K2R w HAha - 0 1", FEN_STANDARD, "haha", "KQkq"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.fen);
        Board b;
        ASSERT_EQ(board_load_fen_checked(&b, c.fen.c_str(), c.castling), 1);
        board_drop_impossible_rights(&b);
        EXPECT_TRUE(board_is_consistent(&b));
        std::string files;
        for (int right = 0; right < 4; right++)
            files +=
                (b.castle & (1 << right)) ? static_cast<char>('a' + b.castle_rook[right] % 8) : '-';
        EXPECT_EQ(files, c.files);
        char fen[100];
        board_to_fen(&b, fen);
        std::string field = fen;
        field = field.substr(field.find(' ') + 3);
        EXPECT_EQ(field.substr(0, field.find(' ')), c.written);
        // What is written reads back as the same position.
        Board again;
        board_load_fen_checked(&again, fen, FEN_XFEN);
        board_drop_impossible_rights(&again);
        EXPECT_EQ(again.hash, b.hash);
        EXPECT_EQ(again.castle, b.castle);
    }
}

TEST(Chess960Fen, OnlyRightsOffTheCornersChangeTheKeys) {
    // The usual start in Shredder-FEN is the usual start, key and all, as is
    // every position whose rooks stand on the a- and h-files; a right with an
    // inner rook is a position of its own.
    Board reset, shredder;
    board_reset(&reset);
    ASSERT_EQ(board_load_fen_checked(&shredder,
                                     "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w HAha - 0 1"),
              1);
    EXPECT_EQ(shredder.hash, reset.hash);
    EXPECT_EQ(shredder.hash, 0x9dc81a670557d675ULL);
    Board d_king = board_from("r2k3r/8/8/8/8/8/8/R2K3R w KQkq - 0 1", FEN_XFEN);
    Board none = board_from("r2k3r/8/8/8/8/8/8/R2K3R w - - 0 1", FEN_XFEN);
    EXPECT_EQ(d_king.hash, none.hash ^ HASH_CASTLE[0] ^ HASH_CASTLE[CASTLE_ALL]);
    Board e_right = board_from("1k2r2r/8/8/8/8/8/8/1K2R2R w Ee - 0 1", FEN_XFEN);
    Board h_right = board_from("1k2r2r/8/8/8/8/8/8/1K2R2R w Hh - 0 1", FEN_XFEN);
    EXPECT_EQ(e_right.hash ^ h_right.hash, HASH_CASTLE_FILE[0][4] ^ HASH_CASTLE_FILE[1][4]);
    EXPECT_NE(HASH_CASTLE_FILE[0][4], HASH_CASTLE_FILE[1][4]);
}

TEST(Board, ResetGivesTheStartingPosition) {
    Board b;
    board_reset(&b);
    // This comes to 24000: 4000 for the pawns and pieces, and 20000 for the king, which counts as
    // material like the rest.
    const int material = 8 * 100 + 2 * 320 + 2 * 330 + 2 * 500 + 900 + 20000;
    EXPECT_EQ(b.white_material, material);
    EXPECT_EQ(b.black_material, material);
    // The pawns on their home rank give 5+10+10-20-20+10+10+5 = 10 and the king 0, so the other
    // pieces make up -105. Both sides get the same sum because Black's tables are White's mirrored
    // by rank.
    EXPECT_EQ(b.white_position, -95);
    EXPECT_EQ(b.black_position, -95);
    EXPECT_EQ(b.color, WHITE);
    EXPECT_EQ(b.castle, 15);
    EXPECT_EQ(b.ep, 0u);
    EXPECT_EQ(b.hash, START_KEY);
    // The pawn key holds the terms of pawns and kings of both colours and nothing else: no side to
    // move, castling or en-passant term enters it. Squares 4 and 60 are e1 and e8.
    uint64_t pawn_key = HASH_WHITE_KING[4] ^ HASH_BLACK_KING[60];
    for (int f = 0; f < 8; f++) pawn_key ^= HASH_WHITE_PAWN[8 + f] ^ HASH_BLACK_PAWN[48 + f];
    EXPECT_EQ(b.pawn_hash, pawn_key);
    // Bit 0 is a1, bit 7 is h1 and bit 63 is h8. The knights on b1 and g1 are therefore bits 1 and
    // 6, which is 0x42, and a shift by 56 moves a first-rank pattern to the eighth.
    EXPECT_EQ(b.all, 0xFFFF00000000FFFFULL);
    EXPECT_EQ(b.white, 0xFFFFULL);
    EXPECT_EQ(b.black, 0xFFFF000000000000ULL);
    EXPECT_EQ(b.white_pawns, 0xFF00ULL);
    EXPECT_EQ(b.black_pawns, 0x00FF000000000000ULL);
    EXPECT_EQ(b.white_knights, 0x42ULL);
    EXPECT_EQ(b.black_bishops, 0x24ULL << 56);
    EXPECT_EQ(b.white_rooks, 0x81ULL);
    EXPECT_EQ(b.black_queens, 1ULL << 59);
    EXPECT_EQ(b.white_kings, 1ULL << 4);
    EXPECT_EQ(b.black_kings, 1ULL << 60);
    EXPECT_EQ(b.squares[0], WHITE | ROOK);
    EXPECT_EQ(b.squares[3], WHITE | QUEEN);
    EXPECT_EQ(b.squares[60], BLACK | KING);
    EXPECT_EQ(b.squares[62], BLACK | KNIGHT);
    EXPECT_TRUE(board_is_consistent(&b));
}

TEST(Board, ClearIsEmptyWithAllRightsAndZeroKeys) {
    Board b;
    std::memset(&b, 0x77, sizeof b);
    board_clear(&b);
    Board zero;
    std::memset(&zero, 0, sizeof zero);
    zero.castle = CASTLE_ALL;
    const uint8_t corners[4] = {7, 0, 63, 56}; // h1, a1, h8, a8
    std::memcpy(zero.castle_rook, corners, sizeof corners);
    // The standard game's tables: its keys, and each corner ending its right.
    for (int rights = 0; rights < 16; rights++) zero.castle_keys[rights] = HASH_CASTLE[rights];
    for (uint8_t &keep : zero.castle_keep) keep = CASTLE_ALL;
    zero.castle_keep[7] = CASTLE_ALL & ~CASTLE_WHITE_KING;
    zero.castle_keep[0] = CASTLE_ALL & ~CASTLE_WHITE_QUEEN;
    zero.castle_keep[63] = CASTLE_ALL & ~CASTLE_BLACK_KING;
    zero.castle_keep[56] = CASTLE_ALL & ~CASTLE_BLACK_QUEEN;
    EXPECT_TRUE(board_equal(&b, &zero));
    EXPECT_EQ(b.castle, 15);
    EXPECT_EQ(b.hash, 0u);
    EXPECT_EQ(b.pawn_hash, 0u);
    EXPECT_TRUE(board_is_consistent(&b));
}

TEST(Board, SetAndRemoveRestoresEveryField) {
    Board b, saved;
    board_reset(&b);
    saved = b;
    board_set(&b, 28, WHITE | KNIGHT);
    EXPECT_EQ(b.white_knights, 0x42ULL | (1ULL << 28));
    EXPECT_EQ(b.white_material, saved.white_material + 320);
    // Adding a piece xors in one term, and removing it xors the same term again, which cancels it.
    // This is what lets the key return exactly to its saved value.
    EXPECT_EQ(b.hash, saved.hash ^ HASH_WHITE_KNIGHT[28]);
    EXPECT_EQ(b.pawn_hash, saved.pawn_hash); // knights stay out of the pawn key
    board_set(&b, 28, EMPTY);
    EXPECT_TRUE(board_equal(&b, &saved));
    board_set(&b, 36, EMPTY); // already empty
    EXPECT_TRUE(board_equal(&b, &saved));
    // Setting a piece that is already there must not count it twice: adding without taking off
    // first would raise White's material by 500 and xor the rook out of the key.
    board_set(&b, 0, WHITE | ROOK); // the piece already there
    EXPECT_TRUE(board_equal(&b, &saved));
}

// A piece is set directly on an occupied square, without emptying it first. board_set has to take
// off every term of the old piece, of the other colour here, before it adds those of the new one.
TEST(Board, ReplacingAPieceSwapsItsTerms) {
    Board b;
    board_clear(&b);
    board_set(&b, 35, BLACK | PAWN);
    Board before = b;
    board_set(&b, 35, WHITE | QUEEN);
    EXPECT_EQ(b.hash, before.hash ^ HASH_BLACK_PAWN[35] ^ HASH_WHITE_QUEEN[35]);
    // Only the black pawn's term goes, as a queen has none in the pawn key. The board held just
    // that pawn, so the pawn key is back at zero.
    EXPECT_EQ(b.pawn_hash, before.pawn_hash ^ HASH_BLACK_PAWN[35]);
    EXPECT_EQ(b.black_material, before.black_material - 100);
    EXPECT_EQ(b.white_material, before.white_material + 900);
    EXPECT_EQ(b.black_position, before.black_position - POSITION_BLACK_PAWN[35]);
    EXPECT_EQ(b.white_position, before.white_position + POSITION_WHITE_QUEEN[35]);
    EXPECT_EQ(b.black_pawns, 0u);
    EXPECT_EQ(b.black, 0u);
    EXPECT_EQ(b.white_queens, 1ULL << 35);
    EXPECT_EQ(b.all, 1ULL << 35);
    EXPECT_TRUE(board_is_consistent(&b));
}

TEST(Board, RandomSetSequencesStayConsistent) {
    // EMPTY and the six kinds in each colour, where the second colour's codes are the first's plus
    // 16. Twelve of the thirteen codes place a piece, so the board soon holds about 59 of the 64,
    // far more than a game could, and board_set has to cope with it.
    static const int codes[13] = {EMPTY, 1, 2, 3, 4, 5, 6, 17, 18, 19, 20, 21, 22};
    // The seed is fixed, so a failing step number leads to the same sequence on the next run.
    std::mt19937 rng(5);
    Board b;
    board_clear(&b);
    for (int i = 0; i < 20000; i++) {
        board_set(&b, static_cast<int>(rng() % 64), codes[rng() % 13]);
        // The full check runs on steps 0, 97, 194 and so on up to 19982. The last 17 steps come
        // after it, hence the separate check behind the loop.
        if (i % 97 == 0) { ASSERT_TRUE(board_is_consistent(&b)) << "step " << i; }
    }
    ASSERT_TRUE(board_is_consistent(&b));
    // board_set leaves castling, side and en passant as they were, so emptying all squares must
    // give exactly a cleared board. A rounding or sign slip in a running sum would remain visible
    // here.
    for (int sq = 0; sq < 64; sq++) board_set(&b, sq, EMPTY);
    Board empty;
    board_clear(&empty);
    EXPECT_TRUE(board_equal(&b, &empty));
}

// Each case damages one aspect of a sound board, so a check that is dropped from
// board_is_consistent shows up under that case's name.
TEST(Board, ConsistencyCheckSeesCorruption) {
    Board good;
    board_reset(&good);
    struct Corruption {
        const char *what;
        // A plain function pointer is enough because the lambdas capture nothing; one that
        // captured would not convert.
        void (*apply)(Board *);
    };
    const Corruption cases[] = {
        {"hash", [](Board *b) { b->hash ^= 1; }},
        {"pawn_hash", [](Board *b) { b->pawn_hash ^= 1; }},
        {"square without bitboards", [](Board *b) { b->squares[20] = WHITE | PAWN; }},
        {"piece bitboard", [](Board *b) { b->white_rooks ^= 1; }},
        {"all", [](Board *b) { b->all ^= 1ULL << 30; }},
        {"material", [](Board *b) { b->black_material += 1; }},
        {"position", [](Board *b) { b->white_position -= 1; }},
        {"castle without key", [](Board *b) { b->castle = 3; }},
        {"ep without key", [](Board *b) { b->ep = 1ULL << 20; }},
        {"colour without key", [](Board *b) { b->color = BLACK; }},
        {"bad piece code", [](Board *b) { b->squares[0] = 7; }},
        // Values out of their range, with keys that would match them.
        {"colour that is no colour",
         [](Board *b) {
             // The key is changed as for a real switch of side, so the hash alone cannot reveal
             // this value. The range of the colour has to be checked by itself.
             b->color = 1;
             board_xor_keys(b, HASH_COLOR);
         }},
        {"castle beyond the four rights", [](Board *b) { b->castle = 16 | CASTLE_ALL; }},
        {"two en-passant squares",
         [](Board *b) {
             // Squares 20 and 21 are e3 and f3. The key gets the term of file e, which fits the
             // lower bit, so what is left to notice is that two bits are set.
             b->ep = (1ULL << 20) | (1ULL << 21);
             board_xor_keys(b, HASH_EP[4]);
         }},
    };
    for (const Corruption &c : cases) {
        // A fresh copy for each case keeps one corruption from hiding or causing the failure of
        // the next.
        Board b = good;
        c.apply(&b);
        EXPECT_FALSE(board_is_consistent(&b)) << c.what;
        // The comparison is held to the same list: every field changed above must also make two
        // boards unequal.
        EXPECT_FALSE(board_equal(&b, &good)) << c.what;
    }
}

TEST(Board, PieceSquareTables) {
    // White tables read from White's side; black ones are mirrored by rank only.
    EXPECT_EQ(POSITION_WHITE_PAWN[8], 5);
    // Index 11 is d2: a pawn still at home in the centre costs 20, while the one on d7 at index 51
    // gains 50.
    EXPECT_EQ(POSITION_WHITE_PAWN[11], -20);
    EXPECT_EQ(POSITION_WHITE_PAWN[51], 50);
    EXPECT_EQ(POSITION_WHITE_PAWN[18], -10);
    EXPECT_EQ(POSITION_WHITE_KNIGHT[27], 20);
    EXPECT_EQ(POSITION_WHITE_KNIGHT[0], -50);
    EXPECT_EQ(POSITION_WHITE_KNIGHT[33], 5);
    EXPECT_EQ(POSITION_WHITE_BISHOP[9], 5);
    EXPECT_EQ(POSITION_WHITE_BISHOP[17], 10);
    EXPECT_EQ(POSITION_WHITE_BISHOP[43], 10);
    EXPECT_EQ(POSITION_WHITE_ROOK[3], 5);
    EXPECT_EQ(POSITION_WHITE_ROOK[48], 5);
    EXPECT_EQ(POSITION_WHITE_ROOK[49], 10);
    EXPECT_EQ(POSITION_WHITE_ROOK[16], -5);
    EXPECT_EQ(POSITION_WHITE_QUEEN[24], 0); // a4: the asymmetric row
    // The two ends of this row differ, a4 with 0 and h4 with -5. Such a row is needed to tell a
    // mirror by rank from a turn of the board, which would also swap the files.
    EXPECT_EQ(POSITION_WHITE_QUEEN[31], -5);
    EXPECT_EQ(POSITION_WHITE_QUEEN[17], 5); // b3
    EXPECT_EQ(POSITION_WHITE_QUEEN[22], 0); // g3
    EXPECT_EQ(POSITION_WHITE_QUEEN[10], 5); // c2
    EXPECT_EQ(POSITION_WHITE_KING[6], 30);
    EXPECT_EQ(POSITION_WHITE_KING[4], 0);
    EXPECT_EQ(POSITION_WHITE_KING[59], -50);
    EXPECT_EQ(POSITION_BLACK_KING[60], 0);
    EXPECT_EQ(POSITION_BLACK_KING[62], 30);
    EXPECT_EQ(POSITION_BLACK_QUEEN[32], 0); // a5 mirrors a4, files not swapped
    EXPECT_EQ(POSITION_BLACK_QUEEN[39], -5);
    // This row reads the same from both ends, so it pins the values but cannot show whether files
    // were swapped. The queen's rows and the loop below do that.
    const int row[8] = {5, 10, 10, -20, -20, 10, 10, 5};
    for (int f = 0; f < 8; f++) {
        EXPECT_EQ(POSITION_WHITE_PAWN[8 + f], row[f]);
        EXPECT_EQ(POSITION_BLACK_PAWN[48 + f], row[f]);
    }
    // Xor with 56 flips the three rank bits and keeps the file: 32 (a5) becomes 24 (a4), and 60
    // (e8) becomes 4 (e1).
    for (int kind = PAWN; kind <= KING; kind++)
        for (int sq = 0; sq < 64; sq++)
            EXPECT_EQ(POSITION[BLACK | kind][sq], POSITION[WHITE | kind][sq ^ 56])
                << kind << " " << sq;
    EXPECT_EQ(MATERIAL[PAWN], 100);
    EXPECT_EQ(MATERIAL[KNIGHT], 320);
    EXPECT_EQ(MATERIAL[BISHOP], 330);
    EXPECT_EQ(MATERIAL[ROOK], 500);
    EXPECT_EQ(MATERIAL[QUEEN], 900);
    // The king outweighs all else a side can own: nine queens, two rooks, two bishops and two
    // knights come to 10400.
    EXPECT_EQ(MATERIAL[KING], 20000);
}

TEST(Board, PrintDiagram) {
    Board b;
    board_reset(&b);
    // The pawn is moved by two plain sets, so side to move and en passant stay as after a reset.
    // The diagram shows squares only.
    board_set(&b, 12, EMPTY);
    board_set(&b, 28, WHITE | PAWN);
    // Capturing has to begin before the print, and fetching the text ends it. Without the fetch,
    // stdout would stay redirected.
    testing::internal::CaptureStdout();
    board_print(&b);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "rnbqkbnr\n"
                                                      "pppppppp\n"
                                                      "........\n"
                                                      "........\n"
                                                      "....P...\n"
                                                      "........\n"
                                                      "PPPP.PPP\n"
                                                      "RNBQKBNR\n"
                                                      "\n");
}

TEST(Fen, StartPositionEqualsReset) {
    Board reset;
    board_reset(&reset);
    Board b = loaded(START_FEN);
    EXPECT_TRUE(board_equal(&b, &reset));
    EXPECT_EQ(b.hash, START_KEY);
    // This loads over a board that is already filled, so nothing of the earlier position may add
    // up with the new one.
    EXPECT_EQ(board_load_fen_checked(&b, START_FEN), 1);
}

TEST(Fen, SideCastlingAndEnPassantKeys) {
    const char *placement = "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR";
    // The joined string is a temporary that lives until the end of the full expression, which is
    // long enough because loading finishes within it.
    Board after = loaded((std::string(placement) + " b KQkq e3 0 1").c_str());
    EXPECT_EQ(after.color, BLACK);
    EXPECT_EQ(after.ep, 1ULL << 20);
    EXPECT_EQ(after.castle, 15);
    EXPECT_EQ(after.hash, E2E4_KEY);

    Board no_castle = loaded((std::string(placement) + " b - e3 0 1").c_str());
    EXPECT_EQ(no_castle.castle, 0);
    EXPECT_EQ(no_castle.ep, 1ULL << 20);
    // Going from rights 15 to 0 takes out one castling term and puts in the other. Having no
    // rights is a keyed state of its own, not the absence of a term.
    EXPECT_EQ(no_castle.hash, E2E4_KEY ^ HASH_CASTLE[15] ^ HASH_CASTLE[0]);

    Board nothing = loaded((std::string(placement) + " b - - 0 1").c_str());
    EXPECT_EQ(nothing.ep, 0u);
    // Square 20 is e3, whose file is 20 % 8 = 4. En-passant keys go by file alone, and no
    // en-passant square means no term.
    EXPECT_EQ(nothing.hash, no_castle.hash ^ HASH_EP[4]);

    struct Case {
        const char *tail;
        int castle;
        uint64_t key;
    };
    // The letters add up as K = 1, Q = 2, k = 4 and q = 8, in whatever order they come: "qK" gives
    // 8 + 1 = 9. The plain loader checks neither that a double push could have left the en-passant
    // square nor that its rank suits the side to move.
    const Case cases[] = {
        {" w KQkq -", 15, START_KEY},
        {" b KQkq -", 15, START_KEY ^ HASH_COLOR},
        {" w - -", 0, START_KEY ^ HASH_CASTLE[0] ^ HASH_CASTLE[15]},
        {" w KQ -", 3, START_KEY ^ HASH_CASTLE[3] ^ HASH_CASTLE[15]},
        {" w kq -", 12, START_KEY ^ HASH_CASTLE[12] ^ HASH_CASTLE[15]},
        {" w qK -", 9, START_KEY ^ HASH_CASTLE[9] ^ HASH_CASTLE[15]},
        {" w KQkq a6", 15, START_KEY ^ HASH_EP[0]}, // any square is taken
        {" w KQkq h3", 15, START_KEY ^ HASH_EP[7]},
        {" w KQkq e9", 15, START_KEY}, // not a square
        {" w KQkq i3", 15, START_KEY},
        {" w KQkq - 0 1 moves e2e4 e7e5", 15, START_KEY}, // trailing text ignored
    };
    for (const Case &c : cases) {
        std::string fen = std::string("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR") + c.tail;
        Board b = loaded(fen.c_str());
        EXPECT_EQ(b.castle, c.castle) << fen;
        EXPECT_EQ(b.hash, c.key) << fen;
        EXPECT_TRUE(board_is_consistent(&b)) << fen;
    }
}

// Loading keeps what it has read up to the stop. A stop before the side is read leaves White to
// move with all four rights, the state of a cleared board; once the side is read, the rights start
// at none and grow letter by letter.
TEST(Fen, StopsAtTheFirstUnusableCharacter) {
    struct Case {
        const char *fen;
        int pieces; // pieces on the board afterwards
        int color;
        int castle;
        bool ep;
        // 1 needs the placement, side, castling and en-passant fields; the counters may be
        // missing.
        int complete; // board_load_fen_checked's result
    };
    // The piece count shows where loading stopped: "rnbqkbnr/ppp0pppp" gives 8 + 3 = 11, and a 9
    // as the third rank leaves the 16 men before it.
    const Case cases[] = {
        // Last rank with seven squares: stops at the space, all 31 pieces placed.
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBN w KQkq - 0 1", 31, WHITE, 15, false, 0},
        // Seven ranks only.
        {"8/8/8/8/8/8/k6K w - -", 2, WHITE, 15, false, 0},
        // A 9 or a 0 ends loading where it stands.
        {"rnbqkbnr/pppppppp/9/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 16, WHITE, 15, false, 0},
        {"rnbqkbnr/ppp0pppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 11, WHITE, 15, false, 0},
        {"rnbqkbnr/pppxpppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 11, WHITE, 15, false, 0},
        // Text ends inside the placement.
        {"rnbqkbnr/pppp", 12, WHITE, 15, false, 0},
        {"", 0, WHITE, 15, false, 0},
        // Side to move neither w nor b.
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR x KQkq - 0 1", 32, WHITE, 15, false, 0},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR ", 32, WHITE, 15, false, 0},
        // Text ends right after the side: no castling field, so no rights.
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b", 32, BLACK, 0, false, 0},
        // A bad castling character keeps the rights read before it.
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQxkq - 0 1", 32, WHITE, 3, false, 0},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b kX e3 0 1", 32, BLACK, 4, false, 0},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w 1 - 0 1", 32, WHITE, 0, false, 0},
        // Complete loads, with and without counters or an en-passant square.
        {"8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - -", 10, WHITE, 0, false, 1},
        {"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1", 32, BLACK, 15, true, 1},
    };
    for (const Case &c : cases) {
        Board b = loaded(c.fen);
        EXPECT_EQ(piece_count(b), c.pieces) << c.fen;
        EXPECT_EQ(b.color, c.color) << c.fen;
        EXPECT_EQ(b.castle, c.castle) << c.fen;
        EXPECT_EQ(b.ep != 0, c.ep) << c.fen;
        EXPECT_TRUE(board_is_consistent(&b)) << c.fen;
        // This board is left unfilled on purpose of the comparison below: both loaders must give
        // the same position, even for a text that ends in a result of 0.
        Board again;
        EXPECT_EQ(board_load_fen_checked(&again, c.fen), c.complete) << c.fen;
        EXPECT_TRUE(board_equal(&again, &b)) << c.fen;
    }
}

TEST(Fen, PlacementStopsBeforeLeavingTheBoard) {
    // Each of these would put a piece past file h or below rank 1.
    struct Case {
        const char *fen;
        int pieces;
    };
    // A run of empty squares must fit in its rank just as a piece must. In "54p" the 4 would reach
    // 9 files, so loading stops before the p; in "p8" one piece is placed and the 8 no longer
    // fits.
    const Case cases[] = {
        {"ppppppppp/8/8/8/8/8/8/8 w - - 0 1", 8}, {"8p/8/8/8/8/8/8/8 w - - 0 1", 0},
        {"54p/8/8/8/8/8/8/8 w - - 0 1", 0},       {"p8/8/8/8/8/8/8/8 w - - 0 1", 1},
        {"8/8/8/8/8/8/8/8/P w - - 0 1", 0},       {"8/8/8/8/8/8/8/K7/kq w - - 0 1", 1},
        {"8/8/8/8/8/8/8/RNBQKBNRR w - - 0 1", 8}, {"8/8/8/8/8/8/8/7K1 w - - 0 1", 1},
    };
    for (const Case &c : cases) {
        Board b = loaded(c.fen);
        EXPECT_EQ(piece_count(b), c.pieces) << c.fen;
        EXPECT_EQ(std::popcount(b.all), c.pieces) << c.fen;
        // The fields after the squares were not written by a stray piece.
        EXPECT_EQ(b.color, WHITE) << c.fen;
        // Rights of 15 also show that loading stopped inside the placement: reading on to the "-"
        // would have made them 0.
        EXPECT_EQ(b.castle, 15) << c.fen;
        EXPECT_EQ(b.ep, 0u) << c.fen;
        EXPECT_TRUE(board_is_consistent(&b)) << c.fen;
        Board again;
        // Even a surplus that adds no piece, such as the final 1 in "7K1", makes the load
        // incomplete.
        EXPECT_EQ(board_load_fen_checked(&again, c.fen), 0) << c.fen;
    }
}

TEST(Fen, WriteAndReadBack) {
    // The texts must come back character for character, so each ends in "0 1" and lists its rights
    // in the order KQkq. The one with d6 and Black to move shows that the writer puts out the
    // stored square without judging it.
    const char *fens[] = {
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
        "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
        "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
        "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
        "rnbqkb1r/pp1p1ppp/2p5/4P3/2B5/8/PPP1NnPP/RNBQK2R w KQkq - 0 1",
        "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 1",
        "rnbqkbnr/ppp1pppp/8/3pP3/8/8/PPPP1PPP/RNBQKBNR b Kq d6 0 1",
        "4k3/8/8/8/8/8/8/4K3 b - - 0 1",
    };
    for (const char *fen : fens) {
        Board b = loaded(fen);
        // A placement takes at most 64 letters and 7 slashes, and " w KQkq e3 0 1" adds 14, so 85
        // characters and the terminator fit.
        char text[128];
        board_to_fen(&b, text);
        EXPECT_STREQ(text, fen);
        Board back = loaded(text);
        EXPECT_TRUE(board_equal(&back, &b)) << fen;
    }
}

// The strict reader of the command line and the suites: what it takes is the
// plain loader's position after the clean-up of impossible rights; anything
// else is refused with its fault named.
TEST(Fen, StrictReaderTakesSoundFensAndNamesTheFault) {
    // The second text is read by the plain loader and says what must be left after clean-up. Four
    // or six fields are taken, with spaces or tabs in any number between them.
    const struct {
        const char *fen, *plain;
    } sound[] = {
        {"4k3/8/8/8/8/8/8/4K3 w - -", "4k3/8/8/8/8/8/8/4K3 w - -"},
        {"  4k3/8/8/8/8/8/8/4K3\tb  -  -  12 40 ", "4k3/8/8/8/8/8/8/4K3 b - -"},
        // The en-passant square a double push left stays; castling rights
        // without their pieces go.
        {"rnbqkbnr/pppp1ppp/8/8/3Pp3/8/PPP1PPPP/RNBQKBNR b KQkq d3 0 2",
         "rnbqkbnr/pppp1ppp/8/8/3Pp3/8/PPP1PPPP/RNBQKBNR b KQkq d3"},
        {"4k3/8/8/8/8/8/8/4K3 w KQkq - 0 1", "4k3/8/8/8/8/8/8/4K3 w - -"},
        // In check is fine for the side to move.
        {"4k3/8/8/8/8/8/8/4r1K1 w - -", "4k3/8/8/8/8/8/8/4r1K1 w - -"},
    };
    for (const auto &c : sound) {
        Board b;
        std::string why;
        // A refused text ends the test here, because comparing the board only makes sense after a
        // successful read.
        ASSERT_TRUE(board_load_fen_strict(&b, c.fen, &why)) << c.fen << ": " << why;
        Board plain = loaded(c.plain);
        EXPECT_TRUE(board_equal(&b, &plain)) << c.fen;
    }
    // Several of these pass the plain loader, such as e3 with White to move or a board without
    // kings. In the last one the white rook on e1 looks straight at e8 with White to move, whereas
    // the accepted "4r1K1 w" only leaves the mover in check.
    const struct {
        const char *fen, *why;
    } faulty[] = {
        {"4k3/8/8/8/8/8/8/4K3 w - - 0", "field count"},
        {"4k3/8/8/8/8/8/8/4K3 w - - 0 1 e1e2", "field count"},
        {"4k3/8/8/8/8/8/8/4K3 w - - 0 x", "counters"},
        {"4k3/8/8/8/8/8/8/4K3 w - - -1 1", "counters"},
        {"4k3/8/8/8/8/8/8/4K3 W - -", "side to move"},
        {"4k3/8/8/8/8/8/8/4K3 w QQ -", "castling rights"},
        {"4k3/8/8/8/8/8/8/4K3 w KQkqK -", "castling rights"},
        {"4k3/8/8/8/8/8/8/4K3 w - zz", "en-passant square"},
        {"4k3/8/8/8/8/8/8/4K3 w - e3", "en-passant square"},
        {"4k3/8/8/8/8/8/8/4K3 b - e6", "en-passant square"},
        {"4k3/8/8/8/8/8/8/4K3 w - e6x", "en-passant square"},
        {"4k3/8/8/8/8/8/8/3XK3 w - -", "placement"},
        {"4k3/8/8/8/8/8/4K3 w - -", "placement"},
        {"4k2/8/8/8/8/8/8/4K3 w - -", "placement"},
        {"8/8/8/8/8/8/8/8 w - -", "white has no king"},
        {"4k3/8/8/8/8/8/8/3KK3 w - -", "white has 2 kings"},
        {"4k3/8/8/8/8/8/8/4R1K1 w - -", "the side to move can take the king"},
    };
    for (const auto &c : faulty) {
        Board b;
        std::string why;
        EXPECT_FALSE(board_load_fen_strict(&b, c.fen, &why)) << c.fen;
        // The whole text is compared, including the number of kings, so rewording a message in the
        // reader needs the same change here.
        EXPECT_EQ(why, c.why) << c.fen;
    }
}

namespace {
// What must remain after board_drop_impossible_rights, not what the text says or the loader sets.
// For example "R2K3R" loads with 15 and keeps only Black's 12, as the white king is on d1.
struct RightsCase {
    const char *fen;
    int castle; // rights kept
    // f6 is 5 * 8 + 5 = 45. It is kept when f5 holds the black pawn and f6 and f7 are empty, and
    // dropped when the pawn still stands on f7, when a knight occupies f6 or when the wrong side
    // is to move.
    int ep;     // en-passant square kept, -1 for none
};

// A placement cut short loads with all four rights (castle 15) but without
// the rooks; castling then put a rook on h1 that was never there when taken
// back. Made-up en-passant squares made the capture remove or restore pawns
// that did not exist.
const RightsCase RIGHTS_CASES[] = {
    {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQK QBwNR Kkq - 0 1",
     CASTLE_WHITE_QUEEN | CASTLE_BLACK_KING | CASTLE_BLACK_QUEEN, -1},
    {"r3k2r/8/8/8/8/8/8/R3K1N1 w KQkq - 0 1",
     CASTLE_WHITE_QUEEN | CASTLE_BLACK_KING | CASTLE_BLACK_QUEEN, -1},
    // A king off the e-file between its rooks: Chess960's rights, kept.
    {"r3k2r/8/8/8/8/8/8/R2K3R w KQkq - 0 1", CASTLE_ALL, -1},
    {"r3k2r/8/8/8/8/8/8/RK5R w KQkq - 0 1", CASTLE_ALL, -1},
    // Off the e-file, a right needs its rook on its side of the king.
    {"r3k2r/8/8/8/8/8/8/K6R w KQkq - 0 1",
     CASTLE_WHITE_KING | CASTLE_BLACK_KING | CASTLE_BLACK_QUEEN, -1},
    {"r3k2r/8/8/8/8/8/8/R3K1R1 w Gkq - 0 1",
     CASTLE_WHITE_KING | CASTLE_BLACK_KING | CASTLE_BLACK_QUEEN, -1},
    {"r3k2r/8/8/8/8/8/8/R3K1N1 w Gkq - 0 1", CASTLE_BLACK_KING | CASTLE_BLACK_QUEEN, -1},
    {"r3k2r/8/8/8/8/8/8/R3K3 w Bkq - 0 1", CASTLE_BLACK_KING | CASTLE_BLACK_QUEEN, -1},
    {"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1", CASTLE_ALL, 20},
    {"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR w KQkq e3 0 1", CASTLE_ALL, -1},
    {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq e3 0 1", CASTLE_ALL, -1},
    {"rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3", CASTLE_ALL, 45},
    {"rnbqkbnr/ppp1pppp/8/3pP3/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3", CASTLE_ALL, -1},
    {"rnbqkbnr/ppp1p1pp/5n2/3pPp2/8/8/PPPP1PPP/RNBQKBN1 w Kkq f6 0 3",
     CASTLE_BLACK_KING | CASTLE_BLACK_QUEEN, -1},
};
} // namespace

TEST(FuzzRegressions, ImpossibleRightsAreDroppedAndMovesRoundTrip) {
    for (const RightsCase &c : RIGHTS_CASES) {
        SCOPED_TRACE(c.fen);
        Board b;
        board_load_fen(&b, c.fen);
        // The clean-up has to come before the round trip of moves, since move making takes the
        // rights and the en-passant square at their word.
        board_drop_impossible_rights(&b);
        EXPECT_EQ(b.castle, c.castle);
        // The test for a negative square comes first because a shift by -1 is undefined.
        EXPECT_EQ(b.ep, c.ep < 0 ? 0 : 1ULL << c.ep);
        EXPECT_TRUE(board_is_consistent(&b));
        // A second pass finds nothing to drop: one call is enough, and 0 is the answer for an
        // unchanged board.
        EXPECT_EQ(board_drop_impossible_rights(&b), 0);
        EXPECT_EQ(first_broken_round_trip(&b), "");
    }
}

TEST(FuzzRegressions, RealPositionsKeepTheirKeys) {
    // Rights that the pieces can have are left alone, so the book's keys hold.
    Board b;
    board_load_fen(&b, "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1");
    // e3 stays although no black pawn can capture there. Dropping it would xor HASH_EP[4] out of
    // the key, and the book would no longer find the position after e2e4.
    EXPECT_EQ(board_drop_impossible_rights(&b), 0);
    EXPECT_EQ(b.hash, 0xdc75595516aa40f3ULL);
    board_reset(&b);
    EXPECT_EQ(board_drop_impossible_rights(&b), 0);
}

namespace {
// 26 white queens, a white king and a bishop: more white men than a side
// can have.
const char *const MANY_QUEENS = "QQQQQQQk/Q5QQ/Q6Q/Q6Q/Q6Q/Q6Q/Q6Q/KQQQQQQB w - - 0 1";
} // namespace
TEST(FuzzRegressions, LoadingStopsAtASeventeenthManOfAColour) {
    Board b;
    EXPECT_EQ(board_load_fen_checked(&b, MANY_QUEENS), 0);
    // White's men run 7, 10, 12, 14 and 16 over the first five ranks, and the queen on a3 would be
    // the seventeenth. The limit is per colour, as the black king is on the board as well. The
    // white king comes later in the text, so the board is consistent without one.
    EXPECT_EQ(std::popcount(b.white), 16);
    EXPECT_TRUE(board_is_consistent(&b));
    // Sixteen of each still load.
    EXPECT_EQ(
        board_load_fen_checked(&b, "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"), 1);
}
