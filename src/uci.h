#pragma once
// The UCI command loop: owns the game position and the global search record.

#include <atomic>

#include "board.h"
#include "table.h"

extern Board board;
extern Search search;
// Set once "quit" has been read; long-running commands (the self-tests)
// check it and return early so the process can end.
extern std::atomic<int> uci_quit;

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
// Sets the search options from the "go" line and searches `board`.
void handle_go(char *line);
// Sets the running search's stop flag.
void handle_stop();
