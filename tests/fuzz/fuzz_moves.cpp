// SPDX-License-Identifier: GPL-3.0-or-later
// Coordinate move text and the checked "position ... moves" path.
// Input: the first byte picks the line form ("position startpos moves ",
// "position fen "); the rest is the text after the prefix, cut at the first
// line end as the command reader cuts it. Along the way the text's tokens go
// through move_from_string, move_to_string and move_parse_legal.

#include <cctype>
#include <cstring>

#include "board.h"
#include "fuzz_common.h"
#include "gen.h"
#include "move.h"
#include "move_text.h"
#include "uci.h"
#include "util.h"

namespace {
int well_formed(const char *t) {
    size_t n = std::strlen(t);
    if (n != 4 && n != 5) return 0;
    for (int i = 0; i < 4; i += 2)
        if (t[i] < 'a' || t[i] > 'h' || t[i + 1] < '1' || t[i + 1] > '8') return 0;
    return n == 4 || std::strchr("nbrq", t[4]) != nullptr;
}

// Checks the text readers on one token, with `position` as the board.
void check_token(Board *position, const char *token) {
    char padded[8] = {0};
    std::strncpy(padded, token, 5);
    Move m;
    move_from_string(&m, padded);
    char back[6];
    move_to_string(&m, back);
    FUZZ_CHECK(std::strlen(back) == 4 || std::strlen(back) == 5);
    if (well_formed(padded)) FUZZ_CHECK(std::strcmp(back, padded) == 0);
    Board before = *position;
    Move legal;
    if (move_parse_legal(position, token, &legal)) {
        // The text read back is the token, but for a promotion letter sent in
        // upper case, and a castle read in its other form.
        char text[8], expected[6];
        move_to_uci(position, &legal, text);
        std::strncpy(expected, token, 5);
        expected[5] = '\0';
        if (expected[4] >= 'A' && expected[4] <= 'Z')
            expected[4] = static_cast<char>(expected[4] - 'A' + 'a');
        FUZZ_CHECK(std::strcmp(text, expected) == 0 || (move_castle_right(position, &legal) >= 0 &&
                                                        std::strncmp(text, expected, 2) == 0));
        Move list[MAX_MOVES];
        int n = gen_legal_moves(position, list);
        int found = 0;
        for (int i = 0; i < n; i++)
            found |= list[i].src == legal.src && list[i].dst == legal.dst &&
                     list[i].promotion == legal.promotion;
        FUZZ_CHECK(found);
    }
    FUZZ_CHECK(board_equal(position, &before));
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzz_init();
    if (size == 0) return 0;
    std::string text = fuzz_text(data + 1, size - 1);
    size_t newline = text.find('\n');
    if (newline != std::string::npos) text.resize(newline);
    int fen_form = data[0] & 1;

    // What the command must produce: the same tokens, each checked against
    // the legal moves and played until the first that is none.
    Board expected;
    std::string moves = text;
    if (fen_form) {
        size_t at = std::string::npos;
        for (size_t p = text.find(" moves"); p != std::string::npos;
             p = text.find(" moves", p + 1)) {
            if (p + 6 == text.size() || text[p + 6] == ' ') {
                at = p;
                break;
            }
        }
        std::string fen = text.substr(0, at);
        // A FEN the strict reader refuses leaves the board as it was, and
        // its moves are not played.
        std::string why;
        if (board_load_fen_strict(&expected, fen.c_str(), &why))
            moves = at == std::string::npos ? "" : text.substr(at + 6);
        else
            board_reset(&expected), moves = "";
    } else {
        board_reset(&expected);
    }
    std::string copy = moves;
    char *cursor = nullptr;
    for (char *token = tokenize(copy.data(), " ", &cursor); token;
         token = tokenize(nullptr, " ", &cursor)) {
        check_token(&expected, token);
        Move m;
        if (!move_parse_legal(&expected, token, &m)) break;
        make_move(&expected, &m);
        FUZZ_CHECK(board_is_consistent(&expected));
    }

    board_reset(&board); // as uci_main starts
    std::string line = (fen_form ? "position fen " : "position startpos moves ") + text;
    const std::atomic<int> never{0};
    FUZZ_CHECK(uci_execute(line.data(), &never) == 1);
    FUZZ_CHECK(board_is_consistent(&board));
    // The command reader strips the line first, so compare only when
    // stripping changed nothing the oracle above depends on.
    std::string stripped = text;
    while (!stripped.empty() && std::isspace(static_cast<unsigned char>(stripped.back())))
        stripped.pop_back();
    if (stripped.empty()) board_reset(&expected); // the bare prefix is no command
    if (stripped == text) FUZZ_CHECK(board_equal(&board, &expected));
    return 0;
}
