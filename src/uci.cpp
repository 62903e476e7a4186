// SPDX-License-Identifier: GPL-3.0-or-later
#include "uci.h"

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>

#include "bk.h"
#include "commands.h"
#include "gen.h"
#include "level.h"
#include "move.h"
#include "move_text.h"
#include "options.h"
#include "out.h"
#include "perft.h"
#include "search.h"
#include "table_cache.h"
#include "timeman.h"
#include "tt.h"
#include "util.h"

Board board;
GameHistory uci_history;
EngineOptions uci_options = OPTIONS_DEFAULT;

namespace {
// Plays the coordinate moves of `text` on the game position, each checked
// against the legal moves first; the first token that is none ends the list.
// The history follows: a capture or a pawn move starts it over, since no
// position before it can come again.
void play_moves(char *text) {
    char *cursor = nullptr;
    for (char *token = tokenize(text, " ", &cursor); token;
         token = tokenize(nullptr, " ", &cursor)) {
        Move move;
        if (!move_parse_legal(&board, token, &move)) break;
        int irreversible =
            board.squares[move.dst] != EMPTY || (board.squares[move.src] & 0x0F) == PAWN;
        if (irreversible) {
            uci_history.keys.clear();
            uci_history.halfmove = 0;
        } else {
            uci_history.keys.push_back(board.hash);
            uci_history.halfmove++;
        }
        make_move(&board, &move);
    }
}

// Reads the half-move clock of a FEN (its fifth field): 0 when the field is
// missing or not a plain count. A count past 100000 reads as 100000, which
// the fifty-move rule treats alike and leaves room for the moves after it.
int32_t fen_halfmove(const char *fen) {
    const char *p = fen;
    for (int field = 0; field < 4; field++) {
        while (*p == ' ') p++;
        if (!*p) return 0;
        while (*p && *p != ' ') p++;
    }
    while (*p == ' ') p++;
    if (*p < '0' || *p > '9') return 0;
    int64_t n = 0;
    for (; *p >= '0' && *p <= '9'; p++) n = std::min<int64_t>(n * 10 + (*p - '0'), 100000);
    return *p == '\0' || *p == ' ' ? static_cast<int32_t>(n) : 0;
}

void history_reset(int32_t halfmove) {
    uci_history.keys.clear();
    uci_history.halfmove = halfmove;
}

// 0 after a "position fen" the strict reader refused, until the next sound
// position: no search may meet a board without its kings or on which the
// side to move can take a king.
int position_sound = 1;
} // namespace

void handle_uci() {
    // One block: an "isready" answered from the commands' reader thread
    // cannot land inside it.
    out_lock();
    out_printf("id name Tarvolin\n");
    out_printf("id author Brenvik\n");
    options_print();
    out_printf("uciok\n");
    out_unlock();
}

void handle_isready() {
    // GUIs send "isready" before a game: the tables get their memory now,
    // not during the first search's clock.
    if (uci_options.mode == OPTION_MODE_MODERN) {
        if (tt_mib() == 0) tt_resize(uci_options.hash_mb);
    } else {
        table_cache_prepare();
    }
    out_ready();
}

void handle_startpos() {
    board_reset(&board);
    history_reset(0);
    position_sound = 1;
}

void handle_startpos_moves(char *text) {
    handle_startpos();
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
    // The strict reader also drops the rights the pieces cannot have, which
    // the search's make/unmake must never meet. Without UCI_Chess960, KQkq
    // with the king on e1 means the corner rooks.
    Board loaded;
    std::string why;
    if (!board_load_fen_strict(&loaded, text, &why,
                               uci_options.chess960 ? FEN_XFEN : FEN_STANDARD)) {
        position_sound = 0;
        out_printf("info string invalid FEN (%s); go answers bestmove 0000 until a sound "
                   "position\n",
                   why.c_str());
        return;
    }
    board = loaded;
    position_sound = 1;
    history_reset(fen_halfmove(text));
    if (moves) play_moves(moves + 6);
}

namespace {
// Ignores a "position" line of no known form, saying so in one line that
// names it as a GUI's log can show it: without control characters, and cut
// short when long.
void say_malformed_position(const char *command) {
    constexpr size_t SHOWN = 120;
    std::string shown;
    for (const char *p = command; *p && shown.size() < SHOWN; p++)
        shown += static_cast<unsigned char>(*p) < 0x20 || *p == 0x7F ? '?' : *p;
    if (std::strlen(command) > SHOWN) shown += "...";
    out_printf("info string malformed position line ignored, the position is unchanged: %s\n",
               shown.c_str());
}
} // namespace

