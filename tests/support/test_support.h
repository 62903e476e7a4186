// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Small helpers the unit tests share.

#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "board.h"
#include "gen.h"
#include "move.h"
#include "move_text.h"
#include "perft.h"

// Kiwipete, the second perft position: castling both ways for both sides,
// pins, checks, en passant and promotions within a few plies, and no book
// move. (Set at start-up from the perft list, before anything defined after
// this header in a test file.)
inline const char *const KIWIPETE = PERFT_POSITIONS[1].fen;

// Returns the position of a FEN text, loaded as "position fen" would before
// its clean-up of impossible rights.
inline Board board_from(const char *fen, FenCastling castling = FEN_STANDARD) {
    Board b;
    board_load_fen(&b, fen, castling);
    return b;
}

// Returns the move of a coordinate text, without looking at any position.
inline Move move_from(const char *text) {
    Move m;
    move_from_string(&m, text);
    return m;
}

// Returns the coordinate text of a move.
inline std::string move_text(const Move &m) {
    char t[8];
    move_to_string(&m, t);
    return t;
}

// Plays up to `plies` random legal moves on *b, each the rng() % count-th
// legal move. Before each step the position is appended to *seen, after each
// move its coordinate text to *moves (either may be null). Returns the number
// of moves played: fewer than `plies` when a position without legal moves is
// reached (that position is appended to *seen too).
inline int random_play(Board *b, int plies, std::mt19937 *rng,
                       std::vector<std::string> *moves = nullptr,
                       std::vector<Board> *seen = nullptr) {
    for (int ply = 0; ply < plies; ply++) {
        if (seen) seen->push_back(*b);
        Move list[MAX_MOVES];
        int n = gen_legal_moves(b, list);
        if (n == 0) return ply;
        const Move &m = list[(*rng)() % static_cast<unsigned>(n)];
        if (moves) moves->push_back(move_text(m));
        make_move(b, &m);
    }
    return plies;
}

// Makes and takes back every pseudo-legal move of *board; returns the first
// move that leaves the board different (and puts the board back), or "" when
// all round-trip.
inline std::string first_broken_round_trip(Board *board) {
    Board before = *board;
    Move moves[MAX_MOVES];
    int n = gen_moves(board, moves);
    for (int i = 0; i < n; i++) {
        Undo undo;
        do_move(board, &moves[i], &undo);
        undo_move(board, &moves[i], &undo);
        if (!board_equal(board, &before)) {
            *board = before;
            return move_text(moves[i]);
        }
    }
    return "";
}

// Returns the coordinate moves of a legal game of exactly `plies` random moves
// from `start`, the same for the same seed, and leaves its final position in
// *end. A game that reaches mate or stalemate early is drawn again from the
// same generator.
inline std::vector<std::string> random_game(const Board &start, int plies, unsigned seed,
                                            Board *end) {
    std::mt19937 rng(seed);
    for (;;) {
        Board b = start;
        std::vector<std::string> moves;
        if (random_play(&b, plies, &rng, &moves) == plies) {
            *end = b;
            return moves;
        }
    }
}

// Splits `text` into lines (newline-terminated; a last unterminated piece counts).
inline std::vector<std::string> split_lines(const std::string &text) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t nl = text.find('\n', start);
        if (nl == std::string::npos) {
            lines.push_back(text.substr(start));
            break;
        }
        lines.push_back(text.substr(start, nl - start));
        start = nl + 1;
    }
    return lines;
}

// Returns the bytes of the file at `path` ("" when it cannot be read).
inline std::string read_file(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}
