#include "eval.h"

int evaluate(const Board *) { return 0; }
int evaluate_pawns(const Board *) { return 0; }
int evaluate_white_pawns(const Board *) { return 0; }
int evaluate_black_pawns(const Board *) { return 0; }
int count_stacked_pawns(uint64_t, int) { return 0; }
