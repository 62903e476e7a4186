#pragma once
// The command session across threads. A reader thread reads whole input
// lines and hands them to the command loop in order; the lines that must
// reach a command already running act as they arrive: "isready" is answered,
// "stop" stops the search of the "go" before it, "quit" stops every search.
// Searches register here while they run, so that a request finds them, and
// a request that comes before its search has begun waits for it here.
//
// Example: "go infinite", "isready", "stop" sent in one write: the loop
// takes the "go"; "readyok" goes out as its search begins; the "stop" ends
// that search, even when it arrives before the search has registered.

#include <atomic>
#include <string>

#include "table.h"

// Non-zero once "quit" has been read, or nobody reads the output any more;
// long commands (the self-tests) poll it and return early.
extern std::atomic<int> session_quit;

// Starts the reader thread; `go_record` is the record that "go" searches
// with, the one "stop" is for. Returns 1 when the thread runs; without it
// session_next_line reads the input itself, and lines sent during a command
// wait until it has ended.
int session_start(Search *go_record);

// Waits for the next line for the command loop and writes it to `line`;
// returns 0 at the end of input, or once "quit" is the next line.
int session_next_line(std::string *line);

// Records that the command loop has carried out the line it took last.
void session_line_done();

// Clears the stop flag of `search`, raises it again for a request that came
// before this search began ("stop" for its "go", "quit", the end of input
// for a search with no limit), and registers `search` as the running search.
void session_search_begins(Search *search);

// Unregisters the running search.
void session_search_ends();

// Stops the running search and every later one, as "quit" does (for an
// interrupt of a command-line run).
void session_stop_all();

// Returns the running search's record, or null (for tests that must wait
// for a search to begin).
Search *session_running_search();
