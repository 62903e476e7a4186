// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The UCI command loop: owns the game position, the game's history and the
// options; each command it carries out comes with a stop flag and a
// ponderhit flag of its own from the command reader (commands.h).

#include <atomic>
#include <cstdint>

#include "board.h"
#include "commands.h"
#include "options.h"
#include "search.h"
#include "uci_go.h"

extern Board board;
// The positions played on the way to `board` through "position ... moves"
// since the last capture or pawn move, and its half-move clock.
extern GameHistory uci_history;
// The values "setoption" gave the options.
extern EngineOptions uci_options;

// Runs the command loop over the lines of `source` until "quit" or end of
// input; returns the exit status (0).
int uci_run(const LineSource *source);

// uci_run over standard input.
int uci_main();

// Takes the next command from the reader and carries it out; returns 0 to
// end the loop, 1 to go on.
int parse_line();

// Carries out one command line (modified in place) whose searches and
// self-tests read `stop` and whose "go ponder" reads `ponderhit` (null:
// never raised); returns 0 for "quit".
int uci_execute(char *line, const std::atomic<int> *stop,
                const std::atomic<int> *ponderhit = nullptr);

void handle_uci();
void handle_isready();
void handle_startpos();
// Resets to the start and plays the coordinate moves of `text`, stopping at
// the first token that is not a legal move.
void handle_startpos_moves(char *text);
// Loads the FEN of `text` with its half-move clock (the fifth field; 0 when
// missing) through the strict reader; moves after a "moves" word are played
// as above. A FEN it refuses prints one "info string" saying why, leaves the
// board, and makes every "go" answer "bestmove 0000" until a sound position.
void handle_fen(char *text);
// Carries out a stripped "position" line (modified in place) by its form:
// "position startpos", "position startpos moves [...]", "position fen ...".
// A line of no such form ("position", "position fen", "position startpos
// e2e4", ...) leaves the position and says so in one "info string" naming it.
void handle_position(char *command);
// Carries out the text after "setoption" on uci_options.
void handle_setoption(char *text);
// Returns the limits of the search that `go` asks for under `options` (null:
// the defaults), with the clock of `color` (WHITE or BLACK) to move: the
// options' rows hand on the values the search takes as they are, and the
// book, ponder, clock and level follow from the line and the rest. Example:
// "go wtime 10000" with White to move gives uci 1, use_book 1, duration
// 0.331, explicit_limit 1.
SearchLimits uci_apply_go(const GoOptions *go, int color, const EngineOptions *options = nullptr);
// Reads the "go" line and searches `board` under its limits and uci_options,
// reading `stop` and `ponderhit` (null: never raised); "go ponder" does
// nothing while the Ponder option is off, in every position. After a refused
// FEN every other "go" prints "bestmove 0000" at once.
void handle_go(char *line, const std::atomic<int> *stop,
               const std::atomic<int> *ponderhit = nullptr);
// "stop" acts when the reader reads it; nothing is left for the loop to do.
void handle_stop();
