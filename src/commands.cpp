// SPDX-License-Identifier: GPL-3.0-or-later
#include "commands.h"

#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <poll.h>
#include <pthread.h>
#include <unistd.h>

#include "out.h"
#include "platform.h"
#include "uci_go.h"
#include "util.h"

namespace {
enum Kind {
    OTHER,     // carried out by the loop at once
    GO,        // a search that "stop" reaches
    SELF_TEST, // "bk", "test N", "perft": only "quit" reaches them
};

// A command read and not yet ended: waiting in the queue or being carried out.
struct Pending {
    std::string text;
    Kind kind;
    int ready;     // "isready" lines read after it, answered as it begins
    int finishes;  // a search that "quit" lets run to its end
    int unlimited; // 1: only a stop ends it; 2: so until its ponderhit
    std::shared_ptr<std::atomic<int>> stop;
    std::shared_ptr<std::atomic<int>> ponderhit;
};

// Everything below is guarded by `mutex`, one lock for the queue and for the
// flags, so that a request can never fall between the two.
struct State {
    std::mutex mutex;
    std::condition_variable ready;
    const LineSource *source = nullptr;
    std::deque<Pending> lines;
    Pending taken{}; // the command being carried out (stop null: none)
    int reading = 0; // the reader thread runs
    int closed = 0;  // end of input, or "quit" was read
    int quit = 0;    // every flag raised, later ones too
    int ended = 0;   // end of input: unlimited searches stop
};
State state;

Kind kind_of(const char *command) {
    int n = 0;
    if (starts_with(command, "go")) return GO;
    if (std::strcmp(command, "bk") == 0 || std::strcmp(command, "perft") == 0 ||
        std::sscanf(command, "test %d", &n) == 1)
        return SELF_TEST;
    return OTHER;
}

// A command just read; `finishes` as in Pending.
Pending pending(std::string text, Kind kind, int finishes) {
    return Pending{std::move(text),
                   kind,
                   0,
                   finishes,
                   0,
                   std::make_shared<std::atomic<int>>(state.quit),
                   std::make_shared<std::atomic<int>>(0)};
}

void raise(const std::shared_ptr<std::atomic<int>> &flag) {
    if (flag) flag->store(1);
}

// The reader prints under the lock of the output, as the searches do, and
// after the end of the line being written, so that its answer never lands
// inside one the loop is printing.
void print_readyok() {
    out_ready();
}

// Raises the flags of the running command and of the queued ones: every one
// with `all`, else (for "quit") all but the searches that end on their own.
// Queued self-tests are dropped (their reports would come after the quit);
// the "isready" lines that waited for one are queued in its place, so their
// answers keep their order.
void stop_queue(int all) {
    if (all || !(state.taken.kind == GO && state.taken.finishes)) raise(state.taken.stop);
    std::deque<Pending> kept;
    for (Pending &p : state.lines) {
        if (all || !(p.kind == GO && p.finishes)) raise(p.stop);
        if (p.kind == SELF_TEST || (all && p.kind == GO)) {
            for (int i = 0; i < p.ready; i++) kept.push_back(pending("isready", OTHER, 0));
            continue;
        }
        kept.push_back(std::move(p));
    }
    state.lines.swap(kept);
}

// Closed output: every flag now and every later one.
void stop_everything() {
    state.quit = 1;
    stop_queue(1);
}

// "stop": the flag of every "go" read before it, running or queued; with
// `ponderhit`, their ponderhit flag instead.
void reach_searches(int ponderhit) {
    auto flag = [ponderhit](Pending &p) { raise(ponderhit ? p.ponderhit : p.stop); };
    if (state.taken.kind == GO && state.taken.stop) flag(state.taken);
    for (Pending &p : state.lines)
        if (p.kind == GO) flag(p);
}

// Answers "isready" at once when a search or self-test runs or waits ahead
// and no other command read before it is still to come; when one is, the
// answer goes with the first search or self-test after the last of them, as
// it begins. Returns 1 when it did either, 0 when the line must queue.
int answer_ready() {
    size_t after_other = 0; // queue index just past the last other command
    for (size_t i = 0; i < state.lines.size(); i++)
        if (state.lines[i].kind == OTHER) after_other = i + 1;
    if (after_other == 0 && state.taken.stop && state.taken.kind != OTHER) {
        print_readyok();
        return 1;
    }
    if (after_other == state.lines.size()) return 0;
    state.lines[after_other].ready++;
    return 1;
}

// A search only a stop can end now.
int unlimited_now(const Pending &p) {
    return p.unlimited == 1 || (p.unlimited == 2 && !p.ponderhit->load());
}

void close_input() {
    state.closed = 1;
    state.ready.notify_one();
}

// Handles one line read from the input; returns 0 when reading must end.
int reader_accept(std::string &line) {
    std::string copy = line;
    const char *command = strip(copy.data());
    std::lock_guard<std::mutex> guard(state.mutex);
    if (std::strcmp(command, "isready") == 0 && answer_ready()) return 1;
    if (std::strcmp(command, "stop") == 0 || std::strcmp(command, "ponderhit") == 0) {
        reach_searches(command[0] == 'p');
        return 1;
    }
    int quit = std::strcmp(command, "quit") == 0;
    if (quit) stop_queue(0);
    Kind kind = quit ? OTHER : kind_of(command);
    int finishes = kind == GO && uci_go_finishes(command);
    state.lines.push_back(pending(std::move(line), kind, finishes));
    if (quit) {
        close_input();
        return 0;
    }
    state.ready.notify_one();
    return 1;
}

void *reader_main(void *) {
    std::string line;
    while (state.source->read(state.source->context, &line)) {
        if (!reader_accept(line)) return nullptr;
    }
    // No "stop" can come any more: a search without a limit would never end.
    std::lock_guard<std::mutex> guard(state.mutex);
    state.ended = 1;
    if (unlimited_now(state.taken)) raise(state.taken.stop);
    close_input();
    return nullptr;
}

// The output watcher and the pipe that ends it.
struct Watcher {
    pthread_t thread;
    int wake[2] = {-1, -1};
    int running = 0;
};
Watcher watcher;

void *watch_output_main(void *) {
    // No events asked for on the output: only an error or a hang-up wakes
    // the poll there, as when the reading end of our output has been closed.
    pollfd fds[2] = {{STDOUT_FILENO, 0, 0}, {watcher.wake[0], POLLIN, 0}};
    for (;;) {
        int n = poll(fds, 2, -1);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 || fds[1].revents || (fds[0].revents & POLLNVAL)) return nullptr;
        if (fds[0].revents & (POLLERR | POLLHUP)) {
            commands_stop_all();
            std::_Exit(0); // nobody can see anything we do any more
        }
    }
}
} // namespace

