// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// `tarvolin epd`: runs a test suite from an EPD file. Each record is a
// position (four FEN fields) with moves to find ("bm") and moves to avoid
// ("am"), searched as the built-in suite searches its rows, with a report
// line per record and a summary at the end.

// The usage line of the mode, as --help and the errors show it.
extern const char *const SUITE_USAGE;

// Runs `tarvolin epd FILE [--time SECONDS | --depth N | --nodes N]` (argv[1]
// is "epd"). Returns the exit status: 0 when the run finished, whatever the
// results; 1 (one line on standard error) when the file cannot be read; 2
// (one line on standard error) for bad arguments; 130 after Ctrl-C, once the
// summary of the records finished so far is printed.
int suite_main(int argc, char **argv);
