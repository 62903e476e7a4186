// SPDX-License-Identifier: GPL-3.0-or-later
#include "move.h"

#include <bit>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "out.h"
#include "util.h"

namespace {
constexpr int A1 = 0, C1 = 2, D1 = 3, E1 = 4, F1 = 5, G1 = 6, H1 = 7;
constexpr int A8 = 56, C8 = 58, D8 = 59, E8 = 60, F8 = 61, G8 = 62, H8 = 63;

// Both rights of a colour (index piece >> 4), which any move of its king ends.
constexpr int KING_RIGHTS[2] = {CASTLE_WHITE_KING | CASTLE_WHITE_QUEEN,
                                CASTLE_BLACK_KING | CASTLE_BLACK_QUEEN};

// The rook's hop of each castling, by the king's destination: it goes with a
// move of `king` (a piece code) from `king_from`, and looks at neither rook
// square. Other destinations hold EMPTY there and never match.
struct RookHop {
    uint8_t king, king_from, rook_from, rook_to;
};
constexpr std::array<RookHop, 64> make_rook_hops() {
    std::array<RookHop, 64> h{};
    h[G1] = {WHITE | KING, E1, H1, F1};
    h[C1] = {WHITE | KING, E1, A1, D1};
    h[G8] = {BLACK | KING, E8, H8, F8};
    h[C8] = {BLACK | KING, E8, A8, D8};
    return h;
}
constexpr std::array<RookHop, 64> ROOK_HOPS = make_rook_hops();

using board_detail::Keys;

// Above every piece code, so that taking such a castle back finds its way at once.
constexpr int CASTLED = UNDO_CASTLED;

// Returns the right by which the king of US on `src` castles onto its rook
// on `dst`: a right of US with that rook, whose landing squares hold nothing
// but the two (the generator tests the rest); -1 when the move is none.
template <int US>
inline int castle_by_rook(const Board *b, int piece, int capture, int src, int dst) {
    if (piece != (US | KING) || capture != (US | ROOK)) return -1;
    const int right = 2 * (US >> 4) + (dst < src);
    if (!(b->castle & (1 << right)) || b->castle_rook[right] != dst) return -1;
    for (int sq : {CASTLE_KING_TO[right], CASTLE_ROOK_TO[right]})
        if (b->squares[sq] != EMPTY && sq != src && sq != dst) return -1;
    return right;
}

// Takes `piece` of colour `side` off `sq`, or puts it on the empty `sq`.
inline void lift(Board *b, Keys *k, int sq, int piece, int side) {
    b->squares[sq] = EMPTY;
    board_detail::toggle(b, k, sq, piece, -1, side);
}
inline void place(Board *b, Keys *k, int sq, int piece, int side) {
    b->squares[sq] = piece;
    board_detail::toggle(b, k, sq, piece, 1, side);
}

// The moves of a position a game can reach: the side to move's own piece
// onto an empty square or an enemy piece. piece ^ US lies in 1..6 exactly
// when `piece` is one of US's pieces; likewise for THEM.
template <int US> inline bool fits(int piece, int capture) {
    return static_cast<unsigned>((piece ^ US) - 1) < 6u &&
           (capture == EMPTY || static_cast<unsigned>((capture ^ US ^ BLACK) - 1) < 6u);
}

// The rules of the moving piece after its step, by its own colour SIDE (the
// side to move's, except on made-up positions): a double push sets ep, a pawn
// arriving on the old ep square takes the pawn behind it, a king move ends
// its side's rights and a castling king takes its rook along. The extra
// squares go square by square, whatever stands there.
template <int SIDE>
inline void piece_rules(Board *board, Keys *keys, int piece, int src, int dst, bb_t old_ep) {
    constexpr int AHEAD = SIDE == WHITE ? 8 : -8;
    constexpr int HOME = SIDE == WHITE ? 1 : 6, PUSHED = SIDE == WHITE ? 3 : 4; // ranks
    if (piece == (SIDE | PAWN)) {
        if (src / 8 == HOME && dst / 8 == PUSHED) board->ep = 1ULL << (src + AHEAD);
        if (old_ep == (1ULL << dst)) board_detail::set(board, keys, dst - AHEAD, EMPTY);
    } else if (piece == (SIDE | KING)) {
        board->castle &= ~KING_RIGHTS[SIDE >> 4];
        const RookHop &hop = ROOK_HOPS[dst];
        if (hop.king == piece && hop.king_from == src) {
            board_detail::set(board, keys, hop.rook_from, EMPTY);
            board_detail::set(board, keys, hop.rook_to, SIDE | ROOK);
        }
    }
}

// Takes back the extra squares of piece_rules<SIDE>.
template <int SIDE>
inline void take_back_rules(Board *board, Keys *keys, int piece, int src, int dst, bb_t old_ep) {
    constexpr int AHEAD = SIDE == WHITE ? 8 : -8;
    if (piece == (SIDE | PAWN)) {
        if (old_ep == (1ULL << dst))
            board_detail::set(board, keys, dst - AHEAD, (SIDE ^ BLACK) | PAWN);
    } else if (piece == (SIDE | KING)) {
        const RookHop &hop = ROOK_HOPS[dst];
        if (hop.king == piece && hop.king_from == src) {
            board_detail::set(board, keys, hop.rook_from, SIDE | ROOK);
            board_detail::set(board, keys, hop.rook_to, EMPTY);
        }
    }
}

// The end of every make and unmake: the other side to move, and both keys
// written once from the squares' keys and the state (rights, en passant,
// colour) as it now stands.
inline void finish_move(Board *board, const Keys &keys, uint64_t old_state) {
    board->color ^= BLACK;
    const uint64_t state = old_state ^ HASH_COLOR ^ board_state_key(board);
    board->hash = keys.hash ^ state;
    board->pawn_hash = keys.pawn_hash ^ state;
    CHECK(board_is_consistent(board));
}

// One path for every move; US is the side to move. Moves a FEN allows that
// do not fit step square by square through board_detail::set. The keys are
// read once and written once: a store of one closely followed by a load of
// both would stall.
template <int US> void play(Board *board, const Move *move, Undo *undo) {
    constexpr int THEM = US ^ BLACK, OURS = US >> 4, THEIRS = THEM >> 4;
    const int src = move->src, dst = move->dst;
    CHECK(src < 64 && dst < 64);
    const int piece = board->squares[src], capture = board->squares[dst];
    undo->piece = static_cast<uint8_t>(piece);
    undo->capture = static_cast<uint8_t>(capture);
    undo->castle = static_cast<uint8_t>(board->castle);
    undo->ep = board->ep;
    const uint64_t old_state = board_state_key(board);
    Keys keys = {board->hash, board->pawn_hash};
    if (fits<US>(piece, capture)) [[likely]] {
        if (capture != EMPTY) lift(board, &keys, dst, capture, THEIRS);
        if (move->promotion) {
            lift(board, &keys, src, piece, OURS);
            place(board, &keys, dst, move->promotion | US, OURS);
        } else {
            board_detail::shift(board, &keys, src, dst, piece, OURS);
        }
    } else if (const int right = castle_by_rook<US>(board, piece, capture, src, dst); right >= 0) {
        // Both leave before either lands: each may land on the other's square.
        lift(board, &keys, src, piece, OURS);
        lift(board, &keys, dst, capture, OURS);
        place(board, &keys, CASTLE_KING_TO[right], piece, OURS);
        place(board, &keys, CASTLE_ROOK_TO[right], capture, OURS);
        undo->capture = static_cast<uint8_t>(capture | CASTLED);
        board->ep = 0;
        board->castle &= ~KING_RIGHTS[OURS];
        finish_move(board, keys, old_state);
        return;
    } else {
        board_detail::set(board, &keys, src, EMPTY);
        board_detail::set(board, &keys, dst, move->promotion ? (move->promotion | US) : piece);
    }
    board->ep = 0;
    if ((piece & BLACK) == US)
        piece_rules<US>(board, &keys, piece, src, dst, undo->ep);
    else
        piece_rules<THEM>(board, &keys, piece, src, dst, undo->ep);
    board->castle &= board->castle_keep[src] & board->castle_keep[dst];
    finish_move(board, keys, old_state);
}

// Takes back what play<US> did, in reverse: US is the side that moved.
template <int US> void unplay(Board *board, const Move *move, const Undo *undo) {
    constexpr int THEM = US ^ BLACK, OURS = US >> 4, THEIRS = THEM >> 4;
    const int src = move->src, dst = move->dst;
    CHECK(src < 64 && dst < 64);
    const int piece = undo->piece, capture = undo->capture;
    const uint64_t old_state = board_state_key(board);
    Keys keys = {board->hash, board->pawn_hash};
    if (fits<US>(piece, capture)) [[likely]] {
        if (move->promotion) {
            lift(board, &keys, dst, move->promotion | US, OURS);
            place(board, &keys, src, piece, OURS);
        } else {
            board_detail::shift(board, &keys, dst, src, piece, OURS);
        }
        if (capture != EMPTY) place(board, &keys, dst, capture, THEIRS);
    } else if (capture & CASTLED) {
        const int right = 2 * OURS + (dst < src), rook = capture & ~CASTLED;
        lift(board, &keys, CASTLE_KING_TO[right], piece, OURS);
        lift(board, &keys, CASTLE_ROOK_TO[right], rook, OURS);
        place(board, &keys, src, piece, OURS);
        place(board, &keys, dst, rook, OURS);
        board->ep = undo->ep;
        board->castle = undo->castle;
        finish_move(board, keys, old_state);
        return;
    } else {
        board_detail::set(board, &keys, src, piece);
        board_detail::set(board, &keys, dst, capture);
    }
    board->ep = undo->ep;
    board->castle = undo->castle;
    if ((piece & BLACK) == US)
        take_back_rules<US>(board, &keys, piece, src, dst, undo->ep);
    else
        take_back_rules<THEM>(board, &keys, piece, src, dst, undo->ep);
    finish_move(board, keys, old_state);
}
} // namespace