int commands_read_stdin(void *, std::string *line) {
    line->clear();
    int c;
    while ((c = std::getchar()) != EOF && c != '\n') line->push_back(static_cast<char>(c));
    return c != EOF || !line->empty();
}

int commands_start(const LineSource *source) {
    {
        std::lock_guard<std::mutex> guard(state.mutex);
        state.source = source;
    }
    pthread_t thread;
    if (pthread_create(&thread, nullptr, reader_main, nullptr) != 0) return 0;
    pthread_detach(thread);
    std::lock_guard<std::mutex> guard(state.mutex);
    state.reading = 1;
    return 1;
}

int commands_next(Command *command) {
    std::unique_lock<std::mutex> lock(state.mutex);
    if (!state.reading) {
        const LineSource *source = state.source;
        lock.unlock();
        command->stop = std::make_shared<std::atomic<int>>(0);
        command->ponderhit = std::make_shared<std::atomic<int>>(0);
        return source->read(source->context, &command->line);
    }
    state.ready.wait(lock, [] { return !state.lines.empty() || state.closed; });
    if (state.lines.empty()) return 0; // end of input: like "quit"
    state.taken = std::move(state.lines.front());
    state.lines.pop_front();
    for (int i = 0; i < state.taken.ready; i++) print_readyok();
    command->line = state.taken.text;
    command->stop = state.taken.stop;
    command->ponderhit = state.taken.ponderhit;
    return 1;
}

void commands_unlimited(int until_ponderhit) {
    std::lock_guard<std::mutex> guard(state.mutex);
    state.taken.unlimited = until_ponderhit ? 2 : 1;
    if (state.ended && unlimited_now(state.taken)) raise(state.taken.stop);
}

void commands_done() {
    std::lock_guard<std::mutex> guard(state.mutex);
    state.taken = Pending{};
}

void commands_stop_all() {
    std::lock_guard<std::mutex> guard(state.mutex);
    stop_everything();
}

int commands_watch_output() {
    if (!platform_output_can_close()) return 0;
    if (watcher.running || pipe(watcher.wake) != 0) return watcher.running;
    if (pthread_create(&watcher.thread, nullptr, watch_output_main, nullptr) != 0) {
        close(watcher.wake[0]);
        close(watcher.wake[1]);
        return 0;
    }
    watcher.running = 1;
    return 1;
}

void commands_unwatch_output() {
    if (!watcher.running) return;
    char c = 'e';
    ssize_t n = write(watcher.wake[1], &c, 1);
    (void)n; // a failed write leaves the pipe, whose closing wakes the poll too
    close(watcher.wake[1]);
    pthread_join(watcher.thread, nullptr);
    close(watcher.wake[0]);
    watcher.running = 0;
}
