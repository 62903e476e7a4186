// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// EPD records: a position's four FEN fields followed by operations such as
// bm Qg6; am Rd1; id "WAC.001"; and their move lists rewritten in the
// engine's SAN.

#include <string>
#include <vector>

struct Board;

struct EpdRecord {
    std::string fen;                // the four fields (six with the counters), single-spaced
    std::vector<std::string> best;  // "bm" operands as written ("e.p." written apart dropped)
    std::vector<std::string> avoid; // "am" operands, likewise
    std::string id;                 // the first "id" operand without its quotes ("" when none)
};

// Splits one line into `record` (other operations are skipped; a quoted
// operand may hold blanks and semicolons; two numbers after the four fields
// are the FEN's counters); returns 0 when the line has fewer than four
// fields before its first operation.
int epd_read_line(const std::string &line, EpdRecord *record);

// Loads a record's FEN into `board` with board_load_fen_strict (castling
// rights its pieces cannot have are dropped); returns "", or why the position
// cannot be searched: "bad FEN (<field or fault>): <fen>".
std::string epd_load_position(Board *board, const std::string &fen);

// Writes `moves` into `out` in the engine's SAN for `board` as " m1 m2 "
// ("" for an empty list); returns 1, or 0 with `why` naming the first move
// that fits no legal move or several ("Kd4 matches no legal move"). The board
// is unchanged.
int epd_rewrite(Board *board, const std::vector<std::string> &moves, std::string *out,
                std::string *why);
