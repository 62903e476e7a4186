// SPDX-License-Identifier: GPL-3.0-or-later
#include "move_text.h"

#include <cstdlib>
#include <cstring>

#include "gen.h"
#include "move.h"
#include "out.h"
#include "util.h"

namespace {
constexpr int E1 = 4, E8 = 60;
} // namespace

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
