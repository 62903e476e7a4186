// SPDX-License-Identifier: GPL-3.0-or-later
// What a search prints: the head of an info line, the principal variation
// read back from the table, moves in UCI text, the ponder move and the
// bestmove line. When to print is the driver's.

#include "search.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "move.h"
#include "move_text.h"
#include "out.h"
#include "search_internal.h"
#include "table.h"

// Writes up to `n` moves of the principal variation from the table into
// `out` (room for n); returns how many. Only a legal move of each position
// continues the line: a slot whose score was written for a new key keeps
// the move of the position it held before (or none, "a1a1"), and another
// thread may be writing the slot as it is read.
int search_collect_pv(Search *search, Board *board, int n, Move *out) {
    if (n <= 0) return 0;
    TableSlot e = table_slot(&search->table, board->hash);
    if (e.key != board->hash) return 0;
    Move move = e.move;
    if (!move_is_legal(board, &move)) return 0;
    out[0] = move;
    Undo undo;
    do_move(board, &move, &undo);
    int length = 1 + search_collect_pv(search, board, n - 1, out + 1);
    undo_move(board, &move, &undo);
    return length;
}

// Appends " <move>" for each of the first `n` moves played from `board`
// (restored on return): a castle's text depends on the position it is
// played in.
void search_append_moves(std::string *text, Board *board, const Move *moves, int n) {
    Undo undo[SEARCH_MAX_PLY];
    n = std::min(n, SEARCH_MAX_PLY);
    for (int i = 0; i < n; i++) {
        char move[8];
        move_to_uci(board, &moves[i], move);
        *text += ' ';
        *text += move;
        do_move(board, &moves[i], &undo[i]);
    }
    for (int i = n - 1; i >= 0; i--) undo_move(board, &moves[i], &undo[i]);
}

// Appends up to `n` moves of the principal variation, each after a blank.
void search_append_pv(std::string *text, Search *search, Board *board, int n) {
    Move line[SEARCH_MAX_PLY];
    const int length = search_collect_pv(search, board, std::min(n, SEARCH_MAX_PLY), line);
    search_append_moves(text, board, line, length);
}

// The start of a one-line depth's info line, up to "pv": every thread's
// nodes, and `seconds` since the search began.
std::string search_line_head(const Search *search, int depth, int score, double seconds) {
    char head[128];
    std::snprintf(head, sizeof head, "info depth %d score cp %d nodes %llu time %d pv", depth,
                  score, static_cast<unsigned long long>(search_total_nodes(search)),
                  static_cast<int>(1000 * seconds));
    return head;
}

// Writes the table's reply to `move` into `ponder`: the second move of the
// principal variation; returns 0 when the table has no legal one.
int search_ponder_reply(Search *search, Board *board, const Move *move, Move *ponder) {
    Undo undo;
    do_move(board, move, &undo);
    Move reply;
    int ok = table_get_move(&search->table, board->hash, &reply) && move_is_legal(board, &reply);
    undo_move(board, move, &undo);
    if (ok) *ponder = reply;
    return ok;
}

// Prints the bestmove line of `board`: `move` (null: 0000), and `ponder`
// (the reply to it) when given.
void search_print_bestmove(Board *board, const Move *move, const Move *ponder) {
    char text[8] = "0000";
    if (move) move_to_uci(board, move, text);
    if (!ponder) {
        out_printf("bestmove %s\n", text);
        return;
    }
    char reply[8];
    Undo undo;
    do_move(board, move, &undo);
    move_to_uci(board, ponder, reply);
    undo_move(board, move, &undo);
    out_printf("bestmove %s ponder %s\n", text, reply);
}

void print_pv(Search *search, Board *board, int n) {
    std::string text;
    search_append_pv(&text, search, board, n);
    out_write(text.data(), text.size());
}

void print_moves(Board *board, const Move *moves, int n) {
    std::string text;
    search_append_moves(&text, board, moves, n);
    out_write(text.data(), text.size());
}
