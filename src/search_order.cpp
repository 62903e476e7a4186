// SPDX-License-Identifier: GPL-3.0-or-later
// Move ordering: the sorted lists of the root and of the tests (sort_moves)
// and the first legal root move. The keys and picks the node searches use
// move by move are inline, in search_order.h.

#include "search.h"

#include "gen.h"
#include "move.h"
#include "search_order.h"

int search_first_root_move(Search *search, Board *board, Move *move) {
    Move moves[MAX_MOVES];
    int n = gen_moves(board, moves);
    sort_moves(search, board, moves, n);
    Undo undo;
    for (int i = 0; i < n; i++) {
        do_move(board, &moves[i], &undo);
        int illegal = is_illegal(board);
        undo_move(board, &moves[i], &undo);
        if (!illegal) {
            *move = moves[i];
            return 1;
        }
    }
    return 0;
}

void sort_moves(const Search *search, const Board *board, Move *moves, int count) {
    if (count <= 1) return; // one move or none: nothing to order
    int64_t keys[MAX_MOVES];
    search_order_keys(search_table_move(search, board), board, moves, count, keys);
    for (int i = 1; i < count; i++) {
        int64_t k = keys[i];
        int j = i;
        for (; j > 0 && keys[j - 1] < k; j--) keys[j] = keys[j - 1];
        keys[j] = k;
    }
    for (int i = 0; i < count; i++) moves[i] = search_unpack(static_cast<uint64_t>(keys[i]));
}
