// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The position record: a piece code per square, bitboards, incremental
// material and piece-square sums and two hash keys, all kept in step by
// board_set. Also FEN loading and the constant value tables.

#include <array>
#include <bit>
#include <cstdint>
#include <string>

#include "check.h"

using bb_t = uint64_t;

// Piece kinds (bits 0..3) and colours (bit 4); a piece is colour | kind.
constexpr int EMPTY = 0;
constexpr int PAWN = 1;
constexpr int KNIGHT = 2;
constexpr int BISHOP = 3;
constexpr int ROOK = 4;
constexpr int QUEEN = 5;
constexpr int KING = 6;
constexpr int WHITE = 0x00;
constexpr int BLACK = 0x10;

constexpr int CASTLE_WHITE_KING = 1;
constexpr int CASTLE_WHITE_QUEEN = 2;
constexpr int CASTLE_BLACK_KING = 4;
constexpr int CASTLE_BLACK_QUEEN = 8;
constexpr int CASTLE_ALL = 15;

struct Board {
    int32_t squares[64];
    int32_t color;
    int32_t castle;
    int32_t white_material;
    int32_t black_material;
    int32_t white_position;
    int32_t black_position;
    bb_t ep;
    bb_t all;
    bb_t white;
    bb_t black;
    bb_t white_pawns;
    bb_t black_pawns;
    bb_t white_knights;
    bb_t black_knights;
    bb_t white_bishops;
    bb_t black_bishops;
    bb_t white_rooks;
    bb_t black_rooks;
    bb_t white_queens;
    bb_t black_queens;
    bb_t white_kings;
    bb_t black_kings;
    uint64_t hash;
    uint64_t pawn_hash;
};

// Material value of each kind, indexed by kind (EMPTY and codes above KING are 0).
extern const int MATERIAL[16];

// Piece-square tables indexed by piece code (colour | kind) and square; rows
// of codes that are no piece are all zero. Higher is better for the owner.
using SquareTable = std::array<int, 64>;
extern const std::array<SquareTable, 32> POSITION;
extern const SquareTable &POSITION_WHITE_PAWN;
extern const SquareTable &POSITION_WHITE_KNIGHT;
extern const SquareTable &POSITION_WHITE_BISHOP;
extern const SquareTable &POSITION_WHITE_ROOK;
extern const SquareTable &POSITION_WHITE_QUEEN;
extern const SquareTable &POSITION_WHITE_KING;
extern const SquareTable &POSITION_BLACK_PAWN;
extern const SquareTable &POSITION_BLACK_KNIGHT;
extern const SquareTable &POSITION_BLACK_BISHOP;
extern const SquareTable &POSITION_BLACK_ROOK;
extern const SquareTable &POSITION_BLACK_QUEEN;
extern const SquareTable &POSITION_BLACK_KING;

// Hash keys, filled once by bb_init. HASH_PIECE is indexed by piece code and
// square (rows of non-pieces stay 0); the named tables are its rows.
extern uint64_t HASH_PIECE[32][64];
extern uint64_t (&HASH_WHITE_PAWN)[64];
extern uint64_t (&HASH_BLACK_PAWN)[64];
extern uint64_t (&HASH_WHITE_KNIGHT)[64];
extern uint64_t (&HASH_BLACK_KNIGHT)[64];
extern uint64_t (&HASH_WHITE_BISHOP)[64];
extern uint64_t (&HASH_BLACK_BISHOP)[64];
extern uint64_t (&HASH_WHITE_ROOK)[64];
extern uint64_t (&HASH_BLACK_ROOK)[64];
extern uint64_t (&HASH_WHITE_QUEEN)[64];
extern uint64_t (&HASH_BLACK_QUEEN)[64];
extern uint64_t (&HASH_WHITE_KING)[64];
extern uint64_t (&HASH_BLACK_KING)[64];
extern uint64_t HASH_CASTLE[16];
extern uint64_t HASH_EP[8];
extern uint64_t HASH_COLOR;

// Returns the address of the piece bitboard of `piece` (colour | kind, 1..22).
bb_t *board_piece_bb(Board *board, int piece);

