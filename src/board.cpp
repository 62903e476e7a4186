// SPDX-License-Identifier: GPL-3.0-or-later
#include "board.h"

#include <bit>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bb.h"
#include "out.h"
#include "util.h"

// Indexed by piece kind without the colour: 0 for empty, then pawn to king. The remaining slots
// are zero.
const int MATERIAL[16] = {0, 100, 320, 330, 500, 900, 20000};

namespace {
// White tables as printed from White's side: first row is rank 8.
constexpr int WHITE_TABLES[7][64] = {
    {},
    {0,  0,   0,  0, 0,  0,  0,  0,   50,  50, 50, 50, 50, 50, 50, 50, 10, 10, 20, 30, 30,  20,
     10, 10,  5,  5, 10, 25, 25, 10,  5,   5,  0,  0,  0,  20, 20, 0,  0,  0,  5,  -5, -10, 0,
     0,  -10, -5, 5, 5,  10, 10, -20, -20, 10, 10, 5,  0,  0,  0,  0,  0,  0,  0,  0},
    {-50, -40, -30, -30, -30, -30, -40, -50, -40, -20, 0,   0,   0,   0,   -20, -40,
     -30, 0,   10,  15,  15,  10,  0,   -30, -30, 5,   15,  20,  20,  15,  5,   -30,
     -30, 0,   15,  20,  20,  15,  0,   -30, -30, 5,   10,  15,  15,  10,  5,   -30,
     -40, -20, 0,   5,   5,   0,   -20, -40, -50, -40, -30, -30, -30, -30, -40, -50},
    {-20, -10, -10, -10, -10, -10, -10, -20, -10, 0,   0,   0,   0,   0,   0,   -10,
     -10, 0,   5,   10,  10,  5,   0,   -10, -10, 5,   5,   10,  10,  5,   5,   -10,
     -10, 0,   10,  10,  10,  10,  0,   -10, -10, 10,  10,  10,  10,  10,  10,  -10,
     -10, 5,   0,   0,   0,   0,   5,   -10, -20, -10, -10, -10, -10, -10, -10, -20},
    {0, 0,  0,  0,  0,  0, 0, 0, 5, 10, 10, 10, 10, 10, 10, 5, -5, 0,  0,  0, 0, 0,
     0, -5, -5, 0,  0,  0, 0, 0, 0, -5, -5, 0,  0,  0,  0,  0, 0,  -5, -5, 0, 0, 0,
     0, 0,  0,  -5, -5, 0, 0, 0, 0, 0,  0,  -5, 0,  0,  0,  5, 5,  0,  0,  0},
    {-20, -10, -10, -5, -5, -10, -10, -20, -10, 0,   0,   0,  0,  0,   0,   -10,
     -10, 0,   5,   5,  5,  5,   0,   -10, -5,  0,   5,   5,  5,  5,   0,   -5,
     0,   0,   5,   5,  5,  5,   0,   -5,  -10, 5,   5,   5,  5,  5,   0,   -10,
     -10, 0,   5,   0,  0,  0,   0,   -10, -20, -10, -10, -5, -5, -10, -10, -20},
    {-30, -40, -40, -50, -50, -40, -40, -30, -30, -40, -40, -50, -50, -40, -40, -30,
     -30, -40, -40, -50, -50, -40, -40, -30, -30, -40, -40, -50, -50, -40, -40, -30,
     -20, -30, -30, -40, -40, -30, -30, -20, -10, -20, -20, -20, -20, -20, -20, -10,
     20,  20,  0,   0,   0,   0,   20,  20,  20,  30,  10,  0,   0,   10,  30,  20},
};

// White value at square s is the printed row (7 - rank); black mirrors ranks (s ^ 56).
constexpr std::array<SquareTable, 32> make_position_tables() {
    std::array<SquareTable, 32> p{};
    for (int kind = PAWN; kind <= KING; kind++) {
        for (int s = 0; s < 64; s++) {
            // For example e2 is square 12, rank index 1, so printed is 6 * 8 + 4 = 52 and a white
            // pawn there scores -20. The black pawn gets the same value on 12 ^ 56 = 52, which is
            // e7.
            int printed = (7 - s / 8) * 8 + s % 8;
            p[WHITE | kind][s] = WHITE_TABLES[kind][printed];
            p[BLACK | kind][s ^ 56] = WHITE_TABLES[kind][printed];
        }
    }
    return p;
}

} // namespace

