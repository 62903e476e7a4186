#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <pthread.h>
#include <string>
#include <utility>

#include "bk.h"
#include "move.h"
#include "perft.h"
#include "search.h"
#include "util.h"
// After the others: its global `board` would shadow their parameters of
// that name (move.h has inline functions).
#include "uci.h"

Board board;
Search search;
std::atomic<int> uci_quit{0};

namespace {
// Plays the coordinate moves of `text` on the game position, each checked
// against the legal moves first; the first token that is none ends the list.
void play_moves(char *text) {
    char *cursor = nullptr;
    for (char *token = tokenize(text, " ", &cursor); token;
         token = tokenize(nullptr, " ", &cursor)) {
        Move move;
        if (!move_parse_legal(&board, token, &move)) break;
        make_move(&board, &move);
    }
}

int read_line(std::string *line) {
    line->clear();
    int c;
    while ((c = std::getchar()) != EOF && c != '\n') line->push_back(static_cast<char>(c));
    return c != EOF || !line->empty();
}

// Whether a command line starts a search of its own or of a self-test, by the
// same tests as uci_execute: while it runs, "isready" is answered at once.
int is_search_command(char *command) {
    int n = 0;
    return starts_with(command, "go") || std::strcmp(command, "bk") == 0 ||
           std::sscanf(command, "test %d", &n) == 1;
}

// The input reader: a thread of its own reads whole lines and hands them to
// the command loop in order. Lines that must reach a running command are
// acted on as they arrive: "isready" is answered, "stop" and "quit" stop the
// search. Everything below is guarded by `mutex`.
struct LineQueue {
    std::mutex mutex;
    std::condition_variable ready;
    std::deque<std::pair<uint64_t, std::string>> lines;
    int running = 0;            // the reader thread was started
    int closed = 0;             // end of input, or "quit" was read
    uint64_t read_seq = 0;      // sequence number of the last line read
    uint64_t done_seq = 0;      // sequence number of the last line carried out
    uint64_t last_go_seq = 0;   // the last "go" line read
    uint64_t armed_go_seq = 0;  // a "stop" waits for the search of this "go"
    uint64_t executing_seq = 0; // the line being carried out
    int executing_search = 0;   // the line being carried out is a search command
};
LineQueue queue;

// Handles one line read from the input; returns 0 when reading must end.
int reader_accept(std::string &line) {
    std::string copy = line;
    char *command = strip(copy.data());
    std::lock_guard<std::mutex> guard(queue.mutex);
    uint64_t seq = ++queue.read_seq;
    if (std::strcmp(command, "isready") == 0 && queue.executing_search) {
        std::printf("readyok\n");
        if (!std::ferror(stdout)) return 1;
        // Nobody reads our output any more: end as on "quit".
        uci_quit = 1;
        search_request_stop(nullptr, SEARCH_QUIT, 1);
        queue.closed = 1;
        queue.ready.notify_one();
        return 0;
    }
    if (std::strcmp(command, "stop") == 0 && queue.last_go_seq > queue.done_seq) {
        // The stop belongs to the last "go". When that line is being carried
        // out, its search is the one running or the next to begin; when it
        // still waits, a search running now is an earlier one's.
        if (queue.executing_seq == queue.last_go_seq) {
            if (!search_request_stop(&search, SEARCH_STOP, 1))
                queue.armed_go_seq = queue.last_go_seq;
        } else {
            search_stop_next(&search, SEARCH_STOP);
            queue.armed_go_seq = queue.last_go_seq;
        }
        return 1;
    }
    if (std::strcmp(command, "quit") == 0) {
        // Every search still running or to come before the quit ends at once;
        // the lines before it are still carried out, then the loop ends.
        uci_quit = 1;
        search_request_stop(nullptr, SEARCH_QUIT, 1);
        queue.lines.emplace_back(seq, line);
        queue.closed = 1;
        queue.ready.notify_one();
        return 0;
    }
    if (starts_with(command, "go")) queue.last_go_seq = seq;
    queue.lines.emplace_back(seq, std::move(line));
    queue.ready.notify_one();
    return 1;
}

void *reader_main(void *) {
    std::string line;
    while (read_line(&line)) {
        if (!reader_accept(line)) return nullptr;
    }
    // No "stop" can come any more: a "go" without a time limit would never end.
    search_stop_unlimited(&search);
    std::lock_guard<std::mutex> guard(queue.mutex);
    queue.closed = 1;
    queue.ready.notify_one();
    return nullptr;
}

// Starts the reader thread; returns 1 when it runs.
int reader_start() {
    pthread_t thread;
    if (pthread_create(&thread, nullptr, reader_main, nullptr) != 0) return 0;
    pthread_detach(thread);
    std::lock_guard<std::mutex> guard(queue.mutex);
    queue.running = 1;
    return 1;
}
} // namespace

