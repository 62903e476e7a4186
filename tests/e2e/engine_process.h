// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Spawns a built executable with pipes on its standard input and output, for
// the end-to-end tests: send lines, read lines with a timeout, wait for exit.

#include <string>
#include <sys/types.h>
#include <vector>

struct EngineProcess {
    pid_t pid;
    int to_engine;       // write end of the child's standard input (-1 once closed)
    int from_engine;     // read end of the child's standard output
    std::string pending; // bytes read but not yet returned as a line
};

// Starts `path` with `args` (null-terminated, argv[0] excluded); returns 1 on success.
int engine_start(EngineProcess *engine, const char *path, const char *const *args = nullptr);
// Writes `line` and a newline to the child's input; returns 1 on success.
int engine_send(EngineProcess *engine, const std::string &line);
// Reads one output line (without its newline) within `timeout_ms`; returns 1,
// or 0 on timeout or end of output.
int engine_read_line(EngineProcess *engine, std::string *line, int timeout_ms);
// Reads lines until one starts with `prefix`, appending every line read to
// `lines` (when not null); returns 1 when found within `timeout_ms` in total.
int engine_wait_for(EngineProcess *engine, const std::string &prefix, int timeout_ms,
                    std::vector<std::string> *lines = nullptr);
// Closes the child's standard input (end of input for the engine).
void engine_close_input(EngineProcess *engine);
// Waits up to `timeout_ms` for the child to exit; returns 1 and its exit
// status in `status` (-1 when killed by a signal), or 0 after killing it on timeout.
int engine_wait_exit(EngineProcess *engine, int timeout_ms, int *status);
// Runs `path` with `args`, feeds it `input` and end of input, and returns
// everything it printed on standard output; `status` gets the exit status.
std::string engine_run(const char *path, const std::string &input, int *status,
                       const char *const *args = nullptr, int timeout_ms = 60000);
// What a finished process left: its exit status (-1 when a signal ended it)
// and its standard output and error, apart.
struct ProcessRun {
    int status = -1;
    std::string out, err;
};
// How process_run starts the child: standard output to the file `out_path`
// (null: captured in ProcessRun::out), standard input from the file
// `in_path` (null: /dev/null) or closed, and the milliseconds after which the
// child is killed (status -2).
struct ProcessIo {
    const char *out_path = nullptr;
    const char *in_path = nullptr;
    int input_closed = 0;
    int timeout_ms = 600000;
};
// Runs `path` with `args` to its end, standard input from /dev/null unless
// `io` says otherwise.
ProcessRun process_run(const char *path, const std::vector<std::string> &args,
                       const ProcessIo &io = {});
