// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine_process.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {
// Every timeout here is a deadline on this monotonic clock, so a change of the system's wall time
// neither shortens nor lengthens a wait.
long long now_ms() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}
} // namespace

int engine_start(EngineProcess *engine, const char *path, const char *const *args) {
    // A test that closes its end first must not die of SIGPIPE.
    std::signal(SIGPIPE, SIG_IGN);
    int in[2], out[2];
    if (pipe(in) != 0) return 0;
    if (pipe(out) != 0) {
        close(in[0]);
        close(in[1]);
        return 0;
    }
    pid_t pid = fork();
    if (pid < 0) return 0;
    if (pid == 0) {
        dup2(in[0], STDIN_FILENO);
        dup2(out[1], STDOUT_FILENO);
        // The duplicates on descriptors 0 and 1 are what the program inherits. If the child kept
        // in[1], it would hold a write end of its own input and never see end of input.
        close(in[0]);
        close(in[1]);
        close(out[0]);
        close(out[1]);
        std::vector<char *> argv;
        argv.push_back(const_cast<char *>(path));
        for (const char *const *a = args; a && *a; a++) argv.push_back(const_cast<char *>(*a));
        argv.push_back(nullptr);
        execv(path, argv.data());
        // Reached only when execv fails. _exit skips the exit handlers and stdio buffers copied
        // from the parent, and the parent sees exit status 127.
        _exit(127);
    }
    close(in[0]);
    // With the parent's copy of the write end gone, read on out[0] can return 0 once the child's
    // side is closed.
    close(out[1]);
    engine->pid = pid;
    engine->to_engine = in[1];
    engine->from_engine = out[0];
    engine->pending.clear();
    return 1;
}

int engine_send(EngineProcess *engine, const std::string &line) {
    if (engine->to_engine < 0) return 0;
    std::string data = line + "\n";
    size_t done = 0;
    while (done < data.size()) {
        // A pipe may take only part of the data, so the loop resumes at `done` until the newline
        // has gone out too.
        ssize_t n = write(engine->to_engine, data.data() + done, data.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return 0;
        done += static_cast<size_t>(n);
    }
    return 1;
}

int engine_read_line(EngineProcess *engine, std::string *line, int timeout_ms) {
    long long deadline = now_ms() + timeout_ms;
    for (;;) {
        // Buffered lines are served before the clock is looked at. If one read brings "a\nb\nc",
        // this call returns "a", the next returns "b" without polling, and "c" stays pending until
        // its newline or the end of output.
        size_t nl = engine->pending.find('\n');
        if (nl != std::string::npos) {
            *line = engine->pending.substr(0, nl);
            engine->pending.erase(0, nl + 1);
            return 1;
        }
        long long left = deadline - now_ms();
        if (left <= 0) return 0;
        pollfd pfd{engine->from_engine, POLLIN, 0};
        int r = poll(&pfd, 1, static_cast<int>(left));
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) return 0;
        char buffer[4096];
        ssize_t n = read(engine->from_engine, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // End of output: hand out a last unterminated piece, if any.
            if (engine->pending.empty()) return 0;
            *line = engine->pending;
            // Emptying the buffer makes the next call at end of output return 0 instead of the
            // same piece again.
            engine->pending.clear();
            return 1;
        }
        engine->pending.append(buffer, static_cast<size_t>(n));
    }
}

int engine_wait_for(EngineProcess *engine, const std::string &prefix, int timeout_ms,
                    std::vector<std::string> *lines) {
    // One deadline covers all the lines: with 1000 ms and a first line after 300, the next read
    // gets at most 700.
    long long deadline = now_ms() + timeout_ms;
    std::string line;
    for (;;) {
        long long left = deadline - now_ms();
        if (left <= 0) return 0;
        if (!engine_read_line(engine, &line, static_cast<int>(left))) return 0;
        if (lines) lines->push_back(line);
        if (line.compare(0, prefix.size(), prefix) == 0) return 1;
    }
}

void engine_close_input(EngineProcess *engine) {
    if (engine->to_engine >= 0) close(engine->to_engine);
    // The -1 makes a second close harmless and engine_send return 0.
    engine->to_engine = -1;
}

// Either outcome reaps the child and closes both pipe ends, so call this once per started engine.
// On timeout `status` is left as it was.
int engine_wait_exit(EngineProcess *engine, int timeout_ms, int *status) {
    long long deadline = now_ms() + timeout_ms;
    int raw = 0;
    for (;;) {
        // The child is asked about before the deadline is checked, so one that has already exited
        // is reported even when no time is left.
        pid_t r = waitpid(engine->pid, &raw, WNOHANG);
        if (r == engine->pid) break;
        if (now_ms() >= deadline) {
            kill(engine->pid, SIGKILL);
            // SIGKILL cannot be caught, so this blocking wait ends soon and leaves no zombie.
            waitpid(engine->pid, &raw, 0);
            engine_close_input(engine);
            close(engine->from_engine);
            return 0;
        }
        usleep(2000);
    }
    *status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    engine_close_input(engine);
    close(engine->from_engine);
    return 1;
}