void do_move(Board *board, const Move *move, Undo *undo) {
    if (board->color)
        play<BLACK>(board, move, undo);
    else
        play<WHITE>(board, move, undo);
}

void make_move(Board *board, const Move *move) {
    Undo undo;
    do_move(board, move, &undo);
}

void undo_move(Board *board, const Move *move, const Undo *undo) {
    if (board->color)
        unplay<WHITE>(board, move, undo);
    else
        unplay<BLACK>(board, move, undo);
}

void do_null_move(Board *board, Undo *undo) {
    const uint64_t old_state = board_state_key(board);
    undo->ep = board->ep;
    board->ep = 0;
    board->color ^= BLACK;
    board_xor_keys(board, old_state ^ HASH_COLOR ^ board_state_key(board));
    CHECK(board_is_consistent(board));
}

void undo_null_move(Board *board, const Undo *undo) {
    const uint64_t old_state = board_state_key(board);
    board->color ^= BLACK;
    board->ep = undo->ep;
    board_xor_keys(board, old_state ^ HASH_COLOR ^ board_state_key(board));
    CHECK(board_is_consistent(board));
}

void move_to_string(const Move *move, char *text) {
    static const char LETTERS[8] = {0, 0, 'n', 'b', 'r', 'q', 0, 0};
    text[0] = static_cast<char>('a' + move->src % 8);
    text[1] = static_cast<char>('1' + move->src / 8);
    text[2] = static_cast<char>('a' + move->dst % 8);
    text[3] = static_cast<char>('1' + move->dst / 8);
    char letter = move->promotion < 8 ? LETTERS[move->promotion] : 0;
    text[4] = letter;
    text[5] = '\0';
}

