// SPDX-License-Identifier: GPL-3.0-or-later
// FEN loading, then move generation and make/unmake on the loaded position
// (after board_drop_impossible_rights, as the "position fen" command does).
// Input: a FEN line; the bytes after the first newline choose a path of legal
// moves to walk down (one byte per ply). At every position of the path each
// pseudo-legal move is made and taken back with the board checked after each
// step (and the prefetch guess of its keys where that must be exact), the
// legal list is compared with the pseudo-legal one, and at the end the whole
// path is taken back to the loaded position.

#include <cstring>
#include <vector>

#include "board.h"
#include "fuzz_common.h"
#include "gen.h"
#include "move.h"

namespace {
// Every pseudo-legal move round-trips, and the legal list is the pseudo-legal
// list filtered by is_illegal, in the same order.
void check_position(Board *board) {
    Board before = *board;
    Move pseudo[MAX_MOVES];
    int n = gen_moves(board, pseudo);
    FUZZ_CHECK(n >= 0 && n <= MAX_MOVES);
    FUZZ_CHECK(board_equal(board, &before));
    Move expected[MAX_MOVES];
    int legal = 0;
    for (int i = 0; i < n; i++) {
        const Move &m = pseudo[i];
        FUZZ_CHECK(m.src < 64 && m.dst < 64 && m.src != m.dst);
        FUZZ_CHECK(m.promotion == 0 || (m.promotion >= KNIGHT && m.promotion <= QUEEN));
        uint64_t hash, pawn_hash;
        move_child_keys(board, &m, &hash, &pawn_hash);
        Undo undo;
        do_move(board, &m, &undo);
        FUZZ_CHECK(board_is_consistent(board));
        FUZZ_CHECK(board->color != before.color);
        // The prefetch guess of the keys is exact when no rights, no en
        // passant and no square but the move's two change.
        int others = 0;
        for (int sq = 0; sq < 64; sq++)
            others += sq != m.src && sq != m.dst && board->squares[sq] != before.squares[sq];
        if (!others && board->castle == before.castle && !board->ep)
            FUZZ_CHECK(hash == board->hash && pawn_hash == board->pawn_hash);
        int illegal = is_illegal(board);
        if (!illegal) expected[legal++] = m;
        undo_move(board, &m, &undo);
        FUZZ_CHECK(board_equal(board, &before));
    }
    Move moves[MAX_MOVES];
    int count = gen_legal_moves(board, moves);
    FUZZ_CHECK(board_equal(board, &before));
    FUZZ_CHECK(count == legal);
    FUZZ_CHECK(std::memcmp(moves, expected, sizeof(Move) * legal) == 0);
    FUZZ_CHECK(has_legal_moves(board) == count);
    FUZZ_CHECK(board_equal(board, &before));
    // The check test agrees with the attack count on the king.
    FUZZ_CHECK(
        (is_check(board) != 0) ==
        (count_attacks_against(board, board->color ^ BLACK,
                               board->color ? board->black_kings : board->white_kings) != 0));
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzz_init();
    std::string text = fuzz_text(data, size);
    size_t newline = text.find('\n');
    std::string fen = text.substr(0, newline);
    std::string path = newline == std::string::npos ? "" : text.substr(newline + 1);

    Board board;
    board_load_fen(&board, fen.c_str());
    FUZZ_CHECK(board_is_consistent(&board));
    // Rights the pieces cannot have make make/unmake differ, by design, but
    // must never break the board or reach outside it.
    {
        Move pseudo[MAX_MOVES];
        int n = gen_moves(&board, pseudo);
        for (int i = 0; i < n; i++) {
            Board scratch = board;
            Undo undo;
            do_move(&scratch, &pseudo[i], &undo);
            FUZZ_CHECK(board_is_consistent(&scratch));
            undo_move(&scratch, &pseudo[i], &undo);
            FUZZ_CHECK(board_is_consistent(&scratch));
        }
    }
    board_drop_impossible_rights(&board);
    FUZZ_CHECK(board_is_consistent(&board));
    FUZZ_CHECK(board_drop_impossible_rights(&board) == 0);
    Board start = board;

    struct Step {
        Move move;
        Undo undo;
    };
    std::vector<Step> played;
    for (size_t ply = 0;; ply++) {
        check_position(&board);
        if (ply >= path.size() || ply >= 16) break;
        Move moves[MAX_MOVES];
        int n = gen_legal_moves(&board, moves);
        if (n == 0) break;
        Step step;
        step.move = moves[static_cast<uint8_t>(path[ply]) % n];
        do_move(&board, &step.move, &step.undo);
        FUZZ_CHECK(board_is_consistent(&board));
        FUZZ_CHECK(!is_illegal(&board));
        played.push_back(step);
    }
    while (!played.empty()) {
        undo_move(&board, &played.back().move, &played.back().undo);
        played.pop_back();
        FUZZ_CHECK(board_is_consistent(&board));
    }
    FUZZ_CHECK(board_equal(&board, &start));
    return 0;
}
