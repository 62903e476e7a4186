// SPDX-License-Identifier: GPL-3.0-or-later
// SAN input on arbitrary text. Input: the first line is a FEN (empty: the
// starting position), the second a SAN text for parse_move in that position,
// and the rest a game text for parse_pgn. Every legal move's SAN must read
// back as that move, and any text parse_move accepts must be the SAN it
// writes for the move it returns. The loose reader of published moves agrees
// with it wherever the exact one accepts.

#include <cstring>
#include <vector>

#include "board.h"
#include "fuzz_common.h"
#include "gen.h"
#include "move.h"
#include "move_text.h"
#include "san_read.h"
#include "util.h"

namespace {
std::string next_line(const std::string &text, size_t *at) {
    if (*at >= text.size()) return "";
    size_t end = text.find('\n', *at);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(*at, end - *at);
    *at = end + 1;
    return line;
}

void check_san_round_trip(Board *board) {
    Board before = *board;
    Move legal[MAX_MOVES];
    int n = gen_legal_moves(board, legal);
    for (int i = 0; i < n; i++) {
        char san[16];
        notate_move(board, &legal[i], san);
        FUZZ_CHECK(std::strlen(san) >= 2 && std::strlen(san) <= 7);
        Move back{};
        FUZZ_CHECK(parse_move(board, san, &back) == 1);
        FUZZ_CHECK(back.src == legal[i].src && back.dst == legal[i].dst &&
                   back.promotion == legal[i].promotion);
    }
    FUZZ_CHECK(board_equal(board, &before));
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzz_init();
    std::string text = fuzz_text(data, size);
    size_t at = 0;
    std::string fen = next_line(text, &at);
    std::string san = next_line(text, &at);
    std::string game = at < text.size() ? text.substr(at) : "";

    Board board;
    if (fen.empty())
        board_reset(&board);
    else
        board_load_fen(&board, fen.c_str());
    board_drop_impossible_rights(&board);
    Board before = board;

    Move move{};
    Move untouched = move;
    if (parse_move(&board, san.c_str(), &move)) {
        char written[16];
        notate_move(&board, &move, written);
        FUZZ_CHECK(san == written);
    } else {
        FUZZ_CHECK(std::memcmp(&move, &untouched, sizeof(Move)) == 0);
    }
    FUZZ_CHECK(board_equal(&board, &before));
    check_san_round_trip(&board);

    // The loose reader: a text the exact reader accepts means the same move
    // to it, and whatever it accepts is a legal move.
    Move loose{};
    int found = san_read(&board, san.c_str(), &loose);
    FUZZ_CHECK(found >= SAN_READ_AMBIGUOUS && found <= SAN_READ_FOUND);
    if (found == SAN_READ_FOUND) FUZZ_CHECK(move_is_legal(&board, &loose));
    if (parse_move(&board, san.c_str(), &move))
        FUZZ_CHECK(found == SAN_READ_FOUND && std::memcmp(&move, &loose, sizeof(Move)) == 0);
    FUZZ_CHECK(board_equal(&board, &before));

    // parse_pgn: whatever it accepts, replaying the same tokens by hand ends
    // in the same position; on failure the moves before the bad token stay.
    Board played;
    int ok = parse_pgn(&played, game.c_str());
    FUZZ_CHECK(board_is_consistent(&played));
    Board replay;
    board_reset(&replay);
    std::string copy = game;
    char *cursor = nullptr;
    int all = 1;
    for (char *token = tokenize(copy.data(), " ", &cursor); token;
         token = tokenize(nullptr, " ", &cursor)) {
        Move m;
        if (!parse_move(&replay, token, &m)) {
            all = 0;
            break;
        }
        Undo undo;
        do_move(&replay, &m, &undo);
    }
    FUZZ_CHECK(ok == all);
    FUZZ_CHECK(board_equal(&played, &replay));
    if (ok) check_san_round_trip(&played);
    return 0;
}
