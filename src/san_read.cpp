// SPDX-License-Identifier: GPL-3.0-or-later
#include "san_read.h"

#include <cstring>

#include "gen.h"
#include "move_text.h"

namespace {
int kind_of_letter(char c) {
    switch (c) {
    case 'N': return KNIGHT;
    case 'B': return BISHOP;
    case 'R': return ROOK;
    case 'Q': return QUEEN;
    case 'K': return KING;
    default: return 0;
    }
}

int promotion_of_letter(char c) {
    switch (c) {
    case 'N':
    case 'n': return KNIGHT;
    case 'B':
    case 'b': return BISHOP;
    case 'R':
    case 'r': return ROOK;
    case 'Q':
    case 'q': return QUEEN;
    default: return 0;
    }
}

// The parts of a written move that decide which move it is.
struct Pattern {
    int castle;    // 0 none, 1 king side, 2 queen side
    int kind;      // moving piece kind
    int from_file; // -1 when not given
    int from_rank; // -1 when not given
    int capture;   // 1 when written with "x" or ":"
    int dst;
    int promotion; // kind, 0 for none
};

int ends_with(const char *text, size_t end, const char *tail) {
    size_t n = std::strlen(tail);
    return end > n && std::strncmp(text + end - n, tail, n) == 0;
}

// Reads `text` into `pattern`; returns 0 when it has no move's shape.
int read_pattern(const char *text, Pattern *pattern) {
    *pattern = Pattern{0, PAWN, -1, -1, 0, -1, 0};
    // Check marks, annotations and en-passant notes say nothing about which
    // move it is; the move is text[0, end) without them, in any order.
    size_t end = std::strlen(text);
    for (size_t before = end + 1; before != end;) {
        before = end;
        while (end > 0 && std::strchr("+#!?", text[end - 1])) end--;
        // No move ends in "p" (promotion letters are n, b, r, q), so the note
        // never eats part of one.
        if (ends_with(text, end, "e.p."))
            end -= 4;
        else if (ends_with(text, end, "ep"))
            end -= 2;
    }
    for (const char *castle : {"O-O", "0-0", "O-O-O", "0-0-0"}) {
        if (std::strlen(castle) == end && std::strncmp(text, castle, end) == 0) {
            pattern->castle = end == 3 ? 1 : 2;
            return 1;
        }
    }
    size_t i = 0;
    if (i < end && kind_of_letter(text[i])) pattern->kind = kind_of_letter(text[i++]);
    // The destination is the last file-rank pair; a promotion may follow it
    // as "=Q", "/Q", "(Q)" or a bare letter (of either case) after the rank.
    if (end >= i + 5 && text[end - 1] == ')' && text[end - 3] == '(' &&
        promotion_of_letter(text[end - 2])) {
        pattern->promotion = promotion_of_letter(text[end - 2]);
        end -= 3;
    } else if (end >= i + 4 && (text[end - 2] == '=' || text[end - 2] == '/') &&
               promotion_of_letter(text[end - 1])) {
        pattern->promotion = promotion_of_letter(text[end - 1]);
        end -= 2;
    } else if (end >= i + 3 && promotion_of_letter(text[end - 1]) && text[end - 2] >= '1' &&
               text[end - 2] <= '8') {
        pattern->promotion = promotion_of_letter(text[end - 1]);
        end -= 1;
    }
    if (end < i + 2) return 0;
    char file = text[end - 2], rank = text[end - 1];
    if (file < 'a' || file > 'h' || rank < '1' || rank > '8') return 0;
    pattern->dst = (rank - '1') * 8 + (file - 'a');
    for (size_t k = i; k < end - 2; k++) {
        char c = text[k];
        if (c >= 'a' && c <= 'h' && pattern->from_file < 0)
            pattern->from_file = c - 'a';
        else if (c >= '1' && c <= '8' && pattern->from_rank < 0)
            pattern->from_rank = c - '1';
        else if (c == 'x' || c == ':')
            pattern->capture = 1;
        else if (c != '-')
            return 0;
    }
    return 1;
}

int matches(const Board *board, const Move *move, const Pattern *p) {
    int piece = board->squares[move->src];
    int kind = piece & 0x0F;
    if (p->castle) {
        const int right = move_castle_right(board, move);
        return right >= 0 && (right >> 1) == (board->color == BLACK) &&
               (right & 1) == (p->castle == 2);
    }
    if (kind != p->kind || move->dst != p->dst || move->promotion != p->promotion) return 0;
    if (p->from_file >= 0 && move->src % 8 != p->from_file) return 0;
    if (p->from_rank >= 0 && move->src / 8 != p->from_rank) return 0;
    // A written capture mark has to agree with the board (en passant counts).
    int capture =
        board->squares[move->dst] != EMPTY || (kind == PAWN && move->src % 8 != move->dst % 8);
    return capture == p->capture;
}
} // namespace

int san_read(Board *board, const char *text, Move *move) {
    Pattern pattern;
    if (!read_pattern(text, &pattern)) return SAN_READ_NOT_A_MOVE;
    Move legal[MAX_MOVES];
    int n = gen_legal_moves(board, legal);
    int found = -1, count = 0;
    for (int i = 0; i < n; i++) {
        if (matches(board, &legal[i], &pattern)) {
            found = i;
            count++;
        }
    }
    if (count == 0) return SAN_READ_NO_MATCH;
    if (count > 1) return SAN_READ_AMBIGUOUS;
    *move = legal[found];
    return SAN_READ_FOUND;
}

int san_read_notate(Board *board, const char *text, char *san) {
    san[0] = '\0';
    Move move;
    int result = san_read(board, text, &move);
    if (result == SAN_READ_FOUND) notate_move(board, &move, san);
    return result;
}