void move_from_string(Move *move, const char *text) {
    // Reads five characters whatever the text's length; callers pass at
    // least that much (or validate first, as move_parse_legal does).
    move->src = static_cast<uint8_t>((text[0] - 'a') + 8 * (text[1] - '1'));
    move->dst = static_cast<uint8_t>((text[2] - 'a') + 8 * (text[3] - '1'));
    switch (text[4]) {
    case 'n': move->promotion = KNIGHT; break;
    case 'b': move->promotion = BISHOP; break;
    case 'r': move->promotion = ROOK; break;
    case 'q': move->promotion = QUEEN; break;
    default: move->promotion = 0; break;
    }
}

int move_is_legal(Board *board, const Move *move) {
    Move moves[MAX_MOVES];
    int n = gen_legal_moves(board, moves);
    for (int i = 0; i < n; i++) {
        if (moves[i].src == move->src && moves[i].dst == move->dst &&
            moves[i].promotion == move->promotion)
            return 1;
    }
    return 0;
}

namespace {
// Castling text: the king taking its own rook (UCI_Chess960), else the king
// going to its square.
int chess960_text = 0;

// The two ways to write a castle: the king's landing square, or its rook.
enum CastleForm { KING_TO, KING_TAKES_ROOK };

// Writes the text of `move` on `board`, a castle in `form`.
void text_in_form(const Board *board, const Move *move, CastleForm form, char *text) {
    move_to_string(move, text);
    const int right = move_castle_right(board, move);
    if (right < 0) return;
    int to = CASTLE_KING_TO[right];
    if (form == KING_TAKES_ROOK)
        to = board->squares[move->dst] == EMPTY ? CASTLE_CORNER[right] : move->dst;
    text[2] = static_cast<char>('a' + to % 8);
    text[3] = static_cast<char>('1' + to / 8);
}
} // namespace