// Tables and steps behind board_set and the moves, visible here so that every
// caller gets them inlined.
namespace board_detail {
using BoardBB = bb_t Board::*;
using BoardSum = int32_t Board::*;
constexpr std::array<BoardBB, 32> make_members() {
    std::array<BoardBB, 32> m{};
    for (auto &member : m) member = &Board::all; // non-pieces never reach a lookup
    m[WHITE | PAWN] = &Board::white_pawns;
    m[BLACK | PAWN] = &Board::black_pawns;
    m[WHITE | KNIGHT] = &Board::white_knights;
    m[BLACK | KNIGHT] = &Board::black_knights;
    m[WHITE | BISHOP] = &Board::white_bishops;
    m[BLACK | BISHOP] = &Board::black_bishops;
    m[WHITE | ROOK] = &Board::white_rooks;
    m[BLACK | ROOK] = &Board::black_rooks;
    m[WHITE | QUEEN] = &Board::white_queens;
    m[BLACK | QUEEN] = &Board::black_queens;
    m[WHITE | KING] = &Board::white_kings;
    m[BLACK | KING] = &Board::black_kings;
    return m;
}
// Member pointer per piece code: board_set reaches a piece bitboard without branching.
inline constexpr std::array<BoardBB, 32> PIECE_MEMBERS = make_members();
// The colour's bitboard and sums, indexed by piece >> 4 (0 white, 1 black).
inline constexpr BoardBB SIDE_PIECES[2] = {&Board::white, &Board::black};
inline constexpr BoardSum SIDE_MATERIAL[2] = {&Board::white_material, &Board::black_material};
inline constexpr BoardSum SIDE_POSITION[2] = {&Board::white_position, &Board::black_position};

// All ones for the codes whose keys enter pawn_hash (pawns and kings).
constexpr std::array<uint64_t, 32> make_pawn_key_mask() {
    std::array<uint64_t, 32> m{};
    m[WHITE | PAWN] = m[BLACK | PAWN] = m[WHITE | KING] = m[BLACK | KING] = ~0ULL;
    return m;
}
inline constexpr std::array<uint64_t, 32> PAWN_KEY_MASK = make_pawn_key_mask();

// Returns 1 for EMPTY and the twelve piece codes, the only codes a square holds.
inline bool valid_code(int piece) {
    return piece == EMPTY ||
           ((piece & ~0x1F) == 0 && (piece & 0x0F) >= PAWN && (piece & 0x0F) <= KING);
}

// The two keys of a position while a move changes it: the move gathers its
// terms here and writes the board's keys once.
struct Keys {
    uint64_t hash;
    uint64_t pawn_hash;
};

// XORs `key`, made of keys of `piece` (EMPTY: 0), into `hash` and, for pawns
// and kings, into `pawn_hash`: the one rule for the piece terms of both keys.
inline void xor_piece_key(Keys *k, int piece, uint64_t key) {
    k->hash ^= key;
    k->pawn_hash ^= key & PAWN_KEY_MASK[piece];
}

// Takes `piece` (not EMPTY, of colour `side` = piece >> 4) off `square`
// (sign -1) or puts it there (sign 1), in every field but squares, the keys
// going to `k`: each is an XOR or a signed sum, so one routine serves both
// directions. A caller that knows the colour at compile time gets its fields
// picked at compile time.
inline void toggle(Board *b, Keys *k, int square, int piece, int sign, int side) {
    CHECK(square >= 0 && square < 64 && piece != EMPTY && valid_code(piece) && side == piece >> 4);
    bb_t bit = 1ULL << square;
    b->all ^= bit;
    b->*SIDE_PIECES[side] ^= bit;
    b->*PIECE_MEMBERS[piece] ^= bit;
    b->*SIDE_MATERIAL[side] += sign * MATERIAL[piece & 0x0F];
    b->*SIDE_POSITION[side] += sign * POSITION[piece][square];
    xor_piece_key(k, piece, HASH_PIECE[piece][square]);
}

// Moves `piece` (not EMPTY, of colour `side`) from `from` to the empty square
// `to`: one update for both squares, in every field, the keys going to `k`.
inline void shift(Board *b, Keys *k, int from, int to, int piece, int side) {
    CHECK(from >= 0 && from < 64 && to >= 0 && to < 64 && from != to && side == piece >> 4);
    CHECK(b->squares[from] == piece && b->squares[to] == EMPTY && piece != EMPTY);
    bb_t bits = (1ULL << from) | (1ULL << to);
    b->squares[from] = EMPTY;
    b->squares[to] = piece;
    b->all ^= bits;
    b->*SIDE_PIECES[side] ^= bits;
    b->*PIECE_MEMBERS[piece] ^= bits;
    b->*SIDE_POSITION[side] += POSITION[piece][to] - POSITION[piece][from];
    xor_piece_key(k, piece, HASH_PIECE[piece][from] ^ HASH_PIECE[piece][to]);
}

// board_set with the keys going to `k`.
inline void set(Board *b, Keys *k, int square, int piece) {
    CHECK(square >= 0 && square < 64 && valid_code(piece));
    int old = b->squares[square];
    b->squares[square] = piece;
    if (old != EMPTY) toggle(b, k, square, old, -1, old >> 4);
    if (piece != EMPTY) toggle(b, k, square, piece, 1, piece >> 4);
}
} // namespace board_detail

