#include "move.h"

#include <bit>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "util.h"

namespace {
constexpr int A1 = 0, C1 = 2, D1 = 3, E1 = 4, F1 = 5, G1 = 6, H1 = 7;
constexpr int A8 = 56, C8 = 58, D8 = 59, E8 = 60, F8 = 61, G8 = 62, H8 = 63;

// Rights that survive a move touching each square: the corner rule and the
// king's home squares folded into one AND per square.
constexpr std::array<int, 64> make_castle_keep() {
    std::array<int, 64> k{};
    for (int &v : k) v = CASTLE_ALL;
    k[A1] &= ~CASTLE_WHITE_QUEEN;
    k[H1] &= ~CASTLE_WHITE_KING;
    k[A8] &= ~CASTLE_BLACK_QUEEN;
    k[H8] &= ~CASTLE_BLACK_KING;
    return k;
}
constexpr std::array<int, 64> CASTLE_KEEP = make_castle_keep();

inline void xor_keys(Board *board, uint64_t key) {
    board->hash ^= key;
    board->pawn_hash ^= key;
}

inline uint64_t state_key(const Board *board) {
    uint64_t key = HASH_CASTLE[board->castle];
    if (board->ep) key ^= HASH_EP[std::countr_zero(board->ep) & 7];
    return key;
}

// Steps 3..8 of a move: everything but saving the undo record.
inline void play(Board *board, const Move *move, int piece, bb_t old_ep) {
    int src = move->src, dst = move->dst;
    board_set(board, src, EMPTY);
    board_set(board, dst, move->promotion ? (move->promotion | board->color) : piece);
    board->ep = 0;
    switch (piece) {
    case WHITE | PAWN:
        if (src >= 8 && src < 16 && dst >= 24 && dst < 32) board->ep = 1ULL << (src + 8);
        if (old_ep == (1ULL << dst)) board_set(board, dst - 8, EMPTY);
        break;
    case BLACK | PAWN:
        if (src >= 48 && src < 56 && dst >= 32 && dst < 40) board->ep = 1ULL << (src - 8);
        if (old_ep == (1ULL << dst)) board_set(board, dst + 8, EMPTY);
        break;
    case WHITE | KING:
        board->castle &= ~(CASTLE_WHITE_KING | CASTLE_WHITE_QUEEN);
        if (src == E1) {
            if (dst == G1) {
                board_set(board, H1, EMPTY);
                board_set(board, F1, WHITE | ROOK);
            } else if (dst == C1) {
                board_set(board, A1, EMPTY);
                board_set(board, D1, WHITE | ROOK);
            }
        }
        break;
    case BLACK | KING:
        board->castle &= ~(CASTLE_BLACK_KING | CASTLE_BLACK_QUEEN);
        if (src == E8) {
            if (dst == G8) {
                board_set(board, H8, EMPTY);
                board_set(board, F8, BLACK | ROOK);
            } else if (dst == C8) {
                board_set(board, A8, EMPTY);
                board_set(board, D8, BLACK | ROOK);
            }
        }
        break;
    default: break;
    }
    board->castle &= CASTLE_KEEP[src] & CASTLE_KEEP[dst];
    board->color ^= BLACK;
    xor_keys(board, HASH_COLOR ^ state_key(board));
}

// The fast path below handles a move of the side to move's own piece onto an
// empty square or an enemy piece; it gives exactly the board that play()
// gives. Anything else (a stale move replayed from the table) takes play().
template <int US> struct Side {
    static constexpr bool W = US == WHITE;
    static bb_t &pieces(Board *b) { return W ? b->white : b->black; }
    static int32_t &material(Board *b) { return W ? b->white_material : b->black_material; }
    static int32_t &position(Board *b) { return W ? b->white_position : b->black_position; }
};

// Takes `piece` of colour C off `sq` (sign -1) or puts it there (sign 1).
template <int C> inline void toggle(Board *b, int sq, int piece, int sign) {
    bb_t bit = 1ULL << sq;
    b->squares[sq] = sign > 0 ? piece : EMPTY;
    b->all ^= bit;
    Side<C>::pieces(b) ^= bit;
    b->*board_detail::PIECE_MEMBERS[piece] ^= bit;
    Side<C>::material(b) += sign * MATERIAL[piece & 0x0F];
    Side<C>::position(b) += sign * POSITION[piece][sq];
    uint64_t key = HASH_PIECE[piece][sq];
    b->hash ^= key;
    b->pawn_hash ^= key & board_detail::PAWN_KEY_MASK[piece];
}

// Moves `piece` of colour C from `from` to the empty square `to`.
template <int C> inline void shift(Board *b, int from, int to, int piece) {
    bb_t bits = (1ULL << from) | (1ULL << to);
    b->squares[from] = EMPTY;
    b->squares[to] = piece;
    b->all ^= bits;
    Side<C>::pieces(b) ^= bits;
    b->*board_detail::PIECE_MEMBERS[piece] ^= bits;
    Side<C>::position(b) += POSITION[piece][to] - POSITION[piece][from];
    uint64_t key = HASH_PIECE[piece][from] ^ HASH_PIECE[piece][to];
    b->hash ^= key;
    b->pawn_hash ^= key & board_detail::PAWN_KEY_MASK[piece];
}

// piece ^ us lies in 1..6 exactly when `piece` is one of the side's own
// pieces; likewise for the opponent's with `them`.
inline bool fits(int piece, int capture, int us) {
    return static_cast<unsigned>((piece ^ us) - 1) < 6u &&
           (capture == EMPTY || static_cast<unsigned>((capture ^ us ^ BLACK) - 1) < 6u);
}

// `old_key` is the castling and en-passant key term before the move; it leaves
// both keys together with the new term, in one update.
template <int US>
inline void play_fast(Board *b, const Move *move, int piece, int capture, bb_t old_ep,
                      uint64_t old_key) {
    constexpr int THEM = US ^ BLACK;
    int src = move->src, dst = move->dst;
    if (capture != EMPTY) toggle<THEM>(b, dst, capture, -1);
    if (move->promotion) {
        toggle<US>(b, src, piece, -1);
        toggle<US>(b, dst, move->promotion | US, 1);
    } else {
        shift<US>(b, src, dst, piece);
    }
    b->ep = 0;
    // The rare specials go through board_set, which takes whatever stands on
    // the squares involved, exactly as the general path does.
    if (piece == (US | PAWN)) {
        constexpr int HOME = US == WHITE ? 1 : 6, PUSHED = US == WHITE ? 3 : 4;
        constexpr int AHEAD = US == WHITE ? 8 : -8;
        if (src / 8 == HOME && dst / 8 == PUSHED) b->ep = 1ULL << (src + AHEAD);
        if (old_ep == (1ULL << dst)) board_set(b, dst - AHEAD, EMPTY);
    } else if (piece == (US | KING)) {
        constexpr int E = US == WHITE ? E1 : E8;
        b->castle &= US == WHITE ? ~(CASTLE_WHITE_KING | CASTLE_WHITE_QUEEN)
                                 : ~(CASTLE_BLACK_KING | CASTLE_BLACK_QUEEN);
        if (src == E && dst == E + 2) {
            board_set(b, E + 3, EMPTY);
            board_set(b, E + 1, US | ROOK);
        } else if (src == E && dst == E - 2) {
            board_set(b, E - 4, EMPTY);
            board_set(b, E - 1, US | ROOK);
        }
    }
    b->castle &= CASTLE_KEEP[src] & CASTLE_KEEP[dst];
    b->color ^= BLACK;
    xor_keys(b, old_key ^ HASH_COLOR ^ state_key(b));
}

template <int US> inline void unplay_fast(Board *b, const Move *move, const Undo *undo) {
    constexpr int THEM = US ^ BLACK;
    int src = move->src, dst = move->dst, piece = undo->piece;
    uint64_t old_key = state_key(b);
    if (move->promotion) {
        toggle<US>(b, dst, move->promotion | US, -1);
        toggle<US>(b, src, piece, 1);
    } else {
        shift<US>(b, dst, src, piece);
    }
    if (undo->capture != EMPTY) toggle<THEM>(b, dst, undo->capture, 1);
    b->ep = undo->ep;
    b->castle = undo->castle;
    if (piece == (US | PAWN)) {
        if (undo->ep == (1ULL << dst)) board_set(b, dst + (US == WHITE ? -8 : 8), THEM | PAWN);
    } else if (piece == (US | KING)) {
        constexpr int E = US == WHITE ? E1 : E8;
        if (src == E && dst == E + 2) {
            board_set(b, E + 3, US | ROOK);
            board_set(b, E + 1, EMPTY);
        } else if (src == E && dst == E - 2) {
            board_set(b, E - 4, US | ROOK);
            board_set(b, E - 1, EMPTY);
        }
    }
    b->color ^= BLACK;
    xor_keys(b, old_key ^ HASH_COLOR ^ state_key(b));
}
} // namespace

