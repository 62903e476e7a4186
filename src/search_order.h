// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Move ordering: each move's key (its ordering score, the table move first,
// ties in generation order) and the picking of the next move by key, inline
// for the node searches' loops. What the score of a move is lives in move
// (score_move); what a node does with its moves lives in search_node.

#include <algorithm>
#include <cstdint>

#include "board.h"
#include "move.h"
#include "search.h"
#include "table.h"

// Packs a move into 24 bits and back, for the ordering keys below.
inline uint32_t search_pack(const Move &m) {
    return static_cast<uint32_t>(m.src) | static_cast<uint32_t>(m.dst) << 8 |
           static_cast<uint32_t>(m.promotion) << 16;
}
inline Move search_unpack(uint64_t key) {
    return Move{static_cast<uint8_t>(key), static_cast<uint8_t>(key >> 8),
                static_cast<uint8_t>(key >> 16)};
}

// Writes the ordering key of each move: the score (with the bonus of the
// table's move `t`) on top, then the inverted list index, then the move
// itself. Keys are distinct, and their descending order is exactly the
// stable descending order by score that sort_moves gives.
inline void search_order_keys(const TableMove &t, const Board *board, const Move *moves, int count,
                              int64_t *keys) {
    for (int i = 0; i < count; i++) {
        int s = score_move(board, &moves[i]);
        if (t.found && moves[i].src == t.move.src && moves[i].dst == t.move.dst) s += 1000000;
        keys[i] =
            static_cast<int64_t>(s) * (int64_t{1} << 32) +
            static_cast<int64_t>(static_cast<uint32_t>(255 - i) << 24 | search_pack(moves[i]));
    }
}

// The table's move for the position of `board`, as search_order_keys takes it.
inline TableMove search_table_move(const Search *search, const Board *board) {
    TableMove t{0, Move{0, 0, 0}};
    t.found = table_get_move(&search->table, board->hash, &t.move);
    return t;
}

// A key no move has: marks a key already taken.
constexpr int64_t SEARCH_KEY_TAKEN = INT64_MIN;

// Returns the move of the largest key among keys[0..count) and marks that
// key taken: the nodes take their moves in sorted order one at a time, and
// a cut-off spares ordering the rest. Keys stay where search_order_keys put them,
// so a key's own index bits tell its place, and the search for the largest
// is a branch-free maximum over the whole list.
inline int64_t search_pick_key(int64_t *keys, int count) {
    int64_t best = keys[0];
    for (int j = 1; j < count; j++) best = std::max(best, keys[j]);
    keys[255 - (best >> 24 & 255)] = SEARCH_KEY_TAKEN;
    return best;
}

inline Move search_pick(int64_t *keys, int count) {
    return search_unpack(static_cast<uint64_t>(search_pick_key(keys, count)));
}

// The ordering score in a key of search_order_keys (with the table move's bonus).
inline int search_key_score(int64_t key) {
    return static_cast<int>(key >> 32);
}

// Writes the first legal move of the sorted root list into `move`; returns 0
// (and leaves `move`) when the side to move has no legal move.
int search_first_root_move(Search *search, Board *board, Move *move);