// Computed at compile time, so the tables are ready before any code runs. Rows for codes that are
// no piece hold zeros.
constexpr std::array<SquareTable, 32> POSITION = make_position_tables();
// These names are references to rows of POSITION, not copies.
const SquareTable &POSITION_WHITE_PAWN = POSITION[WHITE | PAWN];
const SquareTable &POSITION_WHITE_KNIGHT = POSITION[WHITE | KNIGHT];
const SquareTable &POSITION_WHITE_BISHOP = POSITION[WHITE | BISHOP];
const SquareTable &POSITION_WHITE_ROOK = POSITION[WHITE | ROOK];
const SquareTable &POSITION_WHITE_QUEEN = POSITION[WHITE | QUEEN];
const SquareTable &POSITION_WHITE_KING = POSITION[WHITE | KING];
const SquareTable &POSITION_BLACK_PAWN = POSITION[BLACK | PAWN];
const SquareTable &POSITION_BLACK_KNIGHT = POSITION[BLACK | KNIGHT];
const SquareTable &POSITION_BLACK_BISHOP = POSITION[BLACK | BISHOP];
const SquareTable &POSITION_BLACK_ROOK = POSITION[BLACK | ROOK];
const SquareTable &POSITION_BLACK_QUEEN = POSITION[BLACK | QUEEN];
const SquareTable &POSITION_BLACK_KING = POSITION[BLACK | KING];

// The pointer leads into the board itself and lives no longer than it does. Writing through it
// changes only that one set, not the squares or the keys.
bb_t *board_piece_bb(Board *board, int piece) {
    return &(board->*board_detail::PIECE_MEMBERS[piece]);
}

void board_clear(Board *board) {
    std::memset(board, 0, sizeof(Board));
    board->castle = CASTLE_ALL;
    for (int i = 0; i < 4; i++) board->castle_rook[i] = CASTLE_CORNER[i];
    board_castle_tables(board);
}

void board_castle_tables(Board *b) {
    for (int rights = 0; rights < 16; rights++) {
        uint64_t key = HASH_CASTLE[rights];
        for (int i = 0; i < 4; i++)
            if (rights & b->castle_odd & (1 << i))
                key ^= HASH_CASTLE_FILE[i >> 1][b->castle_rook[i] & 7];
        b->castle_keys[rights] = key;
    }
    // A rook that leaves its square, or is taken there, takes its right along.
    for (uint8_t &keep : b->castle_keep) keep = CASTLE_ALL;
    for (int i = 0; i < 4; i++)
        b->castle_keep[b->castle_rook[i]] &= static_cast<uint8_t>(~(1 << i));
}

// Side to move, rights and en-passant square are already right after board_clear, so only the men
// have to be placed.
void board_reset(Board *board) {
    static const int BACK_RANK[8] = {ROOK, KNIGHT, BISHOP, QUEEN, KING, BISHOP, KNIGHT, ROOK};
    board_clear(board);
    for (int f = 0; f < 8; f++) {
        board_set(board, 8 + f, WHITE | PAWN);
        board_set(board, 48 + f, BLACK | PAWN);
        board_set(board, f, WHITE | BACK_RANK[f]);
        board_set(board, 56 + f, BLACK | BACK_RANK[f]);
    }
}

