// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The programs' standard output. Every write takes the output's one lock,
// under which the search writes each info line whole, and is checked: a reader that went away (a
// closed pipe, a hung-up terminal) ends the process quietly with status 0; any other failed write
// ends it with one line on standard error and status 1. The output also knows whether the line it
// last wrote is still open (no line end yet), so that an answer from another thread never lands
// inside a line.

#include <cstddef>

// Names the program in the error line ("tarvolin: cannot write the output:
// ..."); the default is "tarvolin". Call before any output.
void out_set_program(const char *name);

// Takes the output's lock for a block of lines that must come out together
// (the answer to "uci"); the writes inside take it again. Pair with out_unlock.
void out_lock();

// Releases the lock out_lock took.
void out_unlock();

// Writes `length` bytes of `text` to standard output; a failed write ends the
// process as above. Returns only when everything was written.
void out_write(const char *text, size_t length);

// Formats as printf does and writes the text with out_write.
[[gnu::format(printf, 1, 2)]] void out_printf(const char *format, ...);

// Writes "readyok" on a line of its own: at once when no line is open, else
// right after the line end that closes the open one (a tally that ends in a
// carriage return stays open until then).
void out_ready();

// Ends the open line, if one is, with a line end (and so lets a waiting
// "readyok" out): for a command that ends with its last line open.
void out_end_line();

// Flushes and closes standard output; returns `status` when everything
// reached the output or its reader went away, else 1 after one line on
// standard error. For the end of main.
int out_finish(int status);
