#include "session.h"

#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <mutex>
#include <pthread.h>

#include "search.h"
#include "util.h"

std::atomic<int> session_quit{0};

namespace {
// A line waiting for the command loop.
struct QueuedLine {
    uint64_t seq;
    std::string text;
    int search; // starts a search or a self-test
    int ready;  // "isready" lines read after it, answered as it begins
};

// Everything below is guarded by `mutex`, one lock for the queue and for the
// stop requests, so that a request can never fall between the two.
struct Session {
    std::mutex mutex;
    std::condition_variable ready;
    Search *go_record = nullptr;
    std::deque<QueuedLine> lines;
    int reading = 0;           // the reader thread runs
    int closed = 0;            // end of input, or "quit" was read
    uint64_t read_seq = 0;     // the last line read
    uint64_t done_seq = 0;     // the last line carried out
    uint64_t last_go_seq = 0;  // the last "go" line read
    uint64_t armed_go_seq = 0; // a "stop" waits for the search of this "go"
    uint64_t taken_seq = 0;    // the line the loop is carrying out
    int taken_search = 0;      // that line is a search or self-test
    Search *running = nullptr; // the search in progress
    Search *armed = nullptr;   // its next search begins stopped with armed_value
    int armed_value = 0;
    int quit_value = 0;  // every later search begins stopped with this
    int input_ended = 0; // searches of go_record with no limit stop
};
Session session;

// Whether a command line starts a search or a self-test, by the same tests
// as the command loop: while one runs or waits, "isready" need not wait.
int is_search_command(const char *command) {
    int n = 0;
    return starts_with(command, "go") || std::strcmp(command, "bk") == 0 ||
           std::strcmp(command, "perft") == 0 || std::sscanf(command, "test %d", &n) == 1;
}

int read_line(std::string *line) {
    line->clear();
    int c;
    while ((c = std::getchar()) != EOF && c != '\n') line->push_back(static_cast<char>(c));
    return c != EOF || !line->empty();
}

// Ends the running search and every later one (quit); the lines before the
// quit are still carried out, then the loop ends.
void stop_everything() {
    session_quit = 1;
    session.quit_value = SEARCH_QUIT;
    if (session.running) search_raise_stop(session.running, SEARCH_QUIT);
}

// A "stop" for the last "go". When that line is being carried out, its
// search is the one running or the next to begin; when it still waits, a
// search running now is an earlier line's, and only the next one stops.
void stop_last_go() {
    if (session.taken_seq == session.last_go_seq && session.running == session.go_record) {
        search_raise_stop(session.running, SEARCH_STOP);
        return;
    }
    session.armed = session.go_record;
    session.armed_value = SEARCH_STOP;
    session.armed_go_seq = session.last_go_seq;
}

// Answers "isready" at once when a search or self-test runs or waits ahead;
// returns 1 when it did (or arranged it), 0 when the line must queue.
int answer_ready() {
    if (session.taken_search) {
        std::printf("readyok\n");
        return 1;
    }
    for (QueuedLine &ahead : session.lines) {
        if (ahead.search) {
            ahead.ready++; // after the lines before that search, as it begins
            return 1;
        }
    }
    return 0;
}

void close_input() {
    session.closed = 1;
    session.ready.notify_one();
}

// Handles one line read from the input; returns 0 when reading must end.
int reader_accept(std::string &line) {
    std::string copy = line;
    const char *command = strip(copy.data());
    std::lock_guard<std::mutex> guard(session.mutex);
    uint64_t seq = ++session.read_seq;
    if (std::strcmp(command, "isready") == 0 && answer_ready()) {
        if (!std::ferror(stdout)) return 1;
        stop_everything(); // nobody reads our output any more: end as on "quit"
        close_input();
        return 0;
    }
    if (std::strcmp(command, "stop") == 0 && session.last_go_seq > session.done_seq) {
        stop_last_go();
        return 1;
    }
    if (std::strcmp(command, "quit") == 0) {
        stop_everything();
        session.lines.push_back(QueuedLine{seq, line, 0, 0});
        close_input();
        return 0;
    }
    if (starts_with(command, "go")) session.last_go_seq = seq;
    session.lines.push_back(QueuedLine{seq, std::move(line), is_search_command(command), 0});
    session.ready.notify_one();
    return 1;
}

void *reader_main(void *) {
    std::string line;
    while (read_line(&line)) {
        if (!reader_accept(line)) return nullptr;
    }
    // No "stop" can come any more: a "go" without a limit would never end.
    std::lock_guard<std::mutex> guard(session.mutex);
    session.input_ended = 1;
    if (session.running == session.go_record && search_is_unlimited(session.running))
        search_raise_stop(session.running, SEARCH_STOP);
    close_input();
    return nullptr;
}
} // namespace

int session_start(Search *go_record) {
    {
        std::lock_guard<std::mutex> guard(session.mutex);
        session.go_record = go_record;
    }
    pthread_t thread;
    if (pthread_create(&thread, nullptr, reader_main, nullptr) != 0) return 0;
    pthread_detach(thread);
    std::lock_guard<std::mutex> guard(session.mutex);
    session.reading = 1;
    return 1;
}

int session_next_line(std::string *line) {
    std::unique_lock<std::mutex> lock(session.mutex);
    if (!session.reading) {
        lock.unlock();
        return read_line(line);
    }
    session.ready.wait(lock, [] { return !session.lines.empty() || session.closed; });
    if (session.lines.empty()) return 0; // end of input: like "quit"
    QueuedLine &next = session.lines.front();
    session.taken_seq = next.seq;
    session.taken_search = next.search;
    for (int i = 0; i < next.ready; i++) std::printf("readyok\n");
    *line = std::move(next.text);
    session.lines.pop_front();
    return 1;
}

void session_line_done() {
    std::lock_guard<std::mutex> guard(session.mutex);
    if (!session.taken_seq) return;
    session.done_seq = session.taken_seq;
    session.taken_search = 0;
    if (session.armed_go_seq && session.armed_go_seq <= session.done_seq) {
        // The "go" that a "stop" waited for is over without a search ("go
        // ponder"): the request must not reach a later one.
        if (session.armed == session.go_record) session.armed = nullptr;
        session.armed_go_seq = 0;
    }
}

void session_search_begins(Search *search) {
    std::lock_guard<std::mutex> guard(session.mutex);
    search->stop = 0;
    if (session.armed == search) {
        search->stop = session.armed_value;
        session.armed = nullptr;
    }
    if (session.quit_value) search->stop = session.quit_value;
    if (session.input_ended && search == session.go_record && search_is_unlimited(search))
        search_raise_stop(search, SEARCH_STOP);
    session.running = search;
}

void session_search_ends() {
    std::lock_guard<std::mutex> guard(session.mutex);
    session.running = nullptr;
}

void session_stop_all() {
    std::lock_guard<std::mutex> guard(session.mutex);
    stop_everything();
}

Search *session_running_search() {
    std::lock_guard<std::mutex> guard(session.mutex);
    return session.running;
}
