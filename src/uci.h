// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The UCI command loop: owns the game position; each command it carries out
// comes with a stop flag of its own from the session.

#include <atomic>
#include <cstdint>

#include "board.h"
#include "search.h"
#include "session.h"

extern Board board;

// Runs the command loop over the lines of `source` until "quit" or end of
// input; returns the exit status (0).
int uci_run(const LineSource *source);

// uci_run over standard input.
int uci_main();

// Takes the next command from the session and carries it out; returns 0 to
// end the loop, 1 to go on.
int parse_line();

// Carries out one command line (modified in place) whose searches and
// self-tests read `stop`; returns 0 for "quit".
int uci_execute(char *line, const std::atomic<int> *stop);

void handle_uci();
void handle_isready();
void handle_startpos();
// Resets to the start and plays the coordinate moves of `text`, stopping at
// the first token that is not a legal move.
void handle_startpos_moves(char *text);
// Loads the FEN of `text`; moves after a "moves" word are played as above.
void handle_fen(char *text);
// The options of one "go" line, as read so far. The clock fields, depth and
// nodes are read into 64 bits and saturate (a number beyond the range reads
// as its end); a negative clock, increment or move count reads as 0.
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
// Returns the limits of the search that `go` asks for, with the clock of
// `color` (WHITE or BLACK) to move. Example: "go wtime 10000" with White to
// move gives uci 1, use_book 1, duration 0.331, explicit_limit 1.
SearchLimits uci_apply_go(const GoOptions *go, int color);
// Reads the "go" line and searches `board` under its limits, reading `stop`;
// a "go ponder" does nothing.
void handle_go(char *line, const std::atomic<int> *stop);
// "stop" acts when the session reads it; nothing is left for the loop to do.
void handle_stop();
