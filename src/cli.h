#pragma once
// The command-line extras: `tarvolin perft "<FEN>" <depth>` (a divide count
// of one position) and `tarvolin bench [depth]` (the fixed-depth search of
// the bench positions, whose total node count is the search's signature).

// Runs the extra that argv[1] names and returns its exit status (0, or 2
// with one line on standard error for bad arguments); returns -1 when the
// arguments name no extra, and the program is the UCI engine.
int cli_run(int argc, char **argv);
