// SPDX-License-Identifier: GPL-3.0-or-later
#include "see.h"

#include <bit>

#include "bb.h"

namespace {

// The squares from which a pawn of `color` attacks the squares of `targets`.
inline bb_t pawn_sources(bb_t targets, int color) {
    constexpr bb_t NOT_A = 0xFEFEFEFEFEFEFEFEull, NOT_H = 0x7F7F7F7F7F7F7F7Full;
    // A white pawn attacks up the board: it stands one rank below its target.
    if (color == WHITE) return ((targets >> 7) & NOT_A) | ((targets >> 9) & NOT_H);
    return ((targets << 7) & NOT_H) | ((targets << 9) & NOT_A);
}

} // namespace

bb_t see_attackers(const Board *board, int square, bb_t occupied) {
    const bb_t target = 1ULL << square;
    const bb_t diagonal =
        board->white_bishops | board->black_bishops | board->white_queens | board->black_queens;
    const bb_t straight =
        board->white_rooks | board->black_rooks | board->white_queens | board->black_queens;
    return (pawn_sources(target, WHITE) & board->white_pawns) |
           (pawn_sources(target, BLACK) & board->black_pawns) |
           (bb_knight(square) & (board->white_knights | board->black_knights)) |
           (bb_king(square) & (board->white_kings | board->black_kings)) |
           (bb_bishop(square, occupied) & diagonal) | (bb_rook(square, occupied) & straight);
}

int see_ge(const Board *board, const Move *move, int threshold) {
    const int from = move->src, to = move->dst;
    const int mover = board->squares[from];
    const int victim = board->squares[to];
    // A castle written as the king taking its rook wins nothing and loses nothing.
    if (victim && (victim & BLACK) == (mover & BLACK)) return threshold <= 0;
    int balance = SEE_VALUE[victim & 7];
    int next = mover & 7;
    if (move->promotion) {
        balance += SEE_VALUE[move->promotion] - SEE_VALUE[PAWN];
        next = move->promotion;
    } else if (next == PAWN && (board->ep & (1ULL << to))) {
        balance = SEE_VALUE[PAWN];
    }
    balance -= threshold;
    if (balance < 0) return 0; // even left alone it gains too little
    balance -= SEE_VALUE[next];
    if (balance >= 0) return 1; // even if the mover is taken at once, it gains enough

    bb_t occupied = board->all ^ (1ULL << from) ^ (1ULL << to);
    if (next == PAWN && (board->ep & (1ULL << to)))
        occupied ^= 1ULL << (to + (board->color == WHITE ? -8 : 8));
    occupied |= 1ULL << to;
    const bb_t diagonal =
        board->white_bishops | board->black_bishops | board->white_queens | board->black_queens;
    const bb_t straight =
        board->white_rooks | board->black_rooks | board->white_queens | board->black_queens;
    bb_t attackers = see_attackers(board, to, occupied) & occupied;
    int side = board->color == WHITE ? BLACK : WHITE; // the side to take next
    while (true) {
        const bb_t own = attackers & (side == WHITE ? board->white : board->black);
        if (!own) break;
        // The least valuable attacker takes.
        const bb_t pieces[6] = {
            side == WHITE ? board->white_pawns : board->black_pawns,
            side == WHITE ? board->white_knights : board->black_knights,
            side == WHITE ? board->white_bishops : board->black_bishops,
            side == WHITE ? board->white_rooks : board->black_rooks,
            side == WHITE ? board->white_queens : board->black_queens,
            side == WHITE ? board->white_kings : board->black_kings,
        };
        int kind = KING;
        for (int k = 0; k < 6; k++) {
            if (own & pieces[k]) {
                kind = k + 1;
                break;
            }
        }
        const bb_t from_here = own & pieces[kind - 1];
        occupied ^= from_here & (0 - from_here);
        // Sliders behind the piece that left.
        if (kind == PAWN || kind == BISHOP || kind == QUEEN)
            attackers |= bb_bishop(to, occupied) & diagonal;
        if (kind == ROOK || kind == QUEEN) attackers |= bb_rook(to, occupied) & straight;
        attackers &= occupied;
        side ^= BLACK;
        // `balance` is now what the side to take next stands to lose by
        // stopping here; at 0 or more it stops, and the other side has won.
        balance = -balance - 1 - SEE_VALUE[kind];
        if (balance >= 0) {
            // A king may not take onto a square still attacked.
            if (kind == KING && (attackers & (side == WHITE ? board->white : board->black)))
                side ^= BLACK;
            break;
        }
    }
    // The side to take next when the exchange ends has lost it.
    return side != board->color;
}
