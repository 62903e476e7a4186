// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The command line: `tarvolin perft "<FEN>" <depth>` (a divide count of one
// position), `tarvolin bench [depth]` (the fixed-depth search of the bench
// positions, whose total node count is the search's signature), `tarvolin
// epd FILE ...` (a test suite), --help and --version.

// Runs the mode that argv[1] names and returns its exit status (0; 1 for an
// unreadable suite file; 2 with the usage or one line on standard error for
// bad arguments, an unknown first argument among them; 130 for an
// interrupted suite); returns -1 without arguments: the program is then the
// UCI engine.
int cli_run(int argc, char **argv);