void move_set_chess960(int on) {
    chess960_text = on != 0;
}

int move_chess960() {
    return chess960_text;
}

int move_castle_right(const Board *board, const Move *move) {
    const int piece = board->squares[move->src];
    if ((piece & 0x0F) != KING || move->promotion) return -1;
    const int side = piece >> 4, right = 2 * side + (move->dst < move->src);
    if (board->squares[move->dst] == (piece ^ KING ^ ROOK))
        return (board->castle & (1 << right)) && board->castle_rook[right] == move->dst ? right
                                                                                        : -1;
    // A king's step is never two files long.
    const int home = side ? E8 : E1;
    return move->src == home && (move->dst == home + 2 || move->dst == home - 2) ? right : -1;
}

void move_to_uci(const Board *board, const Move *move, char *text) {
    text_in_form(board, move, chess960_text ? KING_TAKES_ROOK : KING_TO, text);
    // Without UCI_Chess960 a castle whose king's square is also a king
    // step's text (the king on b1, its rook on a1: both b1c1) is written as
    // the king taking its rook, the text that reads back as the castle.
    // Castles written e1g1 (the rook not on the king's target) never meet one.
    if (chess960_text || move_castle_right(board, move) < 0 || board->squares[move->dst] == EMPTY)
        return;
    Board copy = *board;
    Move read;
    if (!move_parse_legal(&copy, text, &read) || read.src != move->src || read.dst != move->dst ||
        read.promotion != move->promotion)
        text_in_form(board, move, KING_TAKES_ROOK, text);
}

int move_parse_legal(Board *board, const char *text, Move *move) {
    // Some interfaces write the promotion letter in upper case (e7e8Q).
    char wanted[6];
    std::size_t length = std::strlen(text);
    if (length != 4 && length != 5) return 0;
    std::memcpy(wanted, text, length + 1);
    if (length == 5 && wanted[4] >= 'A' && wanted[4] <= 'Z')
        wanted[4] = static_cast<char>(wanted[4] - 'A' + 'a');
    Move moves[MAX_MOVES];
    int n = gen_legal_moves(board, moves);
    const CastleForm form = chess960_text ? KING_TAKES_ROOK : KING_TO;
    for (int i = 0; i < n; i++) {
        char candidate[6];
        text_in_form(board, &moves[i], form, candidate);
        if (std::strcmp(candidate, wanted) == 0) {
            *move = moves[i];
            return 1;
        }
    }
    // A castle in the other form, where no move has the text: the king's
    // square from a GUI that writes it so in Chess960 too, or without the
    // option the king taking its rook where the king's square would be
    // another move's text (f1g1 with the rook on h1).
    for (int i = 0; i < n; i++) {
        const int right = move_castle_right(board, &moves[i]);
        if (right < 0 || (!chess960_text && board->squares[moves[i].dst] == EMPTY)) continue;
        char candidate[6];
        text_in_form(board, &moves[i], chess960_text ? KING_TO : KING_TAKES_ROOK, candidate);
        if (std::strcmp(candidate, wanted) == 0) {
            *move = moves[i];
            return 1;
        }
    }
    return 0;
}