void do_move(Board *board, const Move *move, Undo *undo) {
    uint64_t old_key = state_key(board);
    int piece = board->squares[move->src], capture = board->squares[move->dst];
    undo->piece = static_cast<uint8_t>(piece);
    undo->capture = static_cast<uint8_t>(capture);
    undo->castle = static_cast<uint8_t>(board->castle);
    undo->ep = board->ep;
    if (!fits(piece, capture, board->color)) {
        xor_keys(board, old_key);
        play(board, move, piece, undo->ep);
    } else if (board->color) {
        play_fast<BLACK>(board, move, piece, capture, undo->ep, old_key);
    } else {
        play_fast<WHITE>(board, move, piece, capture, undo->ep, old_key);
    }
}

void make_move(Board *board, const Move *move) {
    Undo undo;
    do_move(board, move, &undo);
}

void undo_move(Board *board, const Move *move, const Undo *undo) {
    // The mover is the side not to move now; its move fitted when do_move took the fast path.
    int mover = board->color ^ BLACK;
    if (fits(undo->piece, undo->capture, mover)) {
        if (mover)
            unplay_fast<BLACK>(board, move, undo);
        else
            unplay_fast<WHITE>(board, move, undo);
        return;
    }
    int src = move->src, dst = move->dst;
    xor_keys(board, state_key(board));
    board_set(board, src, undo->piece);
    board_set(board, dst, undo->capture);
    board->ep = undo->ep;
    board->castle = undo->castle;
    switch (undo->piece) {
    case WHITE | PAWN:
        if (undo->ep == (1ULL << dst)) board_set(board, dst - 8, BLACK | PAWN);
        break;
    case BLACK | PAWN:
        if (undo->ep == (1ULL << dst)) board_set(board, dst + 8, WHITE | PAWN);
        break;
    case WHITE | KING:
        if (src == E1) {
            if (dst == G1) {
                board_set(board, H1, WHITE | ROOK);
                board_set(board, F1, EMPTY);
            } else if (dst == C1) {
                board_set(board, A1, WHITE | ROOK);
                board_set(board, D1, EMPTY);
            }
        }
        break;
    case BLACK | KING:
        if (src == E8) {
            if (dst == G8) {
                board_set(board, H8, BLACK | ROOK);
                board_set(board, F8, EMPTY);
            } else if (dst == C8) {
                board_set(board, A8, BLACK | ROOK);
                board_set(board, D8, EMPTY);
            }
        }
        break;
    default: break;
    }
    board->color ^= BLACK;
    xor_keys(board, HASH_COLOR ^ state_key(board));
}

void do_null_move(Board *board, Undo *undo) {
    xor_keys(board, state_key(board));
    undo->ep = board->ep;
    board->ep = 0;
    board->color ^= BLACK;
    xor_keys(board, HASH_COLOR ^ HASH_CASTLE[board->castle]);
}

void undo_null_move(Board *board, const Undo *undo) {
    xor_keys(board, state_key(board));
    board->color ^= BLACK;
    board->ep = undo->ep;
    xor_keys(board, HASH_COLOR ^ state_key(board));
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
    for (int i = 0; i < n; i++) {
        char candidate[6];
        move_to_string(&moves[i], candidate);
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
    if (kind == KING && ((src == E1 && dst == G1) || (src == E8 && dst == G8))) {
        std::strcpy(t, "O-O");
        t += 3;
    } else if (kind == KING && ((src == E1 && dst == C1) || (src == E8 && dst == C8))) {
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
    std::printf("%s", text);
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
