// Reads the four tactical suites (EPD files) and prints the source file
// src/bk_table.cpp: the built-in TESTS table, one row per position, with the
// best moves (and, for rows without any, the moves to avoid) rewritten in the
// engine's own SAN. Run from the repository root:
//
//   build/tools/gen-tests > src/bk_table.cpp
//
// It reads the project's copy of the suites in data/suites (described in
// data/README.md), or the four files in the directory given as argument, and
// names each file read by its sha256 in the output's header.
//
// Published SAN differs from ours in small ways (missing or extra check marks,
// extra disambiguation, "e.p." notes, "e8Q" promotions, "0-0" castling), so a
// published move is matched against the legal moves by its parts, and it must
// match exactly one of them; anything else stops the generator with an error
// that names the row.

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bb.h"
#include "board.h"
#include "move.h"
#include "sha256.h"

namespace {
const char *const SUITES[] = {"wac.epd", "lct2.epd", "kaufman.epd", "bk.epd"};
const int ROWS = 384;

struct Row {
    std::string fen;
    std::string best;
    std::string avoid;
    std::string id;
};

int kind_of_letter(char c) {
    switch (c) {
    case 'N': return KNIGHT;
    case 'B': return BISHOP;
    case 'R': return ROOK;
    case 'Q': return QUEEN;
    case 'K': return KING;
    default: return 0;
    }
}

int promotion_of_letter(char c) {
    switch (c) {
    case 'N':
    case 'n': return KNIGHT;
    case 'B':
    case 'b': return BISHOP;
    case 'R':
    case 'r': return ROOK;
    case 'Q':
    case 'q': return QUEEN;
    default: return 0;
    }
}

// The parts of a published SAN move that decide which move it is.
struct Pattern {
    int castle;    // 0 none, 1 king side, 2 queen side
    int kind;      // moving piece kind
    int from_file; // -1 when not given
    int from_rank; // -1 when not given
    int capture;   // 1 when written with "x" or ":"
    int dst;
    int promotion; // kind, 0 for none
};

// Reads `text` into `pattern`; returns 0 when it is no SAN move at all.
int read_pattern(const std::string &text, Pattern *pattern) {
    *pattern = Pattern{0, PAWN, -1, -1, 0, -1, 0};
    // Annotations and check marks say nothing about which move it is; the
    // move is text[0, end) without them.
    size_t end = text.size();
    while (end > 0 && std::strchr("+#!?", text[end - 1])) end--;
    for (const char *note : {"e.p.", "ep"}) {
        size_t n = std::strlen(note);
        if (end > n && text.compare(end - n, n, note) == 0) end -= n;
    }
    for (const char *castle : {"O-O", "0-0", "O-O-O", "0-0-0"}) {
        if (text.compare(0, end, castle) == 0) {
            pattern->castle = std::strlen(castle) == 3 ? 1 : 2;
            return 1;
        }
    }
    size_t i = 0;
    if (i < end && kind_of_letter(text[i])) pattern->kind = kind_of_letter(text[i++]);
    // The destination is the last file-rank pair; a promotion may follow it
    // as "=Q", "/Q", "(Q)" or a bare letter (of either case) after the rank.
    if (end >= i + 5 && text[end - 1] == ')' && text[end - 3] == '(' &&
        promotion_of_letter(text[end - 2])) {
        pattern->promotion = promotion_of_letter(text[end - 2]);
        end -= 3;
    } else if (end >= i + 4 && (text[end - 2] == '=' || text[end - 2] == '/') &&
               promotion_of_letter(text[end - 1])) {
        pattern->promotion = promotion_of_letter(text[end - 1]);
        end -= 2;
    } else if (end >= i + 3 && promotion_of_letter(text[end - 1]) && text[end - 2] >= '1' &&
               text[end - 2] <= '8') {
        pattern->promotion = promotion_of_letter(text[end - 1]);
        end -= 1;
    }
    if (end < i + 2) return 0;
    char file = text[end - 2], rank = text[end - 1];
    if (file < 'a' || file > 'h' || rank < '1' || rank > '8') return 0;
    pattern->dst = (rank - '1') * 8 + (file - 'a');
    for (size_t k = i; k < end - 2; k++) {
        char c = text[k];
        if (c >= 'a' && c <= 'h' && pattern->from_file < 0)
            pattern->from_file = c - 'a';
        else if (c >= '1' && c <= '8' && pattern->from_rank < 0)
            pattern->from_rank = c - '1';
        else if (c == 'x' || c == ':')
            pattern->capture = 1;
        else if (c != '-')
            return 0;
    }
    return 1;
}

int matches(const Board *board, const Move *move, const Pattern *p) {
    int piece = board->squares[move->src];
    int kind = piece & 0x0F;
    if (p->castle) {
        int home = board->color == WHITE ? 4 : 60;
        return kind == KING && move->src == home && move->dst == home + (p->castle == 1 ? 2 : -2);
    }
    if (kind != p->kind || move->dst != p->dst || move->promotion != p->promotion) return 0;
    if (p->from_file >= 0 && move->src % 8 != p->from_file) return 0;
    if (p->from_rank >= 0 && move->src / 8 != p->from_rank) return 0;
    // A published capture mark has to agree with the board (en passant counts).
    int capture =
        board->squares[move->dst] != EMPTY || (kind == PAWN && move->src % 8 != move->dst % 8);
    return capture == p->capture;
}

void fail(const Row &row, int index, const char *what) {
    std::fprintf(stderr, "gen-tests: row %d (%s): %s\n", index, row.id.c_str(), what);
}

// Rewrites the published moves of `moves` as " m1 m2 " in our SAN; returns 0
// (after an error message) when one of them matches no legal move or several.
int rewrite(const Row &row, int index, const std::vector<std::string> &moves, std::string *out) {
    Board board;
    board_load_fen(&board, row.fen.c_str());
    Move legal[MAX_MOVES];
    int n = gen_legal_moves(&board, legal);
    out->clear();
    for (const std::string &text : moves) {
        Pattern pattern;
        if (!read_pattern(text, &pattern)) {
            fail(row, index, ("cannot read the move " + text).c_str());
            return 0;
        }
        int found = -1, count = 0;
        for (int i = 0; i < n; i++) {
            if (matches(&board, &legal[i], &pattern)) {
                found = i;
                count++;
            }
        }
        if (count != 1) {
            fail(row, index,
                 (text + (count ? " matches several legal moves" : " matches no legal move"))
                     .c_str());
            return 0;
        }
        char san[16];
        notate_move(&board, &legal[found], san);
        if (out->empty()) out->push_back(' ');
        out->append(san);
        out->push_back(' ');
    }
    return 1;
}

std::vector<std::string> words(const std::string &text) {
    std::vector<std::string> out;
    size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && text[i] == ' ') i++;
        size_t j = i;
        while (j < text.size() && text[j] != ' ') j++;
        if (j > i) out.push_back(text.substr(i, j - i));
        i = j;
    }
    return out;
}

