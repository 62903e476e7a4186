#include "uci.h"

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "bk.h"
#include "move.h"
#include "perft.h"
#include "search.h"
#include "session.h"
#include "util.h"

Board board;
Search search;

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

} // namespace

void handle_uci() {
    std::printf("id name Tarvolin\n");
    std::printf("id author Brenvik\n");
    std::printf("uciok\n");
}

void handle_isready() {
    // GUIs send "isready" before a game: the tables get their memory now,
    // not during the first search's clock.
    search_prepare_tables();
    std::printf("readyok\n");
}

void handle_startpos() {
    board_reset(&board);
}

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
    // A cut-off or made-up FEN can claim rights the pieces cannot have; the
    // search's make/unmake must never meet them.
    board_drop_impossible_rights(&board);
    if (moves) play_moves(moves + 6);
}

namespace {
// Reads the number that follows an option word; returns 0 (and consumes
// nothing) when there is no token left.
int read_number(char **cursor, int64_t *value) {
    char *token = tokenize(nullptr, " ", cursor);
    if (!token) return 0;
    *value = std::strtoll(token, nullptr, 10);
    return 1;
}
} // namespace

int uci_parse_go(char *line, GoOptions *go) {
    *go = GoOptions{};
    char *cursor = nullptr;
    for (char *token = tokenize(line, " ", &cursor); token;
         token = tokenize(nullptr, " ", &cursor)) {
        int64_t value = 0;
        if (std::strcmp(token, "infinite") == 0) {
            go->infinite = 1;
            go->movetime_set = 0;
        } else if (std::strcmp(token, "movetime") == 0) {
            if (!read_number(&cursor, &value)) break;
            go->movetime_set = 1;
            go->movetime = static_cast<int32_t>(value);
        } else if (std::strcmp(token, "ponder") == 0) {
            return 0;
        } else if (std::strcmp(token, "wtime") == 0 || std::strcmp(token, "btime") == 0) {
            if (!read_number(&cursor, &value)) break;
            int side = token[0] == 'b';
            go->time_set[side] = 1;
            go->time[side] = value;
        } else if (std::strcmp(token, "winc") == 0 || std::strcmp(token, "binc") == 0) {
            if (!read_number(&cursor, &value)) break;
            go->inc[token[0] == 'b'] = value;
        } else if (std::strcmp(token, "movestogo") == 0) {
            if (!read_number(&cursor, &go->movestogo)) break;
        } else if (std::strcmp(token, "depth") == 0) {
            if (!read_number(&cursor, &go->depth)) break;
        } else if (std::strcmp(token, "nodes") == 0) {
            if (!read_number(&cursor, &go->nodes)) break;
        }
        // Anything else is skipped: "go" itself, "mate", "searchmoves" and
        // the moves after it.
    }
    return 1;
}

void uci_apply_go(const GoOptions *go, int color, Search *record) {
    record->uci = 1;
    record->use_book = !go->infinite;
    record->depth_limit = 0;
    record->node_limit = 0;
    record->explicit_limit = 0;
    // The usual limit: 4 seconds, "movetime", or none for "infinite".
    double usual = 4.0;
    if (go->movetime_set) {
        usual = go->movetime / 1000.0;
        record->explicit_limit = go->movetime > 0;
    } else if (go->infinite) {
        usual = 0.0;
    }
    record->duration = usual;
    // The clock only ever shortens the search: with more time than the usual
    // limit everything stays as it was.
    int side = color == BLACK;
    int clock = !go->infinite && go->time_set[side];
    if (clock) {
        double budget = search_clock_budget(go->time[side], go->inc[side], go->movestogo) / 1000.0;
        if (usual <= 0 || budget < usual) {
            record->duration = budget;
            record->explicit_limit = 1;
        }
    }
    if (go->depth > 0 || go->nodes > 0) {
        record->explicit_limit = 1;
        record->depth_limit =
            go->depth > 0 ? static_cast<int32_t>(std::min<int64_t>(go->depth, 99)) : 0;
        record->node_limit = go->nodes > 0 ? static_cast<uint64_t>(go->nodes) : 0;
        // Without "movetime" or a clock, a depth or node count is the only limit.
        if (!go->movetime_set && !clock) record->duration = 0.0;
    }
}

void handle_go(char *line) {
    GoOptions go;
    int run = uci_parse_go(line, &go);
    uci_apply_go(&go, board.color, &search);
    if (run) do_search(&search, &board);
}

void handle_stop() {
    search.stop = 1;
}

int uci_execute(char *line) {
    char *command = strip(line);
    int n = 0;
    if (std::strcmp(command, "uci") == 0) handle_uci();
    if (std::strcmp(command, "isready") == 0) handle_isready();
    if (std::strcmp(command, "position startpos") == 0) handle_startpos();
    if (starts_with(command, "position startpos moves ")) handle_startpos_moves(command + 24);
    // An empty move list: GUIs send it for the first move of a game.
    if (std::strcmp(command, "position startpos moves") == 0) handle_startpos();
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
    if (!session_next_line(&line)) return 0;
    int go_on = uci_execute(line.data());
    session_line_done();
    return go_on;
}

int uci_main() {
    std::setbuf(stdout, nullptr);
    // A reader that goes away must not kill us with SIGPIPE in the middle of
    // a line; a failed write ends the loop instead, as "quit" would.
    std::signal(SIGPIPE, SIG_IGN);
    board_reset(&board);
    session_start(&search);
    while (parse_line()) {
        // Nobody reads our output any more: end now. The input reader may
        // still be in the middle of a line, so the process ends without
        // running the destructors of the queue it works on.
        if (std::ferror(stdout)) std::_Exit(0);
    }
    return 0;
}
