// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The reading of a "go" line: its options, and whether the search it asks
// for ends on its own. Below both the command loop, which turns the options
// into a search's limits, and the command reader, which must know as it reads
// a line what "quit" lets finish.

#include <cstdint>

// The most moves "searchmoves" keeps (more than any position has).
constexpr int GO_SEARCHMOVES_MAX = 256;

// The options of one "go" line, as read so far. The clock fields, depth and
// nodes are read into 64 bits and saturate (a number beyond the range reads
// as its end); a negative clock, increment or move count reads as 0.
struct GoOptions {
    int ponder;       // "ponder" was seen
    int infinite;     // "infinite" was seen: no book, no clock
    int movetime_set; // "movetime" came after the last "infinite"
    int32_t movetime; // ms
    int time_set[2];  // "wtime", "btime" (indexed by colour: 0 White, 1 Black)
    int64_t time[2];  // ms
    int64_t inc[2];   // "winc", "binc", ms
    int64_t movestogo;
    int64_t depth;
    int64_t nodes;
    int64_t mate; // "mate N": a mate in N moves is sought (0: none)
    // "searchmoves" and the coordinate moves after it, as written.
    int searchmoves_set;
    int searchmoves_count;
    char searchmoves[GO_SEARCHMOVES_MAX][6];
};

// Reads the options of a "go" line (modified in place) into `go`, which it
// clears first; returns 0 when the line holds "ponder" (the options on both
// sides of it are read), else 1. Example: "go wtime 1000 winc 10" sets
// time[0] 1000, inc[0] 10.
int uci_parse_go(char *line, GoOptions *go);
// Returns 1 when the "go" line `line` asks for a search that ends on its own
// by its depth, node count or movetime, neither "infinite" nor "ponder": the
// kind that "quit" lets finish.
int uci_go_finishes(const char *line);