// Splits one EPD line into the four FEN fields and its operations; returns 0
// when the line has no four fields.
int read_line(const std::string &line, Row *row, std::vector<std::string> *bm,
              std::vector<std::string> *am) {
    std::vector<std::string> head = words(line.substr(0, line.find(';')));
    if (head.size() < 4) return 0;
    size_t pos = 0;
    for (int field = 0; field < 4; field++) {
        pos = line.find_first_not_of(' ', pos);
        pos = line.find(' ', pos);
    }
    row->fen = line.substr(0, pos);
    std::string rest = line.substr(pos);
    size_t start = 0;
    while (start < rest.size()) {
        size_t stop = rest.find(';', start);
        if (stop == std::string::npos) stop = rest.size();
        std::vector<std::string> op = words(rest.substr(start, stop - start));
        if (!op.empty()) {
            // An en-passant note written apart ("exd6 e.p.") belongs to the move before it.
            std::vector<std::string> operands;
            for (size_t k = 1; k < op.size(); k++) {
                if (op[k] != "e.p." && op[k] != "ep") operands.push_back(op[k]);
            }
            if (op[0] == "bm")
                *bm = operands;
            else if (op[0] == "am")
                *am = operands;
            else if (op[0] == "id" && !operands.empty()) {
                row->id = operands[0];
                if (row->id.size() >= 2 && row->id.front() == '"' && row->id.back() == '"')
                    row->id = row->id.substr(1, row->id.size() - 2);
            }
        }
        start = stop + 1;
    }
    return 1;
}
} // namespace