// Makes every field 0, then castle = CASTLE_ALL: an empty board, white to move.
void board_clear(Board *board);

// Puts `piece` (or EMPTY) on `square`, updating bitboards, sums and both keys.
// Touches only piece terms; colour, castle and ep are the caller's business.
inline void board_set(Board *b, int square, int piece) {
    board_detail::Keys k = {b->hash, b->pawn_hash};
    board_detail::set(b, &k, square, piece);
    b->hash = k.hash;
    b->pawn_hash = k.pawn_hash;
}

// Returns the en-passant term of the keys: HASH_EP of the ep file, 0 without ep.
inline uint64_t board_ep_key(const Board *b) {
    return b->ep ? HASH_EP[std::countr_zero(b->ep) & 7] : 0;
}

// Returns the castling and en-passant terms of the keys together.
inline uint64_t board_state_key(const Board *b) {
    CHECK(b->castle >= 0 && b->castle <= CASTLE_ALL);
    return HASH_CASTLE[b->castle] ^ board_ep_key(b);
}

// XORs a colour, castling or en-passant term into both keys, which carry all three.
inline void board_xor_keys(Board *b, uint64_t key) {
    b->hash ^= key;
    b->pawn_hash ^= key;
}

// Sets the starting position (hash 0x9dc81a670557d675).
void board_reset(Board *board);

// Prints the position as eight lines, rank 8 first, then an empty line.
void board_print(const Board *board);

// Loads the first four FEN fields into `board`, stopping at the first
// unusable character with what was read so far (keys always consistent).
void board_load_fen(Board *board, const char *fen);

// Loads like board_load_fen; returns 1 when the four fields were complete.
int board_load_fen_checked(Board *board, const char *fen);

// Loads a position for the command-line and suite readers, which refuse
// what board_load_fen would take in part: returns 1, or 0 with `why` naming
// the fault ("placement", "side to move", "castling rights", "en-passant
// square", "counters", "field count", "white has no king", "black has 2
// kings", "the side to move can take the king"). Reads four fields (eight
// ranks of eight squares, "w" or "b", "-" or up to four of KQkq, "-" or a
// square of the rank a double push of the side not to move crosses), or six
// with the two counters as decimal numbers, apart by blanks. Rights its
// pieces cannot have are then dropped, as board_drop_impossible_rights does.
// On 0 the board holds no position to use.
int board_load_fen_strict(Board *board, const char *fen, std::string *why);

// Writes the position as FEN (counters "0 1") into `text` (at least 100 chars).
void board_to_fen(const Board *board, char *text);

// Returns 1 when every derived field (bitboards, sums, keys) matches the
// squares, colour, castle and ep: the consistency check used around make/unmake.
int board_is_consistent(const Board *board);

// Returns 1 when the two boards are equal in every field.
int board_equal(const Board *a, const Board *b);

// Drops what no game could have left in the position: a castling right whose
// king or rook is not on its home square, and an en-passant square that no
// double push just made (wrong rank, occupied, or no enemy pawn in front).
// Keys follow. Returns 1 when something was dropped. make/unmake round-trips
// only on positions that pass this.
int board_drop_impossible_rights(Board *board);