std::string engine_run(const char *path, const std::string &input, int *status,
                       const char *const *args, int timeout_ms) {
    EngineProcess engine;
    *status = -2;
    if (!engine_start(&engine, path, args)) return "";
    // Feed the input while draining the output, so neither pipe can fill up.
    long long deadline = now_ms() + timeout_ms;
    size_t sent = 0;
    std::string output;
    // A blocking write could stall on a full pipe while the child stalls on its own unread output;
    // this way write fails with EAGAIN and the loop goes on reading.
    fcntl(engine.to_engine, F_SETFL, O_NONBLOCK);
    for (;;) {
        if (now_ms() >= deadline) break;
        pollfd pfd[2] = {{engine.from_engine, POLLIN, 0}, {engine.to_engine, POLLOUT, 0}};
        int nfds = engine.to_engine >= 0 ? 2 : 1;
        // The 50 ms limit brings the loop back to its deadline check even when neither pipe stirs.
        if (poll(pfd, nfds, 50) < 0 && errno != EINTR) break;
        if (nfds == 2 && (pfd[1].revents & (POLLOUT | POLLERR | POLLHUP))) {
            ssize_t n = write(engine.to_engine, input.data() + sent, input.size() - sent);
            if (n > 0) sent += static_cast<size_t>(n);
            // A child that stopped reading, EPIPE for example, counts as fully fed: the input is
            // closed and its output is still drained.
            if (n < 0 && errno != EAGAIN && errno != EINTR) sent = input.size();
            if (sent >= input.size()) engine_close_input(&engine);
        } else if (nfds == 2 && input.empty()) {
            engine_close_input(&engine);
        }
        if (pfd[0].revents & (POLLIN | POLLHUP | POLLERR)) {
            char buffer[4096];
            ssize_t n = read(engine.from_engine, buffer, sizeof buffer);
            if (n > 0)
                output.append(buffer, static_cast<size_t>(n));
            else if (n == 0)
                break;
        }
    }
    int left = static_cast<int>(deadline - now_ms());
    // On timeout the child is killed and `status` keeps the -2 set at the start.
    engine_wait_exit(&engine, left > 0 ? left : 1, status);
    return output;
}

namespace {
std::string slurp(int fd) {
    std::string text;
    // The child wrote through the same open file, so the shared offset stands at the end of its
    // output and must be rewound.
    lseek(fd, 0, SEEK_SET);
    char buffer[4096];
    ssize_t n;
    while ((n = read(fd, buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<size_t>(n));
    close(fd);
    return text;
}
} // namespace

ProcessRun process_run(const char *path, const std::vector<std::string> &args,
                       const ProcessIo &io) {
    ProcessRun run;
    // Files rather than pipes: nothing can fill up while the child runs.
    char out_name[] = "/tmp/tarvolin_run_out_XXXXXX";
    char err_name[] = "/tmp/tarvolin_run_err_XXXXXX";
    int out = mkstemp(out_name), err = mkstemp(err_name);
    if (out < 0 || err < 0) return run;
    // The open descriptors keep the files alive without names, so nothing is left in /tmp however
    // the run ends.
    unlink(out_name);
    unlink(err_name);
    pid_t pid = fork();
    if (pid == 0) {
        int null_in = open(io.in_path ? io.in_path : "/dev/null", O_RDONLY);
        dup2(null_in, STDIN_FILENO);
        // Closed only after the dup2, so that the program starts with no descriptor 0 at all.
        if (io.input_closed) close(STDIN_FILENO);
        // With `out_path` set, the temporary file stays empty and so does ProcessRun::out.
        int to = io.out_path ? open(io.out_path, O_WRONLY | O_CREAT | O_TRUNC, 0600) : out;
        dup2(to, STDOUT_FILENO);
        dup2(err, STDERR_FILENO);
        std::vector<char *> argv;
        argv.push_back(const_cast<char *>(path));
        for (const std::string &a : args) argv.push_back(const_cast<char *>(a.c_str()));
        argv.push_back(nullptr);
        execv(path, argv.data());
        _exit(127);
    }
    int raw = 0;
    long long deadline = now_ms() + io.timeout_ms;
    int killed = 0;
    while (pid > 0 && waitpid(pid, &raw, WNOHANG) == 0) {
        if (now_ms() >= deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, &raw, 0);
            killed = 1;
            break;
        }
        usleep(2000);
    }
    // A timeout is told apart first, since the raw status of a killed child would give -1: exit 3
    // gives 3, a crash by signal -1, a timeout -2.
    run.status = killed ? -2 : WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    run.out = slurp(out);
    run.err = slurp(err);
    return run;
}
