#include "search.h"

#include <cstdio>

std::atomic<Search *> search_running{nullptr};

// Placeholder until the search lands: answers the first legal move.
void sort_moves(const Search *, const Board *, Move *, int) {}
int quiesce(Search *, Board *, int alpha, int) { return alpha; }
int alpha_beta(Search *, Board *, int, int, int alpha, int) { return alpha; }
int root_search(Search *, Board *, int, int, int alpha, int, Move *) { return alpha; }
void print_pv(Search *, Board *, int) {}
void do_search(Search *search, Board *board) {
    Move moves[MAX_MOVES];
    int n = gen_legal_moves(board, moves);
    if (n) search->move = moves[0];
    if (search->uci) std::printf("bestmove 0000\n");
}
uint64_t search_fixed_depth(Board *, int, Move *) { return 0; }
