#pragma once
// The UCI command loop: owns the game position and the global search record.

#include <atomic>

#include "board.h"
#include "search.h"
#include "table.h"

extern Board board;
extern Search search;

// Runs the command loop on standard input until "quit" or end of input;
// returns the exit status (0).
int uci_main();

// Reads one whole line (any length) and carries out its command; returns 0 to
// end the loop, 1 to go on.
int parse_line();

// Carries out one command line (modified in place); returns 0 for "quit".
int uci_execute(char *line);

void handle_uci();
void handle_isready();
void handle_startpos();
// Resets to the start and plays the coordinate moves of `text`, stopping at
// the first token that is not a legal move.
void handle_startpos_moves(char *text);
// Loads the FEN of `text`; moves after a "moves" word are played as above.
void handle_fen(char *text);
// The options of one "go" line, as read so far.
struct GoOptions {
    int infinite;     // "infinite" was seen: no book, no clock
    int movetime_set; // "movetime" came after the last "infinite"
    int32_t movetime; // ms
    int time_set[2];  // "wtime", "btime" (indexed by colour: 0 White, 1 Black)
    int64_t time[2];  // ms
    int64_t inc[2];   // "winc", "binc", ms
    int64_t movestogo;
    int64_t depth;
    int64_t nodes;
};

// Reads the options of a "go" line (modified in place) into `go`, which it
// clears first; returns 0 when the line holds "ponder" (the options before it
// are read), else 1. Example: "go wtime 1000 winc 10" sets time[0] 1000, inc[0] 10.
int uci_parse_go(char *line, GoOptions *go);
// Sets uci, use_book, duration, depth_limit, node_limit and explicit_limit of
// `record` from `go`, with the clock of `color` (WHITE or BLACK) to move.
void uci_apply_go(const GoOptions *go, int color, Search *record);
// Sets the search options from the "go" line and searches `board`.
void handle_go(char *line);
// Sets the running search's stop flag.
void handle_stop();
