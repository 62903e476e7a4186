#pragma once
// Small helpers the unit tests share.

#include <string>

#include "board.h"
#include "move.h"

// Returns the position of a FEN text, loaded as "position fen" would before
// its clean-up of impossible rights.
inline Board board_from(const char *fen) {
    Board b;
    board_load_fen(&b, fen);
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