namespace {
constexpr char PIECE_LETTERS[] = ".PNBRQK";

char piece_char(int piece) {
    if (piece == EMPTY) return '.';
    // The low four bits are the piece kind, which indexes PIECE_LETTERS; the colour only selects
    // the case.
    char c = PIECE_LETTERS[piece & 0x0F];
    return (piece & BLACK) ? static_cast<char>(c - 'A' + 'a') : c;
}

int piece_from_char(char c) {
    switch (c) {
    case 'P': return WHITE | PAWN;
    case 'N': return WHITE | KNIGHT;
    case 'B': return WHITE | BISHOP;
    case 'R': return WHITE | ROOK;
    case 'Q': return WHITE | QUEEN;
    case 'K': return WHITE | KING;
    case 'p': return BLACK | PAWN;
    case 'n': return BLACK | KNIGHT;
    case 'b': return BLACK | BISHOP;
    case 'r': return BLACK | ROOK;
    case 'q': return BLACK | QUEEN;
    case 'k': return BLACK | KING;
    // EMPTY here means "not a piece letter": the loader then tries the character as a digit, slash
    // or space.
    default: return EMPTY;
    }
}
} // namespace

namespace {
constexpr bb_t HOME_RANK[2] = {0xFFULL, 0xFF00000000000000ULL};

// The square of the lone king of colour index `side` (0 white, 1 black) on
// its home rank; -1 when none or several stand there.
int home_king(const Board *b, int side) {
    const bb_t kings = (side ? b->black_kings : b->white_kings) & HOME_RANK[side];
    return std::popcount(kings) == 1 ? std::countr_zero(kings) : -1;
}

// Reads one letter of the castling field: K, Q, k, q or a rook's file
// (A-H white, a-h black). Sets the right and its rook's square; returns 0
// for any other character.
int read_right(Board *b, char c, FenCastling castling) {
    const int side = c >= 'a' && c <= 'z';
    const char letter = static_cast<char>(side ? c - 'a' + 'A' : c);
    const int base = side ? 56 : 0;
    const int king = home_king(b, side);
    int right, rook;
    if (letter == 'K' || letter == 'Q') {
        right = 2 * side + (letter == 'Q');
        rook = CASTLE_CORNER[right];
        if (king >= 0 && !(castling == FEN_STANDARD && king == base + 4)) {
            // The outermost rook: the first one from the corner inward.
            const bb_t rooks = side ? b->black_rooks : b->white_rooks;
            const int step = letter == 'K' ? -1 : 1;
            for (int sq = CASTLE_CORNER[right]; sq != king; sq += step) {
                if (rooks & (1ULL << sq)) {
                    rook = sq;
                    break;
                }
            }
        }
    } else if (letter >= 'A' && letter <= 'H') {
        rook = base + (letter - 'A');
        // Without its king the side cannot tell; the right is dropped later.
        const int king_file = king >= 0 ? king & 7 : 4;
        right = 2 * side + ((rook & 7) < king_file);
    } else {
        return 0;
    }
    b->castle |= 1 << right;
    b->castle_rook[right] = static_cast<uint8_t>(rook);
    return 1;
}

// Marks the rights that the standard game's squares cannot describe: the
// rook off its corner, or a king on the home rank but off the e-file.
void mark_odd_rights(Board *b) {
    b->castle_odd = 0;
    for (int right = 0; right < 4; right++) {
        if (!(b->castle & (1 << right))) continue;
        const int king = home_king(b, right >> 1);
        const int e_square = (right >> 1) ? 60 : 4;
        if (b->castle_rook[right] != CASTLE_CORNER[right] || (king >= 0 && king != e_square))
            b->castle_odd |= static_cast<uint8_t>(1 << right);
    }
    board_castle_tables(b);
}
} // namespace

void board_print(const Board *board) {
    // One write: an "isready" answered meanwhile never lands inside the diagram.
    char text[8 * 9 + 1];
    int n = 0;
    for (int r = 7; r >= 0; r--) {
        for (int f = 0; f < 8; f++) text[n++] = piece_char(board->squares[r * 8 + f]);
        text[n++] = '\n';
    }
    text[n++] = '\n';
    out_write(text, static_cast<size_t>(n));
}