void handle_position(char *command) {
    if (std::strcmp(command, "position startpos") == 0)
        handle_startpos();
    else if (starts_with(command, "position startpos moves "))
        handle_startpos_moves(command + 24);
    else if (std::strcmp(command, "position startpos moves") == 0)
        handle_startpos(); // an empty move list: GUIs send it for a game's first move
    else if (starts_with(command, "position fen "))
        handle_fen(command + 13);
    else
        say_malformed_position(command);
}

void handle_setoption(char *text) {
    options_setoption(&uci_options, text);
}

namespace {
// The limits of a Modern "go": Max Move Time caps only a plain go (no clock,
// movetime, depth or nodes); a clock gives a soft and a hard limit; no
// pause ever.
void apply_modern_go(const GoOptions *go, int color, const EngineOptions *o, SearchLimits *limits) {
    limits->no_pause = 1;
    limits->explicit_limit = 0;
    limits->duration = 0;
    limits->depth_limit = 0;
    limits->node_limit = 0;
    const int side = color == BLACK;
    const int clock = !go->infinite && go->time_set[side];
    // "go mate" alone is a plain go too: it ends at its mate or its cap.
    const bool plain =
        !go->infinite && !go->movetime_set && !clock && go->depth <= 0 && go->nodes <= 0;
    if (plain) limits->duration = o->max_move_time_ms / 1000.0;
    if (go->movetime_set && !go->infinite) {
        limits->duration = go->movetime / 1000.0;
        limits->explicit_limit = go->movetime > 0;
    }
    if (clock) {
        const int64_t clock_ms = std::max<int64_t>(0, go->time[side] - o->move_overhead_ms);
        double soft, hard;
        time_modern_budget(clock_ms, go->inc[side], go->movestogo, &soft, &hard);
        if (!limits->explicit_limit || hard < limits->duration) {
            limits->duration = hard;
            limits->soft_duration = soft;
        }
        limits->explicit_limit = 1;
    }
    if (go->depth > 0) limits->depth_limit = static_cast<int32_t>(std::min<int64_t>(go->depth, 99));
    if (go->nodes > 0) limits->node_limit = static_cast<uint64_t>(go->nodes);
    if (go->depth > 0 || go->nodes > 0) limits->explicit_limit = 1;
    if (go->mate > 0) limits->mate_moves = static_cast<int32_t>(std::min<int64_t>(go->mate, 99));
    // A GUI that names the moves or asks for a mate wants a search of them.
    if (go->mate > 0 || go->searchmoves_count > 0) limits->use_book = 0;
}
} // namespace

SearchLimits uci_apply_go(const GoOptions *go, int color, const EngineOptions *options) {
    const EngineOptions &o = options ? *options : OPTIONS_DEFAULT;
    SearchLimits limits{};
    options_to_limits(&o, &limits); // the options the search takes as they are
    limits.uci = 1;
    limits.use_book = !go->infinite && o.own_book;
    limits.infinite = go->infinite;
    limits.pondering = go->ponder && o.ponder;
    // The usual limit: Max Move Time (4 seconds; 0: none), "movetime", or
    // none for "infinite".
    double usual = o.max_move_time_ms / 1000.0;
    if (go->movetime_set) {
        usual = go->movetime / 1000.0;
        limits.explicit_limit = go->movetime > 0;
    } else if (go->infinite) {
        usual = 0.0;
    }
    limits.duration = usual;
    // The clock only ever shortens the search: with more time than the usual
    // limit everything stays as it was.
    int side = color == BLACK;
    int clock = !go->infinite && go->time_set[side];
    if (clock) {
        // The overhead is the interface's and the network's, spent on the
        // clock as the reserve is; the clock is at least 0 here.
        int64_t clock_ms = std::max<int64_t>(0, go->time[side] - o.move_overhead_ms);
        double budget = time_clock_budget(clock_ms, go->inc[side], go->movestogo) / 1000.0;
        if (usual <= 0 || budget < usual) {
            limits.duration = budget;
            limits.explicit_limit = 1;
        }
    }
    if (go->depth > 0 || go->nodes > 0) {
        limits.explicit_limit = 1;
        limits.depth_limit =
            go->depth > 0 ? static_cast<int32_t>(std::min<int64_t>(go->depth, 99)) : 0;
        limits.node_limit = go->nodes > 0 ? static_cast<uint64_t>(go->nodes) : 0;
        // Without "movetime" or a clock, a depth or node count is the only limit.
        if (!go->movetime_set && !clock) limits.duration = 0.0;
    }
    if (limits.modern && !o.limit_strength) apply_modern_go(go, color, &o, &limits);
    if (o.analyse_mode) {
        // A GUI analysing wants lines, not the book's move, and no pause.
        limits.use_book = 0;
        limits.no_pause = 1;
    }
    if (o.limit_strength) {
        // A level keeps its calibrated search in both modes; in Modern
        // without the pause.
        if (limits.modern) limits.no_pause = 1;
        limits.modern = 0;
        // A level only takes away: its node limit where the go line has
        // none or a larger one, and its lines to choose from. The clock's
        // budget still holds, so a weak level never loses on time.
        const LevelSettings level = level_settings(o.elo);
        if (level.nodes && (!limits.node_limit || level.nodes < limits.node_limit))
            limits.node_limit = level.nodes;
        limits.level_lines = level.lines;
        limits.level_spread = level.spread;
    }
    return limits;
}

