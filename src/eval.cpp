#include "eval.h"

#include <bit>

namespace {
constexpr uint64_t FILE_A = 0x0101010101010101ULL;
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

int evaluate_white_pawns(const Board *board) {
    return -50 * count_stacked_pawns(board->white_pawns, 2) -
           100 * count_stacked_pawns(board->white_pawns, 3);
}

int evaluate_black_pawns(const Board *board) {
    return -50 * count_stacked_pawns(board->black_pawns, 2) -
           100 * count_stacked_pawns(board->black_pawns, 3);
}

int evaluate_pawns(const Board *board) {
    int p = evaluate_white_pawns(board) - evaluate_black_pawns(board);
    return board->color == WHITE ? p : -p;
}
