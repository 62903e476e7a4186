#include "uci.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "bk.h"
#include "move.h"
#include "perft.h"
#include "search.h"
#include "util.h"

Board board;
Search search;
std::atomic<int> uci_quit{0};

namespace {
// Plays the coordinate moves of `text` on the game position, each checked
// against the legal moves first; the first token that is none ends the list.
void play_moves(char *text) {
    char *cursor = nullptr;
    for (char *token = tokenize(text, " ", &cursor); token;
         token = tokenize(nullptr, " ", &cursor)) {
        Move move;
        if (!move_parse_legal(&board, token, &move)) break;
        make_move(&board, &move);
    }
}

int read_line(std::string *line) {
    line->clear();
    int c;
    while ((c = std::getchar()) != EOF && c != '\n') line->push_back(static_cast<char>(c));
    return c != EOF || !line->empty();
}
} // namespace

void handle_uci() {
    std::printf("id name Tarvolin\n");
    std::printf("id author Brenvik\n");
    std::printf("uciok\n");
}

void handle_isready() { std::printf("readyok\n"); }

void handle_startpos() { board_reset(&board); }

void handle_startpos_moves(char *text) {
    board_reset(&board);
    play_moves(text);
}

void handle_fen(char *text) {
    // "moves" can only follow the FEN fields, so its first occurrence as a
    // whole word splits the line.
    char *moves = nullptr;
    for (char *p = std::strstr(text, " moves"); p; p = std::strstr(p + 1, " moves")) {
        if (p[6] == '\0' || p[6] == ' ') {
            moves = p;
            break;
        }
    }
    if (moves) *moves = '\0';
    board_load_fen(&board, text);
    if (moves) play_moves(moves + 6);
}

void handle_go(char *line) {
    search.uci = 1;
    search.use_book = 1;
    search.duration = 4.0;
    char *cursor = nullptr;
    for (char *token = tokenize(line, " ", &cursor); token;
         token = tokenize(nullptr, " ", &cursor)) {
        if (std::strcmp(token, "infinite") == 0) {
            search.duration = 0.0;
            search.use_book = 0;
        } else if (std::strcmp(token, "movetime") == 0) {
            char *value = tokenize(nullptr, " ", &cursor);
            if (!value) break;
            search.duration = static_cast<int32_t>(std::strtol(value, nullptr, 10)) / 1000.0;
        } else if (std::strcmp(token, "ponder") == 0) {
            return;
        }
    }
    do_search(&search, &board);
}

void handle_stop() { search.stop = 1; }

int uci_execute(char *line) {
    char *command = strip(line);
    int n = 0;
    if (std::strcmp(command, "uci") == 0) handle_uci();
    if (std::strcmp(command, "isready") == 0) handle_isready();
    if (std::strcmp(command, "position startpos") == 0) handle_startpos();
    if (starts_with(command, "position startpos moves ")) handle_startpos_moves(command + 24);
    if (starts_with(command, "position fen ")) handle_fen(command + 13);
    if (starts_with(command, "go")) handle_go(command);
    if (std::strcmp(command, "stop") == 0) handle_stop();
    if (std::strcmp(command, "quit") == 0) return 0;
    if (std::strcmp(command, "perft") == 0) perft_tests();
    if (std::strcmp(command, "bk") == 0) bk_tests();
    if (std::sscanf(command, "test %d", &n) == 1) test_position(n);
    return 1;
}

int parse_line() {
    std::string line;
    if (!read_line(&line)) return 0;
    return uci_execute(line.data());
}

int uci_main() {
    std::setbuf(stdout, nullptr);
    board_reset(&board);
    while (parse_line()) {}
    return 0;
}

namespace {
int perft_command(int argc, char **argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: tarvolin perft \"<FEN>\" <depth>\n");
        return 2;
    }
    Board b;
    if (!board_load_fen_checked(&b, argv[2])) {
        std::fprintf(stderr, "tarvolin: invalid FEN: %s\n", argv[2]);
        return 2;
    }
    char *end = nullptr;
    errno = 0;
    long depth = std::strtol(argv[3], &end, 10);
    if (errno || end == argv[3] || *end || depth < 0 || depth > 64) {
        std::fprintf(stderr, "tarvolin: invalid depth: %s\n", argv[3]);
        return 2;
    }
    perft_divide(&b, static_cast<int>(depth));
    return 0;
}
} // namespace

int uci_command_line(int argc, char **argv) {
    if (argc < 2) return -1;
    if (std::strcmp(argv[1], "perft") == 0) return perft_command(argc, argv);
    return -1;
}
