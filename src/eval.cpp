// SPDX-License-Identifier: GPL-3.0-or-later
#include "eval.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>

namespace {
constexpr uint64_t FILE_A = 0x0101010101010101ULL;

// For each pawn count, the most that t tripled and d doubled files can cost
// with 3t + 2d pawns at most and t + d files at most 8 (at least what the
// penalty can reach, since the other pawns must keep off those files).
constexpr std::array<int, 65> make_pawn_bounds() {
    std::array<int, 65> bound{};
    for (int count = 0; count <= 64; count++)
        for (int tripled = 0; tripled <= 8; tripled++)
            for (int doubled = 0; tripled + doubled <= 8; doubled++)
                if (3 * tripled + 2 * doubled <= count &&
                    100 * tripled + 50 * doubled > bound[count])
                    bound[count] = 100 * tripled + 50 * doubled;
    return bound;
}
constexpr std::array<int, 65> PAWN_BOUNDS = make_pawn_bounds();
} // namespace

int evaluate(const Board *board) {
    int s = board->white_material + board->white_position - board->black_material -
            board->black_position;
    return board->color == WHITE ? s : -s;
}

int count_stacked_pawns(uint64_t pawns, int n) {
    int files = 0;
    for (int f = 0; f < 8; f++) files += std::popcount(pawns & (FILE_A << f)) == n;
    return files;
}

int evaluate_pawn_penalty(uint64_t pawns) {
    return -50 * count_stacked_pawns(pawns, 2) - 100 * count_stacked_pawns(pawns, 3);
}

int evaluate_white_pawns(const Board *board) {
    return evaluate_pawn_penalty(board->white_pawns);
}

int evaluate_black_pawns(const Board *board) {
    return evaluate_pawn_penalty(board->black_pawns);
}

int evaluate_pawns(const Board *board) {
    return board->color == WHITE ? evaluate_pawns_of(board->white_pawns, board->black_pawns)
                                 : evaluate_pawns_of(board->black_pawns, board->white_pawns);
}

int evaluate_pawns_of(uint64_t own, uint64_t theirs) {
    return evaluate_pawn_penalty(own) - evaluate_pawn_penalty(theirs);
}

int evaluate_pawns_bound(uint64_t pawns) {
    // The files holding two or more pawns: the ranks are folded onto each
    // other in halves, and every AND meets pawns of different ranks.
    uint64_t x = pawns, twice = x & (x >> 32);
    x |= x >> 32;
    twice |= x & (x >> 16);
    x |= x >> 16;
    twice |= x & (x >> 8);
    twice |= twice >> 32;
    twice |= twice >> 16;
    twice |= twice >> 8;
    int files = std::popcount(twice & 0xFF);
    return std::min(100 * files, PAWN_BOUNDS[static_cast<size_t>(std::popcount(pawns))]);
}
