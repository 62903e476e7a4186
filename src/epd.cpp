// SPDX-License-Identifier: GPL-3.0-or-later
#include "epd.h"

#include "board.h"
#include "san_read.h"

namespace {
// Space and tab are the only blanks, so a carriage return left at the end of a line counts as part
// of a word.
int is_blank(char c) {
    return c == ' ' || c == '\t';
}

// The end of the word at `pos` when it is a decimal number, else `pos`.
size_t number_end(const std::string &line, size_t pos) {
    // With "12 " or "12;" the end lies after the 2. With "12a" the result is `pos`, so callers
    // read a result equal to `pos` as no number.
    size_t end = pos;
    while (end < line.size() && line[end] >= '0' && line[end] <= '9') end++;
    return end < line.size() && !is_blank(line[end]) && line[end] != ';' ? pos : end;
}
} // namespace

// Returns 0 when a ';' or the end of the line comes before the fourth field; the record then keeps
// the fields read so far. Unknown opcodes are skipped without an error.
int epd_read_line(const std::string &line, EpdRecord *record) {
    *record = EpdRecord{};
    size_t n = line.size(), pos = 0;
    for (int field = 0; field < 4; field++) {
        while (pos < n && is_blank(line[pos])) pos++;
        size_t start = pos;
        while (pos < n && !is_blank(line[pos]) && line[pos] != ';') pos++;
        if (pos == start) return 0;
        // The fields are joined by one space, whatever run of blanks stood between them.
        if (field) record->fen.push_back(' ');
        record->fen.append(line, start, pos - start);
    }
    // The two counters of a full FEN, as many tools write them: no opcode is
    // a number, so two numbers here are the half-move clock and move number.
    size_t first = pos;
    while (first < n && is_blank(line[first])) first++;
    size_t first_end = number_end(line, first), second = first_end;
    while (second < n && is_blank(line[second])) second++;
    size_t second_end = number_end(line, second);
    // Both numbers are needed: after a lone one `pos` stays behind the fourth field, and the loop
    // below reads that number as an opcode it ignores.
    if (first_end > first && first_end < second && second_end > second) {
        record->fen.push_back(' ');
        record->fen.append(line, first, first_end - first);
        record->fen.push_back(' ');
        record->fen.append(line, second, second_end - second);
        pos = second_end;
    }
    while (pos < n) {
        while (pos < n && (is_blank(line[pos]) || line[pos] == ';')) pos++;
        size_t start = pos;
        while (pos < n && !is_blank(line[pos]) && line[pos] != ';') pos++;
        std::string opcode = line.substr(start, pos - start);
        std::vector<std::string> operands;
        while (pos < n && line[pos] != ';') {
            if (is_blank(line[pos])) {
                pos++;
            } else if (line[pos] == '"') {
                // A quoted operand runs to the next quote, so it may hold blanks and ';'. Without
                // a closing quote it takes the rest of the line, and `pos` becomes n + 1, which
                // ends both loops.
                size_t close = line.find('"', pos + 1);
                if (close == std::string::npos) close = n;
                operands.push_back(line.substr(pos + 1, close - pos - 1));
                pos = close + 1;
            } else {
                start = pos;
                while (pos < n && !is_blank(line[pos]) && line[pos] != ';') pos++;
                operands.push_back(line.substr(start, pos - start));
            }
        }
        if (opcode == "bm" || opcode == "am") {
            // Repeated operations add to the same list, whereas the first non-empty id is kept.
            std::vector<std::string> &moves = opcode == "bm" ? record->best : record->avoid;
            // An en-passant note written apart ("exd6 e.p.") belongs to the move before it.
            for (const std::string &m : operands)
                if (m != "e.p." && m != "ep") moves.push_back(m);
        } else if (opcode == "id" && !operands.empty() && record->id.empty()) {
            record->id = operands[0];
        }
    }
    return 1;
}

// An empty result means success; otherwise it is the message, with the reader's reason and the
// FEN.
std::string epd_load_position(Board *board, const std::string &fen) {
    std::string why;
    if (!board_load_fen_strict(board, fen.c_str(), &why)) return "bad FEN (" + why + "): " + fen;
    return "";
}

// Each move is rewritten for the position on `board`. On 0, `out` still holds the moves before the
// failing one.
int epd_rewrite(Board *board, const std::vector<std::string> &moves, std::string *out,
                std::string *why) {
    out->clear();
    for (const std::string &text : moves) {
        char san[16];
        int result = san_read_notate(board, text.c_str(), san);
        if (result != SAN_READ_FOUND) {
            *why = result == SAN_READ_NOT_A_MOVE ? "cannot read the move " + text
                   : result == SAN_READ_NO_MATCH ? text + " matches no legal move"
                                                 : text + " matches several legal moves";
            return 0;
        }
        // The moves "e4" and "Nf3" give " e4 Nf3 ", each with a blank on both sides; an empty list
        // gives an empty string.
        if (out->empty()) out->push_back(' ');
        out->append(san);
        out->push_back(' ');
    }
    return 1;
}