namespace {
// SAN of one legal move, given the legal list of its position.
void notate_with(Board *board, const Move *move, const Move *legal, int n, char *text) {
    static const char LETTERS[8] = {0, 0, 'N', 'B', 'R', 'Q', 'K', 0};
    int piece = board->squares[move->src];
    int kind = piece & 0x0F;
    int src = move->src, dst = move->dst;
    int show_file = 0, show_rank = 0;
    int capture = board->squares[dst] != EMPTY;
    if (kind == PAWN && src % 8 != dst % 8) show_file = capture = 1;
    int rivals = 0, file_shared = 0, rank_shared = 0;
    for (int i = 0; i < n; i++) {
        if (legal[i].dst != dst || legal[i].src == src) continue;
        if (board->squares[legal[i].src] != piece) continue;
        rivals = 1;
        if (legal[i].src % 8 == src % 8) file_shared = 1;
        if (legal[i].src / 8 == src / 8) rank_shared = 1;
    }
    if (rivals) {
        if (!file_shared && !rank_shared) {
            show_file = 1;
            show_rank = 0;
        } else if (file_shared && !rank_shared) {
            show_rank = 1;
        } else {
            show_file = 1;
            show_rank = file_shared;
        }
    }
    char *t = text;
    const int castle = move_castle_right(board, move);
    if (castle >= 0 && (castle & 1) == 0) {
        std::strcpy(t, "O-O");
        t += 3;
    } else if (castle >= 0) {
        std::strcpy(t, "O-O-O");
        t += 5;
    } else {
        if (LETTERS[kind]) *t++ = LETTERS[kind];
        if (show_file) *t++ = static_cast<char>('a' + src % 8);
        if (show_rank) *t++ = static_cast<char>('1' + src / 8);
        if (capture) *t++ = 'x';
        *t++ = static_cast<char>('a' + dst % 8);
        *t++ = static_cast<char>('1' + dst / 8);
        if (move->promotion) {
            *t++ = '=';
            *t++ = LETTERS[move->promotion & 7];
        }
    }
    Undo undo;
    do_move(board, move, &undo);
    if (is_check(board)) *t++ = has_legal_moves(board) ? '+' : '#';
    undo_move(board, move, &undo);
    *t = '\0';
}
} // namespace

void notate_move(Board *board, const Move *move, char *text) {
    Move legal[MAX_MOVES];
    int n = gen_legal_moves(board, legal);
    notate_with(board, move, legal, n, text);
}

void print_move(Board *board, const Move *move) {
    char text[16];
    notate_move(board, move, text);
    out_printf("%s", text);
}

int parse_move(Board *board, const char *text, Move *move) {
    Move legal[MAX_MOVES];
    int n = gen_legal_moves(board, legal);
    // The longest SAN text is 7 characters: longer input can match nothing.
    if (n <= 0 || std::strlen(text) > 7) return 0;
    for (int i = 0; i < n; i++) {
        char san[16];
        notate_with(board, &legal[i], legal, n, san);
        if (std::strcmp(san, text) == 0) {
            *move = legal[i];
            return 1;
        }
    }
    return 0;
}

int parse_pgn(Board *board, const char *text) {
    board_reset(board);
    char *copy = static_cast<char *>(std::malloc(std::strlen(text) + 1));
    if (!copy) return 0;
    std::strcpy(copy, text);
    char *cursor = nullptr;
    int ok = 1;
    for (char *token = tokenize(copy, " ", &cursor); token;
         token = tokenize(nullptr, " ", &cursor)) {
        Move move;
        if (!parse_move(board, token, &move)) {
            ok = 0;
            break;
        }
        Undo undo;
        do_move(board, &move, &undo);
    }
    std::free(copy);
    return ok;
}
