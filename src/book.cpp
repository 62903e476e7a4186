// SPDX-License-Identifier: GPL-3.0-or-later
#include "book.h"

#include "gen.h"
#include "util.h"

int book_move(Board *board, Move *move) {
    // The whole table is scanned: the rows of one key stand together, which
    // is all the lookup relies on.
    int first = -1, end = -1;
    for (int i = 0; i < BOOK_SIZE; i++) {
        if (BOOK[i].key != board->hash) continue;
        if (first < 0) first = i;
        end = i + 1;
    }
    if (first < 0) return 0;

    Move legal[MAX_MOVES];
    int n = gen_legal_moves(board, legal);
    uint32_t total = 0;
    for (int i = first; i < end; i++) total += static_cast<uint32_t>(BOOK[i].count);
    uint32_t r = prng() % total;

    // The chosen row is the first after which the running sum passes r.
    int chosen = first;
    uint32_t sum = 0;
    for (int i = first; i < end; i++) {
        sum += static_cast<uint32_t>(BOOK[i].count);
        if (sum > r) {
            chosen = i;
            break;
        }
    }
    for (int i = 0; i < n; i++) {
        if (legal[i].src == BOOK[chosen].src && legal[i].dst == BOOK[chosen].dst) {
            *move = legal[i];
            return 1;
        }
    }
    return 0;
}