void handle_uci() {
    std::printf("id name Tarvolin\n");
    std::printf("id author Brenvik\n");
    std::printf("uciok\n");
}

void handle_isready() {
    std::printf("readyok\n");
}

void handle_startpos() {
    board_reset(&board);
}

void handle_startpos_moves(char *text) {
    board_reset(&board);
    play_moves(text);
}

void handle_fen(char *text) {
    // "moves" can only follow the FEN fields, so its first occurrence as a
    // whole word splits the line.
    char *moves = nullptr;
    for (char *p = std::strstr(text, " moves"); p; p = std::strstr(p + 1, " moves")) {
        if (p[6] == '\0' || p[6] == ' ') {
            moves = p;
            break;
        }
    }
    if (moves) *moves = '\0';
    board_load_fen(&board, text);
    // A cut-off or made-up FEN can claim rights the pieces cannot have; the
    // search's make/unmake must never meet them.
    board_drop_impossible_rights(&board);
    if (moves) play_moves(moves + 6);
}

void handle_go(char *line) {
    search.uci = 1;
    search.use_book = 1;
    search.duration = 4.0;
    char *cursor = nullptr;
    for (char *token = tokenize(line, " ", &cursor); token;
         token = tokenize(nullptr, " ", &cursor)) {
        if (std::strcmp(token, "infinite") == 0) {
            search.duration = 0.0;
            search.use_book = 0;
        } else if (std::strcmp(token, "movetime") == 0) {
            char *value = tokenize(nullptr, " ", &cursor);
            if (!value) break;
            search.duration = static_cast<int32_t>(std::strtol(value, nullptr, 10)) / 1000.0;
        } else if (std::strcmp(token, "ponder") == 0) {
            return;
        }
    }
    do_search(&search, &board);
}

void handle_stop() {
    search.stop = 1;
}

int uci_execute(char *line) {
    char *command = strip(line);
    int n = 0;
    if (std::strcmp(command, "uci") == 0) handle_uci();
    if (std::strcmp(command, "isready") == 0) handle_isready();
    if (std::strcmp(command, "position startpos") == 0) handle_startpos();
    if (starts_with(command, "position startpos moves ")) handle_startpos_moves(command + 24);
    if (starts_with(command, "position fen ")) handle_fen(command + 13);
    if (starts_with(command, "go")) handle_go(command);
    if (std::strcmp(command, "stop") == 0) handle_stop();
    if (std::strcmp(command, "quit") == 0) return 0;
    if (std::strcmp(command, "perft") == 0) perft_tests();
    if (std::strcmp(command, "bk") == 0) bk_tests();
    if (std::sscanf(command, "test %d", &n) == 1) test_position(n);
    return 1;
}

int parse_line() {
    std::string line;
    uint64_t seq = 0;
    {
        std::unique_lock<std::mutex> lock(queue.mutex);
        if (queue.running) {
            queue.ready.wait(lock, [] { return !queue.lines.empty() || queue.closed; });
            if (queue.lines.empty()) return 0; // end of input: like "quit"
            seq = queue.lines.front().first;
            queue.executing_seq = seq;
            line = std::move(queue.lines.front().second);
            queue.lines.pop_front();
            std::string copy = line;
            queue.executing_search = is_search_command(strip(copy.data()));
        }
    }
    if (!seq && !read_line(&line)) return 0; // no reader thread: read here
    int go_on = uci_execute(line.data());
    if (seq) {
        std::lock_guard<std::mutex> guard(queue.mutex);
        queue.done_seq = seq;
        queue.executing_search = 0;
        if (queue.armed_go_seq && queue.armed_go_seq <= seq) {
            // The "go" that a "stop" waited for is over without a search
            // ("go ponder"): the request must not reach a later one.
            search_disarm(&search);
            queue.armed_go_seq = 0;
        }
    }
    return go_on;
}

int uci_main() {
    std::setbuf(stdout, nullptr);
    // A reader that goes away must not kill us with SIGPIPE in the middle of
    // a line; a failed write ends the loop instead, as "quit" would.
    std::signal(SIGPIPE, SIG_IGN);
    board_reset(&board);
    // Without the reader thread the loop reads the input itself, and lines
    // sent during a search wait until it has ended.
    reader_start();
    while (parse_line()) {
        // Nobody reads our output any more: end now. The input reader may
        // still be in the middle of a line, so the process ends without
        // running the destructors of the queue it works on.
        if (std::ferror(stdout)) std::_Exit(0);
    }
    return 0;
}
