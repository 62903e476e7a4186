#include "epd.h"

#include <bit>
#include <cstring>

#include "board.h"
#include "gen.h"
#include "san_read.h"

namespace {
int is_blank(char c) {
    return c == ' ' || c == '\t';
}
} // namespace

int epd_read_line(const std::string &line, EpdRecord *record) {
    *record = EpdRecord{};
    size_t n = line.size(), pos = 0;
    for (int field = 0; field < 4; field++) {
        while (pos < n && is_blank(line[pos])) pos++;
        size_t start = pos;
        while (pos < n && !is_blank(line[pos]) && line[pos] != ';') pos++;
        if (pos == start) return 0;
        if (field) record->fen.push_back(' ');
        record->fen.append(line, start, pos - start);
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

std::string epd_load_position(Board *board, const std::string &fen) {
    // The four fields, as epd_read_line writes them: single-spaced.
    std::vector<std::string> field;
    for (size_t start = 0;;) {
        size_t end = fen.find(' ', start);
        field.push_back(fen.substr(start, end == std::string::npos ? end : end - start));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    auto bad = [&](const char *what) { return std::string("bad FEN (") + what + "): " + fen; };
    if (field.size() != 4) return bad("not four fields");
    if (field[1] != "w" && field[1] != "b") return bad("side to move");
    const std::string &castle = field[2];
    if (castle != "-") {
        if (castle.empty() || castle.size() > 4) return bad("castling rights");
        for (size_t i = 0; i < castle.size(); i++)
            if (!std::strchr("KQkq", castle[i]) || castle.find(castle[i]) != i)
                return bad("castling rights");
    }
    const std::string &ep = field[3];
    if (ep != "-" &&
        (ep.size() != 2 || ep[0] < 'a' || ep[0] > 'h' || (ep[1] != '3' && ep[1] != '6')))
        return bad("en-passant square");
    if (!board_load_fen_checked(board, fen.c_str())) return bad("placement");
    for (int side = 0; side < 2; side++) {
        int kings = std::popcount(side ? board->black_kings : board->white_kings);
        if (kings != 1) {
            std::string what = std::string(side ? "black" : "white") + " has " +
                               (kings ? std::to_string(kings) + " kings" : "no king");
            return bad(what.c_str());
        }
    }
    if (is_illegal(board)) return bad("the side to move can take the king");
    board_drop_impossible_rights(board);
    return "";
}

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
        if (out->empty()) out->push_back(' ');
        out->append(san);
        out->push_back(' ');
    }
    return 1;
}