int board_load_fen_checked(Board *board, const char *fen, FenCastling castling) {
    board_clear(board);
    // 1. Placement. A piece or digit that would run past file h, or a rank
    // below rank 1, stops loading before anything is written off the board.
    int rank = 7, file = 0;
    const char *p = fen;
    for (;; p++) {
        char c = *p;
        int piece = piece_from_char(c);
        if (piece != EMPTY) {
            if (file > 7 || rank < 0) return 0;
            // Nor does a seventeenth man of one colour count: no game has
            // it, and move lists are sized for game material.
            if (std::popcount(piece & BLACK ? board->black : board->white) >= 16) return 0;
            board_set(board, rank * 8 + file, piece);
            file++;
        } else if (c >= '1' && c <= '8') {
            file += c - '0';
            if (file > 8) return 0;
        } else if (c == '/') {
            if (--rank < 0) return 0;
            file = 0;
        } else if (c == ' ') {
            if (rank != 0 || file != 8) return 0;
            break;
        } else {
            return 0;
        }
    }
    // 2. Side to move.
    p++;
    if (*p == 'w') {
        board->color = WHITE;
    } else if (*p == 'b') {
        board->color = BLACK;
        board_xor_keys(board, HASH_COLOR);
    } else {
        return 0;
    }
    // 3. Castling rights, two characters after the side letter. A bad character
    // keeps the rights read so far, with their key term applied, and stops.
    board->castle = 0;
    int ok = 1;
    if (p[1] != '\0') {
        for (p += 2; *p && *p != ' ' && *p != '-'; p++) {
            if (!read_right(board, *p, castling)) {
                ok = 0;
                break;
            }
        }
    } else {
        ok = 0;
        p++;
    }
    mark_odd_rights(board);
    board_xor_keys(board, HASH_CASTLE[CASTLE_ALL] ^ board_castle_key(board));
    if (!ok) return 0;
    // 4. En-passant square: the text after the first space that follows the castling field.
    while (*p && *p != ' ') p++;
    if (*p != ' ') return 0;
    p++;
    if (p[0] >= 'a' && p[0] <= 'h' && p[1] >= '1' && p[1] <= '8') {
        int f = p[0] - 'a';
        board->ep = 1ULL << ((p[1] - '1') * 8 + f);
        board_xor_keys(board, HASH_EP[f]);
    }
    return 1;
}

namespace {
// Whether a piece of colour `side` attacks `square`, read from the squares
// alone: the strict reader's one attack question, answered without the move
// generator, which is built on the board.
int side_attacks(const Board *b, int square, int side) {
    const int rank = square >> 3, file = square & 7;
    auto piece_at = [b](int r, int f) {
        // The -1 for a square off the board equals no piece code and is not EMPTY, so step tests
        // fail on it and rays end on it.
        return r >= 0 && r < 8 && f >= 0 && f < 8 ? b->squares[r * 8 + f] : -1;
    };
    // A white pawn takes toward rank 8, so it attacks from the rank below.
    const int pawn_rank = side == WHITE ? rank - 1 : rank + 1;
    for (int df : {-1, 1})
        if (piece_at(pawn_rank, file + df) == (side | PAWN)) return 1;
    static constexpr int KNIGHT_STEPS[8][2] = {{1, 2},   {2, 1},   {2, -1}, {1, -2},
                                               {-1, -2}, {-2, -1}, {-2, 1}, {-1, 2}};
    for (const auto &step : KNIGHT_STEPS)
        if (piece_at(rank + step[0], file + step[1]) == (side | KNIGHT)) return 1;
    // Rook lines first, then bishop diagonals; the king is a one-step slider.
    static constexpr int RAYS[8][2] = {{1, 0}, {-1, 0}, {0, 1},  {0, -1},
                                       {1, 1}, {1, -1}, {-1, 1}, {-1, -1}};
    for (int d = 0; d < 8; d++) {
        const int slider = side | (d < 4 ? ROOK : BISHOP);
        for (int n = 1;; n++) {
            const int piece = piece_at(rank + RAYS[d][0] * n, file + RAYS[d][1] * n);
            // An empty square lets the ray go on. The loop still ends, because piece_at returns -1
            // past the edge.
            if (piece == EMPTY) continue;
            // The king counts only at distance 1, while the queen counts on all eight rays.
            if (piece == slider || piece == (side | QUEEN) || (n == 1 && piece == (side | KING)))
                return 1;
            break; // the edge (-1) or the first piece ends the ray
        }
    }
    return 0;
}
} // namespace

