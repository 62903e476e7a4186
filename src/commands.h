// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The commands as they come in, across threads. A reader thread reads whole
// input lines from the host's line source and hands them to the command loop in
// order, each command with a stop flag and a ponderhit flag of its own, made
// when its line is read. The lines that must reach a command already running
// act as they arrive:
// - "isready" is answered at once while a search or self-test runs or waits
//   ahead, but never before the answer of a command read before it that is
//   neither ("uci", "position", "setoption", ...): then it waits for that
//   command, in order.
// - "stop" raises the stop flag of every "go" read before it (running or
//   still queued), "ponderhit" their ponderhit flag.
// - "quit" lets a search limited by depth, nodes or movetime (not infinite,
//   not ponder) run to its end, running or queued; every other search
//   (clocked, infinite, ponder) has its flag raised, so it answers at once;
//   a running self-test is stopped, a queued one dropped; the other lines
//   before the quit are carried out in order, then the loop ends. Nothing
//   after the quit is read.
// End of input raises the flag of a search without a limit of its own (a
// pondering one until its ponderhit). Closed output ends everything at once.
//
// Example: "go infinite", "stop", "go infinite", "stop" sent in one write:
// the first stop raises the first go's flag, the second stop the second's,
// so both searches end at once and two bestmoves come out.

#include <atomic>
#include <memory>
#include <string>

// Where the commands' lines come from. `read` fills `line` with the next
// whole line (without its line end) and returns 1, or returns 0 at the end of
// input; it is called from the reader thread only, and may block.
struct LineSource {
    int (*read)(void *context, std::string *line);
    void *context;
};

// The line source of standard input (context unused).
int commands_read_stdin(void *context, std::string *line);

// A command as the loop takes it: its line and its own flags, which the
// reader raises and the command only reads.
struct Command {
    std::string line;
    std::shared_ptr<std::atomic<int>> stop;
    std::shared_ptr<std::atomic<int>> ponderhit;
};

// Starts the reader thread on `source` (which must outlive the loop).
// Returns 1 when the thread runs; without it commands_next reads the source
// itself, and lines sent during a command wait until it has ended.
int commands_start(const LineSource *source);

// Waits for the next command and moves it into `command`; returns 0 at the
// end of input, or once "quit" is the next line.
int commands_next(Command *command);

// Tells the reader that the command taken last is a search with no limit of
// its own ("go infinite"), or, with `until_ponderhit`, none before its
// ponderhit flag ("go ponder"): the end of input raises its flag (at once
// when the input has already ended). Call before the search begins.
void commands_unlimited(int until_ponderhit);

// Records that the command taken last has ended.
void commands_done();

// Raises every command's flag and the flag of every later one, and drops the
// queued searches and self-tests: everything ends at once (for output that
// has closed, or a host that ends the loop).
void commands_stop_all();

// Starts a thread that ends the process with status 0 once nobody reads the
// standard output any more (the reading end of a pipe or a terminal has
// gone); returns 1 when it runs.
int commands_watch_output();

// Ends the thread of commands_watch_output, if it runs, and waits for it: a
// program that ends normally leaves no thread behind.
void commands_unwatch_output();