int main(int argc, char **argv) {
    if (argc > 2) {
        std::fprintf(stderr, "usage: gen-tests [suites directory, default data/suites]\n");
        return 2;
    }
    // The header names the files as the command line did; the default is the
    // project's copy, named by its path in the project wherever the build is.
    std::string dir = argc == 2 ? argv[1] : TARVOLIN_SOURCE_DIR "/data/suites";
    std::string shown = argc == 2 ? argv[1] : "data/suites";
    bb_init();
    std::vector<Row> rows;
    std::string sources;
    for (const char *name : SUITES) {
        std::string path = dir + "/" + name;
        char sha[65];
        FILE *file = std::fopen(path.c_str(), "r");
        if (!file || !sha256_file(path.c_str(), sha)) {
            std::fprintf(stderr, "gen-tests: cannot read %s\n", path.c_str());
            if (file) std::fclose(file);
            return 1;
        }
        sources += std::string("//   ") + sha + "  " + shown + "/" + name + "\n";
        std::string line;
        int c;
        do {
            c = std::fgetc(file);
            if (c != EOF && c != '\n') {
                if (c != '\r') line.push_back(static_cast<char>(c));
                continue;
            }
            if (words(line).empty()) {
                line.clear();
                continue;
            }
            Row row;
            std::vector<std::string> bm, am;
            int index = static_cast<int>(rows.size());
            if (!read_line(line, &row, &bm, &am)) {
                fail(row, index, ("not an EPD line in " + path).c_str());
                std::fclose(file);
                return 1;
            }
            if (bm.empty() && am.empty()) {
                fail(row, index, "neither best nor avoid moves");
                std::fclose(file);
                return 1;
            }
            if (!rewrite(row, index, bm, &row.best) || !rewrite(row, index, am, &row.avoid)) {
                std::fclose(file);
                return 1;
            }
            // With solutions, a row passes exactly when the engine plays one
            // of them (none is also a move to avoid), so only rows without
            // solutions keep their avoid list. It is still checked above: a
            // published move that fits no legal move points at a bad record.
            if (!row.best.empty()) row.avoid.clear();
            rows.push_back(row);
            line.clear();
        } while (c != EOF);
        std::fclose(file);
    }
    if (static_cast<int>(rows.size()) != ROWS) {
        std::fprintf(stderr, "gen-tests: %zu positions, expected %d\n", rows.size(), ROWS);
        return 1;
    }
    std::printf("// The built-in tactical test positions: Win at Chess (rows 0-299), LCT II\n"
                "// (300-334), the Kaufman test (335-359) and Bratko-Kopec (360-383), each in\n"
                "// its published order. Solutions, and moves to avoid for the rows without\n"
                "// solutions, are in the engine's SAN.\n"
                "// Generated by tools/gen_tests.cpp; do not edit. From the repository root:\n"
                "//\n"
                "//   build/tools/gen-tests%s%s > src/bk_table.cpp\n"
                "//\n"
                "// from these files (sha256, path):\n"
                "%s"
                "\n"
                "#include \"bk.h\"\n"
                "\n"
                "// clang-format off\n"
                "const TestCase TESTS[TEST_COUNT] = {\n",
                argc == 2 ? " " : "", argc == 2 ? argv[1] : "", sources.c_str());
    for (size_t i = 0; i < rows.size(); i++) {
        const Row &row = rows[i];
        std::printf("    // %zu: %s\n    {\"%s\", \"%s\", \"%s\"},\n", i, row.id.c_str(),
                    row.fen.c_str(), row.best.c_str(), row.avoid.c_str());
    }
    std::printf("};\n"
                "// clang-format on\n");
    return 0;
}