void board_load_fen(Board *board, const char *fen, FenCastling castling) {
    board_load_fen_checked(board, fen, castling);
}

int board_load_fen_strict(Board *board, const char *fen, std::string *why, FenCastling castling) {
    std::vector<std::string> field;
    for (const char *p = fen; *p;) {
        if (*p == ' ' || *p == '\t') {
            p++;
            continue;
        }
        const char *start = p;
        while (*p && *p != ' ' && *p != '\t') p++;
        field.emplace_back(start, p);
    }
    auto fail = [&](const std::string &what) {
        *why = what;
        return 0;
    };
    if (field.size() != 4 && field.size() != 6) return fail("field count");
    if (field[1] != "w" && field[1] != "b") return fail("side to move");
    const std::string &castle = field[2];
    if (castle != "-") {
        if (castle.size() > 4) return fail("castling rights");
        for (size_t i = 0; i < castle.size(); i++)
            if (!std::strchr("KQkqABCDEFGHabcdefgh", castle[i]) || castle.find(castle[i]) != i)
                return fail("castling rights");
    }
    // Only the square a double push of the side not to move has just crossed.
    const std::string &ep = field[3];
    char ep_rank = field[1] == "w" ? '6' : '3';
    if (ep != "-" && (ep.size() != 2 || ep[0] < 'a' || ep[0] > 'h' || ep[1] != ep_rank))
        return fail("en-passant square");
    uint64_t count = 0;
    if (field.size() == 6 &&
        (!read_count(field[4].c_str(), &count) || !read_count(field[5].c_str(), &count)))
        return fail("counters");
    // Every rank of eight squares: the loader counts only the last one.
    int squares = 0;
    for (char c : field[0]) {
        if (c == '/') {
            if (squares != 8) return fail("placement");
            squares = 0;
        } else {
            squares += c >= '1' && c <= '8' ? c - '0' : 1;
        }
    }
    std::string four = field[0] + " " + field[1] + " " + field[2] + " " + field[3];
    if (!board_load_fen_checked(board, four.c_str(), castling)) return fail("placement");
    for (int side = 0; side < 2; side++) {
        int kings = std::popcount(side ? board->black_kings : board->white_kings);
        if (kings != 1)
            return fail(std::string(side ? "black" : "white") + " has " +
                        (kings ? std::to_string(kings) + " kings" : "no king"));
    }
    // The kings are one a side here.
    const int mover = board->color ? BLACK : WHITE;
    const bb_t target = mover == WHITE ? board->black_kings : board->white_kings;
    if (side_attacks(board, std::countr_zero(target), mover))
        return fail("the side to move can take the king");
    board_drop_impossible_rights(board);
    return 1;
}

void board_to_fen(const Board *board, char *text) {
    char *t = text;
    for (int r = 7; r >= 0; r--) {
        int empty = 0;
        for (int f = 0; f < 8; f++) {
            int piece = board->squares[r * 8 + f];
            if (piece == EMPTY) {
                empty++;
                continue;
            }
            if (empty) *t++ = static_cast<char>('0' + empty);
            empty = 0;
            *t++ = piece_char(piece);
        }
        if (empty) *t++ = static_cast<char>('0' + empty);
        if (r) *t++ = '/';
    }
    *t++ = ' ';
    *t++ = board->color ? 'b' : 'w';
    *t++ = ' ';
    if (!board->castle) *t++ = '-';
    for (int right = 0; right < 4; right++) {
        if (!(board->castle & (1 << right))) continue;
        // K or Q when no rook of the side stands between the right's rook
        // and its corner, else the rook's file.
        const int side = right >> 1, rook = board->castle_rook[right];
        const bb_t rooks = side ? board->black_rooks : board->white_rooks;
        const int corner = CASTLE_CORNER[right];
        const bb_t outside = (bb_between(rook, corner) | (1ULL << corner)) & ~(1ULL << rook);
        char letter =
            (rooks & outside) ? static_cast<char>('A' + (rook & 7)) : (right & 1 ? 'Q' : 'K');
        *t++ = side ? static_cast<char>(letter - 'A' + 'a') : letter;
    }
    *t++ = ' ';
    if (board->ep) {
        int sq = std::countr_zero(board->ep);
        *t++ = static_cast<char>('a' + sq % 8);
        *t++ = static_cast<char>('1' + sq / 8);
    } else {
        *t++ = '-';
    }
    std::strcpy(t, " 0 1");
}