void handle_go(char *line, const std::atomic<int> *stop, const std::atomic<int> *ponderhit) {
    GoOptions go;
    uci_parse_go(line, &go);
    // Without the option "go ponder" is silent in every position: a GUI that
    // sends it anyway waits for no answer.
    if (go.ponder && !uci_options.ponder) return;
    if (!position_sound) {
        out_printf("bestmove 0000\n");
        return;
    }
    SearchLimits limits = uci_apply_go(&go, board.color, &uci_options);
    // Only a stop ends these; a pondering search gets its own limits from
    // its ponderhit, unless the line has none.
    if (search_is_unlimited(&limits) || limits.infinite)
        commands_unlimited(0);
    else if (limits.pondering)
        commands_unlimited(1);
    // Each search of a session draws its level's choice afresh, and the same
    // commands draw the same choices.
    static uint64_t level_searches = 0;
    if (limits.level_spread > 0)
        limits.level_seed = level_seed(board.hash, uci_options.elo, level_searches++);
    // A level plays its Classic search in Mode Modern too, but a position
    // without a legal move gets Mode Modern's answer all the same.
    if (uci_options.mode == OPTION_MODE_MODERN && !limits.modern && gen_count_legal(&board) == 0)
        limits.modern = 1;
    // The moves of "searchmoves" that are legal here (Modern only).
    for (int i = 0; limits.modern && i < go.searchmoves_count; i++) {
        Move move;
        if (move_parse_legal(&board, go.searchmoves[i], &move))
            limits.searchmoves[limits.searchmoves_count++] = move;
    }
    SearchResult result;
    search_run_game(&limits, &board, &uci_history, stop, ponderhit, &result);
}

void handle_stop() {}

int uci_execute(char *line, const std::atomic<int> *stop, const std::atomic<int> *ponderhit) {
    char *command = strip(line);
    int n = 0;
    if (std::strcmp(command, "uci") == 0) handle_uci();
    if (std::strcmp(command, "isready") == 0) handle_isready();
    if (std::strcmp(command, "position") == 0 || starts_with(command, "position "))
        handle_position(command);
    if (starts_with(command, "go")) handle_go(command, stop, ponderhit);
    if (starts_with(command, "setoption ") || std::strcmp(command, "setoption") == 0)
        handle_setoption(command + 9);
    // "ucinewgame": a Classic search finds its tables empty anyway; the
    // Modern table, kept from search to search, is emptied. The next
    // "position" sets the game's history.
    if (std::strcmp(command, "ucinewgame") == 0) tt_clear();
    if (std::strcmp(command, "stop") == 0) handle_stop();
    if (std::strcmp(command, "quit") == 0) return 0;
    if (std::strcmp(command, "perft") == 0) perft_tests(stop);
    if (std::strcmp(command, "bk") == 0) bk_tests(stop);
    if (std::sscanf(command, "test %d", &n) == 1) test_position(n, stop);
    return 1;
}

int parse_line() {
    Command command;
    if (!commands_next(&command)) return 0;
    int go_on = uci_execute(command.line.data(), command.stop.get(), command.ponderhit.get());
    // A tally left open (bk's ends in a carriage return) ends with its command.
    out_end_line();
    commands_done();
    return go_on;
}

int uci_run(const LineSource *source) {
    std::setbuf(stdout, nullptr);
    // A reader that goes away must not kill us with SIGPIPE in the middle of
    // a line; the failed write ends the process instead (out_write).
    std::signal(SIGPIPE, SIG_IGN);
    board_reset(&board);
    commands_watch_output();
    commands_start(source);
    while (parse_line()) {}
    commands_unwatch_output();
    return 0;
}

int uci_main() {
    static const LineSource STDIN_SOURCE{commands_read_stdin, nullptr};
    return uci_run(&STDIN_SOURCE);
}