int board_is_consistent(const Board *board) {
    // The fields that nothing else is derived from must hold values of their kind.
    if (board->color != WHITE && board->color != BLACK) return 0;
    if (board->castle < 0 || board->castle > CASTLE_ALL) return 0;
    if (std::popcount(board->ep) > 1) return 0;
    Board fresh;
    board_clear(&fresh);
    for (int sq = 0; sq < 64; sq++) {
        int piece = board->squares[sq];
        if (!board_detail::valid_code(piece)) return 0;
        board_set(&fresh, sq, piece);
    }
    fresh.color = board->color;
    fresh.castle = board->castle;
    std::memcpy(fresh.castle_rook, board->castle_rook, sizeof fresh.castle_rook);
    fresh.castle_odd = board->castle_odd;
    board_castle_tables(&fresh);
    fresh.ep = board->ep;
    if (board->color) board_xor_keys(&fresh, HASH_COLOR);
    board_xor_keys(&fresh, HASH_CASTLE[CASTLE_ALL] ^ board_castle_key(board));
    board_xor_keys(&fresh, board_ep_key(board));
    return board_equal(&fresh, board);
}

int board_equal(const Board *a, const Board *b) {
    // Compares padding as well as fields, so it relies on boards that began with board_clear.
    return std::memcmp(a, b, sizeof(Board)) == 0;
}

int board_drop_impossible_rights(Board *board) {
    int castle = board->castle;
    for (int right = 0; right < 4; right++) {
        const int bit = 1 << right, side = right >> 1;
        const int color = side ? BLACK : WHITE, rook = board->castle_rook[right];
        if (!(castle & bit)) continue;
        // The standard game's right: the king on e1 or e8, the rook in its corner.
        int king = side ? 60 : 4;
        // Chess960's: the lone king of the home rank, the rook on the right's
        // side of it.
        if (board->castle_odd & bit) {
            king = home_king(board, side);
            const int king_side = (right & 1) == 0;
            if (king < 0 || (king_side ? (rook & 7) <= (king & 7) : (rook & 7) >= (king & 7))) {
                castle &= ~bit;
                continue;
            }
        }
        if (board->squares[king] != (color | KING) || board->squares[rook] != (color | ROOK))
            castle &= ~bit;
    }
    int changed = 0;
    if (castle != board->castle) {
        const uint64_t old_key = board_castle_key(board);
        board->castle = castle;
        board_xor_keys(board, old_key ^ board_castle_key(board));
        changed = 1;
    }
    if (board->ep) {
        // The square the opponent's pawn crossed: behind it the pawn, ahead
        // of it the square it left, both seen from the side to move.
        int sq = std::countr_zero(board->ep);
        int ahead = board->color == WHITE ? 8 : -8;
        int rank = board->color == WHITE ? 5 : 2;
        int pawn = board->color == WHITE ? (BLACK | PAWN) : (WHITE | PAWN);
        int valid = std::popcount(board->ep) == 1 && sq / 8 == rank &&
                    board->squares[sq] == EMPTY && board->squares[sq + ahead] == EMPTY &&
                    board->squares[sq - ahead] == pawn;
        if (!valid) {
            board_xor_keys(board, HASH_EP[sq & 7]);
            board->ep = 0;
            changed = 1;
        }
    }
    return changed;
}
