// SPDX-License-Identifier: GPL-3.0-or-later
#include "suite.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <pthread.h>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "bk.h"
#include "board.h"
#include "epd.h"
#include "json.h"
#include "out.h"
#include "search.h"
#include "table_cache.h"
#include "tt.h"
#include "util.h"

const char *const SUITE_USAGE = "tarvolin epd FILE... [--time SECONDS | --depth N | --nodes N] "
                                "[--jobs N] [--mode classic|modern] "
                                "[--json]";

namespace {
// `text` as the text report shows it: a control character of a file's id,
// FEN or path (an escape sequence would drive the terminal) as \t, \n, \r
// or \xNN, everything else as it is.
std::string shown(const std::string &text) {
    std::string out;
    for (unsigned char c : text) {
        if (c >= 0x20 && c != 0x7f) {
            out += static_cast<char>(c);
            continue;
        }
        char escape[5];
        if (c == '\t' || c == '\n' || c == '\r')
            std::snprintf(escape, sizeof escape, "\\%c", c == '\t' ? 't' : c == '\n' ? 'n' : 'r');
        else
            std::snprintf(escape, sizeof escape, "\\x%02x", c);
        out += escape;
    }
    return out;
}
using Clock = std::chrono::steady_clock;

constexpr double DEFAULT_SECONDS = 1.0;
constexpr double MAX_SECONDS = 1e6; // far beyond any suite, and safe for the clock arithmetic
constexpr int MAX_DEPTH = 99;
// Each job holds tables of its own (some 33 MiB) while it searches.
constexpr uint64_t MAX_JOBS = 1024;
constexpr int EXIT_INTERRUPTED = 130; // 128 + SIGINT, as shells report a Ctrl-C

// How long each record is searched: `seconds`, or to a fixed depth or node
// count (then seconds is 0).
struct Limit {
    double seconds;
    int depth;
    uint64_t nodes;
};

struct Options {
    std::vector<const char *> files; // in the order given
    Limit limit;
    int jobs;   // searches at once
    int json;   // one JSON object a record instead of the text report
    int modern; // the Modern search (--mode modern)
};

// The run's stop flag, raised by Ctrl-C: a lock-free atomic store is safe in
// a signal handler, and every running search reads the flag itself.
std::atomic<int> interrupted{0};
static_assert(std::atomic<int>::is_always_lock_free, "the signal handler needs a lock-free flag");

void on_interrupt(int) {
    interrupted.store(1);
}

int bad_argument(const char *what, const char *text) {
    std::fprintf(stderr, "tarvolin: invalid %s: %s\n", what, text);
    return 0;
}

int default_jobs() {
    unsigned cores = std::thread::hardware_concurrency(); // 0 when unknown
    return cores == 0 ? 1 : static_cast<int>(std::min<uint64_t>(cores, MAX_JOBS));
}

// Fills `options` from the arguments after "epd"; returns 1, or 0 after one
// line on standard error.
int read_arguments(int argc, char **argv, Options *options) {
    options->files.clear();
    options->limit = Limit{DEFAULT_SECONDS, 0, 0};
    options->jobs = 0; // not given yet
    options->json = 0;
    options->modern = 0;
    int limits = 0;
    for (int i = 2; i < argc; i++) {
        const char *arg = argv[i];
        if (std::strcmp(arg, "--json") == 0) {
            options->json = 1;
            continue;
        }
        if (std::strcmp(arg, "--mode") == 0) {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "tarvolin: --mode needs a value; usage: %s\n", SUITE_USAGE);
                return 0;
            }
            const char *value = argv[++i];
            if (std::strcmp(value, "classic") != 0 && std::strcmp(value, "modern") != 0)
                return bad_argument("mode", value);
            options->modern = std::strcmp(value, "modern") == 0;
            continue;
        }
        int is_time = std::strcmp(arg, "--time") == 0, is_depth = std::strcmp(arg, "--depth") == 0,
            is_nodes = std::strcmp(arg, "--nodes") == 0, is_jobs = std::strcmp(arg, "--jobs") == 0;
        if (!is_time && !is_depth && !is_nodes && !is_jobs) {
            if (arg[0] == '-' && arg[1] != '\0') {
                std::fprintf(stderr, "tarvolin: unknown option %s; usage: %s\n", arg, SUITE_USAGE);
                return 0;
            }
            options->files.push_back(arg);
            continue;
        }
        if (is_jobs && options->jobs) {
            std::fprintf(stderr, "tarvolin: give --jobs once\n");
            return 0;
        }
        if (!is_jobs && ++limits > 1) {
            std::fprintf(stderr, "tarvolin: give one of --time, --depth and --nodes\n");
            return 0;
        }
        if (i + 1 >= argc) {
            std::fprintf(stderr, "tarvolin: %s needs a value; usage: %s\n", arg, SUITE_USAGE);
            return 0;
        }
        const char *value = argv[++i];
        if (is_jobs) {
            uint64_t n = 0;
            if (!read_count(value, &n) || n == 0 || n > MAX_JOBS)
                return bad_argument("job count", value);
            options->jobs = static_cast<int>(n);
            continue;
        }
        options->limit = Limit{0, 0, 0};
        if (is_time) {
            char *end = nullptr;
            double s = std::strtod(value, &end);
            if (end == value || *end || !std::isfinite(s) || s <= 0 || s > MAX_SECONDS)
                return bad_argument("time", value);
            options->limit.seconds = s;
        } else {
            uint64_t n = 0;
            if (!read_count(value, &n) || n == 0 || (is_depth && n > MAX_DEPTH))
                return bad_argument(is_depth ? "depth" : "node count", value);
            if (is_depth)
                options->limit.depth = static_cast<int>(n);
            else
                options->limit.nodes = n;
        }
    }
    if (options->files.empty()) {
        std::fprintf(stderr, "usage: %s\n", SUITE_USAGE);
        return 0;
    }
    if (!options->jobs) options->jobs = default_jobs();
    return 1;
}

// Reads every line of `file` (without its line end) into `lines`; returns 0,
// or the errno of a read error.
int read_lines(FILE *file, std::vector<std::string> *lines) {
    char *buffer = nullptr;
    size_t size = 0;
    ssize_t n;
    while ((n = getline(&buffer, &size, file)) >= 0) {
        std::string line(buffer, static_cast<size_t>(n));
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
        lines->push_back(line);
    }
    int failed = std::ferror(file) ? errno : 0;
    std::free(buffer);
    return failed;
}

// Lines without a record: blank, or a comment starting with '#'.
int is_record(const std::string &line) {
    size_t first = line.find_first_not_of(" \t");
    return first != std::string::npos && line[first] != '#';
}

// The group of an id: the id less its number and the separator before it
// ("WAC.001" is in WAC, "LCTII.FIN.04" in LCTII.FIN, "position 01" in
// position); "" when the id does not end in a number.
std::string id_group(const std::string &id) {
    size_t end = id.size();
    while (end > 0 && id[end - 1] >= '0' && id[end - 1] <= '9') end--;
    if (end == id.size()) return "";
    while (end > 0 && std::strchr(".-_ #", id[end - 1])) end--;
    return id.substr(0, end);
}

struct Group {
    std::string name;
    int passed;
    int run;
};

struct Tally {
    int records; // finished: searched or found unreadable
    int passed;
    int failed;
    int unreadable;
    std::vector<Group> groups; // in order of first appearance
};

void count_result(Tally *tally, const std::string &id, int pass) {
    tally->records++;
    (pass ? tally->passed : tally->failed)++;
    std::string name = id_group(id);
    if (name.empty()) return;
    for (Group &g : tally->groups) {
        if (g.name == name) {
            g.passed += pass;
            g.run++;
            return;
        }
    }
    tally->groups.push_back(Group{name, pass, 1});
}

// The running tally: one line on standard error when it is a terminal,
// rewritten after each record and wiped before any other output, so that a
// report sent to a file or a pipe holds none of it.
struct Progress {
    int shown;
    int on;
};

void progress_wipe(Progress *p) {
    if (p->shown) std::fputs("\r\033[K", stderr);
    p->shown = 0;
}

void progress_show(Progress *p, const Tally *t, int total) {
    if (!p->on) return;
    progress_wipe(p);
    std::fprintf(stderr, "%d of %d: %d passed, %d failed, %d unreadable", t->records, total,
                 t->passed, t->failed, t->unreadable);
    p->shown = 1;
}

void print_summary(const Tally *t, int total, int stopped, double seconds, const char *head) {
    out_printf("\n");
    if (head) out_printf("%s\n", head);
    if (stopped) out_printf("Interrupted after %d of %d records\n", t->records, total);
    out_printf("Records: %d, passed: %d, failed: %d, unreadable: %d\n", t->records, t->passed,
               t->failed, t->unreadable);
    for (const Group &g : t->groups)
        out_printf("  %s: %d of %d passed\n", shown(g.name).c_str(), g.passed, g.run);
    out_printf("Time: %.1f s\n", seconds);
}

// Appends the counts of `t` as JSON members (after a comma).
void append_tally_json(std::string *out, const Tally *t, int total, int stopped, double seconds) {
    out->append(",\"total\":");
    json_int(out, total);
    out->append(",\"records\":");
    json_int(out, t->records);
    out->append(",\"passed\":");
    json_int(out, t->passed);
    out->append(",\"failed\":");
    json_int(out, t->failed);
    out->append(",\"unreadable\":");
    json_int(out, t->unreadable);
    out->append(",\"interrupted\":");
    json_bool(out, stopped);
    out->append(",\"time\":");
    json_fixed(out, seconds, 3);
    out->append(",\"groups\":[");
    for (size_t i = 0; i < t->groups.size(); i++) {
        const Group &g = t->groups[i];
        out->append(i ? ",{\"name\":" : "{\"name\":");
        json_string(out, g.name);
        out->append(",\"passed\":");
        json_int(out, g.passed);
        out->append(",\"run\":");
        json_int(out, g.run);
        out->push_back('}');
    }
    out->push_back(']');
}

// A record's state in the run: not yet finished, searched (or found
// unreadable) to its end, or cut short by Ctrl-C (no verdict).
enum : int { RECORD_WAITING, RECORD_DONE, RECORD_CUT };

// One record of the run, read by the main thread before the workers start,
// searched by the worker that takes it, reported by the main thread.
struct Record {
    size_t line;     // its line in the file, from 1
    int number;      // its number among the file's records, from 1
    std::string why; // why it cannot be searched ("" when it can)
    Board board;
    std::string fen, best, avoid, id;
    // Written by its worker, which then sets `state` under the run's mutex;
    // the main thread reads them once it sees the new state there.
    int state;
    int pass;
    char san[16];
    SearchResult result;
    double seconds;               // the search's processor time, on its thread's clock
    Clock::time_point start, end; // the search's wall time
};

// What the workers share with the main thread.
struct Run {
    std::vector<Record> records; // of every file, in the order of the files
    Limit limit;
    int modern = 0;
    std::atomic<size_t> next{0}; // the first record no worker has taken
    std::mutex mutex;
    std::condition_variable changed; // a record finished, or a worker ended
    int working = 0;                 // workers not yet ended
};

// Reads one record's position, its moves in the engine's SAN (" m1 m2 "),
// its FEN and its id into `record`; returns "", or why it cannot be searched.
std::string record_read(const std::string &line, Record *record) {
    EpdRecord epd;
    if (!epd_read_line(line, &epd)) return "fewer than four FEN fields";
    record->id = epd.id;
    record->fen = epd.fen;
    std::string why = epd_load_position(&record->board, epd.fen);
    if (!why.empty()) return why;
    if (epd.best.empty() && epd.avoid.empty()) return "no bm or am moves";
    if (!epd_rewrite(&record->board, epd.best, &record->best, &why)) return "bm: " + why;
    if (!epd_rewrite(&record->board, epd.avoid, &record->avoid, &why)) return "am: " + why;
    return "";
}

// A worker: takes the records in file order, one at a time, each searched
// by a search of its own (own limits, timer and tables, each search finding
// its tables as if zero-filled), until none is left or Ctrl-C.
void *worker_main(void *arg) {
    Run *run = static_cast<Run *>(arg);
    // Tables kept for all the worker's searches: fresh ones for each would
    // cost every search the zeroing of 33 MiB inside its time.
    table_thread_reserve();
    while (!interrupted.load()) {
        size_t i = run->next.fetch_add(1);
        if (i >= run->records.size()) break;
        Record &r = run->records[i];
        int state = RECORD_DONE;
        if (r.why.empty()) {
            SearchLimits limits{};
            limits.duration = run->limit.seconds;
            limits.depth_limit = run->limit.depth;
            limits.node_limit = run->limit.nodes;
            // The run's own limits: no pause before the answer beyond them.
            limits.explicit_limit = 1;
            limits.modern = run->modern;
            r.start = Clock::now();
            double clock = now();
            r.pass = bk_solve(&r.board, &limits, &interrupted, r.best.c_str(), r.avoid.c_str(),
                              r.san, &r.result);
            r.seconds = now() - clock;
            r.end = Clock::now();
            if (interrupted.load()) state = RECORD_CUT; // the search was cut short: no result
        }
        std::lock_guard<std::mutex> guard(run->mutex);
        r.state = state;
        run->changed.notify_all();
    }
    table_thread_release();
    std::lock_guard<std::mutex> guard(run->mutex);
    run->working--;
    run->changed.notify_all();
    return nullptr;
}

// A file of the run: its records are records[first, end) of the run.
struct SuiteFile {
    const char *path;
    int readable;
    size_t first, end;
    Tally tally;
};

void print_record_json(const Record &r, const char *path) {
    std::string out = "{\"type\":\"record\",\"file\":";
    json_string(&out, path);
    out.append(",\"line\":");
    json_uint(&out, r.line);
    out.append(",\"number\":");
    json_int(&out, r.number);
    out.append(",\"id\":");
    json_string(&out, r.id);
    out.append(",\"fen\":");
    json_string(&out, r.fen);
    out.append(",\"expected\":{\"bm\":");
    json_words(&out, r.best);
    out.append(",\"am\":");
    json_words(&out, r.avoid);
    out.append("},\"chosen\":");
    if (std::strcmp(r.san, "(none)") == 0)
        out.append("null");
    else
        json_string(&out, r.san);
    out.append(",\"pass\":");
    json_bool(&out, r.pass);
    out.append(",\"depth\":");
    json_int(&out, r.result.depth);
    out.append(",\"nodes\":");
    json_uint(&out, r.result.nodes);
    out.append(",\"time\":");
    json_fixed(&out, r.seconds, 3);
    out.append("}\n");
    out_write(out.data(), out.size());
}

// Reports a finished record (its line, or its error on standard error) and
// counts it in its file's tally and the run's.
void report_record(const Record &r, const char *path, int json, SuiteFile *file, Tally *all,
                   Progress *progress, int total) {
    progress_wipe(progress);
    if (!r.why.empty()) {
        std::fprintf(stderr, "tarvolin: %s:%zu: %s\n", shown(path).c_str(), r.line,
                     shown(r.why).c_str());
        for (Tally *t : {&file->tally, all}) {
            t->records++;
            t->unreadable++;
        }
    } else {
        std::string tail = r.id.empty() ? "" : " ";
        tail.append(shown(r.id));
        if (json)
            print_record_json(r, path);
        else
            bk_report(r.number, r.pass, r.san, r.best.c_str(), r.avoid.c_str(), tail.c_str());
        count_result(&file->tally, r.id, r.pass);
        count_result(all, r.id, r.pass);
    }
    progress_show(progress, all, total);
}

// The wall time from the start of the first search of records[first, end)
// to the end of its last one; 0 when none was searched.
double span_seconds(const Run *run, size_t first, size_t end) {
    Clock::time_point from = Clock::time_point::max(), to = Clock::time_point::min();
    for (size_t i = first; i < end; i++) {
        const Record &r = run->records[i];
        if (r.state == RECORD_WAITING || !r.why.empty()) continue;
        from = std::min(from, r.start);
        to = std::max(to, r.end);
    }
    return from < to ? std::chrono::duration<double>(to - from).count() : 0.0;
}

// Prints the summary of one file (`head` null) or of the whole run.
void print_tally(const Tally *t, int total, int stopped, double seconds, int json, const char *path,
                 const char *head, int files, int unreadable_files) {
    if (!json) {
        print_summary(t, total, stopped, seconds, head);
        return;
    }
    std::string out = path ? "{\"type\":\"file\",\"file\":" : "{\"type\":\"summary\"";
    if (path) json_string(&out, path);
    if (!path) {
        out.append(",\"files\":");
        json_int(&out, files);
        out.append(",\"unreadable_files\":");
        json_int(&out, unreadable_files);
    }
    append_tally_json(&out, t, total, stopped, seconds);
    out.append("}\n");
    out_write(out.data(), out.size());
}
} // namespace

int suite_main(int argc, char **argv) {
    Options options;
    if (!read_arguments(argc, argv, &options)) return 2;
    Run run;
    run.limit = options.limit;
    run.modern = options.modern;
    // The Modern searches share one table, kept from record to record as in
    // a game: as large as every job's own would be together.
    if (run.modern) tt_resize(16 * static_cast<int64_t>(options.jobs));
    std::vector<SuiteFile> files;
    int unreadable_files = 0;
    for (size_t f = 0; f < options.files.size(); f++) {
        const char *path = options.files[f];
        SuiteFile suite{path, 0, run.records.size(), run.records.size(), Tally{}};
        FILE *file = std::fopen(path, "r");
        std::vector<std::string> lines;
        // A path that opens but cannot be read (a directory) is no empty suite.
        int failed = file ? read_lines(file, &lines) : errno;
        if (file) std::fclose(file);
        if (failed) {
            std::fprintf(stderr, "tarvolin: cannot read %s: %s\n", path, std::strerror(failed));
            unreadable_files++;
            files.push_back(suite);
            continue;
        }
        suite.readable = 1;
        int number = 0;
        for (size_t i = 0; i < lines.size(); i++) {
            if (!is_record(lines[i])) continue;
            Record r{};
            r.line = i + 1;
            r.number = ++number;
            r.why = record_read(lines[i], &r);
            r.state = RECORD_WAITING;
            run.records.push_back(r);
        }
        suite.end = run.records.size();
        files.push_back(suite);
    }
    int several = files.size() > 1;
    if (!several && unreadable_files) return 1;
    int total = static_cast<int>(run.records.size());

    table_cache_prepare(); // not inside the first record's second
    auto start = Clock::now();
    struct sigaction action {};
    action.sa_handler = on_interrupt;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESETHAND; // a second Ctrl-C ends the program at once
    sigaction(SIGINT, &action, nullptr);

    // No more workers than records: each would only find the queue empty.
    size_t wanted = std::min(static_cast<size_t>(options.jobs), run.records.size());
    std::vector<pthread_t> workers;
    for (size_t i = 0; i < wanted; i++) {
        pthread_t thread;
        {
            std::lock_guard<std::mutex> guard(run.mutex);
            run.working++;
        }
        if (pthread_create(&thread, nullptr, worker_main, &run) != 0) {
            std::lock_guard<std::mutex> guard(run.mutex);
            run.working--;
            break;
        }
        workers.push_back(thread);
    }
    // Without a thread of its own, the main thread searches every record first.
    if (workers.empty() && !run.records.empty()) {
        {
            std::lock_guard<std::mutex> guard(run.mutex);
            run.working++;
        }
        worker_main(&run);
    }

    // The report in file order: each record as soon as it and every record
    // before it have finished; after Ctrl-C, every record that finished.
    Tally all{};
    Progress progress{0, isatty(STDERR_FILENO)};
    int shown_files = 0;
    for (SuiteFile &file : files) {
        if (!file.readable) continue;
        if (several && !options.json)
            out_printf("%sFile: %s\n", shown_files ? "\n" : "", shown(file.path).c_str());
        shown_files++;
        for (size_t i = file.first; i < file.end; i++) {
            Record &r = run.records[i];
            {
                std::unique_lock<std::mutex> lock(run.mutex);
                run.changed.wait(lock, [&] { return r.state != RECORD_WAITING || !run.working; });
                if (r.state != RECORD_DONE) continue;
            }
            report_record(r, file.path, options.json, &file, &all, &progress, total);
        }
        if (several) {
            int stopped = interrupted.load();
            int count = static_cast<int>(file.end - file.first);
            std::unique_lock<std::mutex> lock(run.mutex);
            double seconds = span_seconds(&run, file.first, file.end);
            lock.unlock();
            progress_wipe(&progress);
            print_tally(&file.tally, count, stopped && file.tally.records < count, seconds,
                        options.json, file.path, nullptr, 0, 0);
        }
    }
    for (pthread_t thread : workers) pthread_join(thread, nullptr);
    progress_wipe(&progress);
    double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    int stopped = interrupted.load();
    char head[80];
    std::snprintf(head, sizeof head, "Files: %zu, unreadable: %d", files.size(), unreadable_files);
    print_tally(&all, total, stopped, seconds, options.json, nullptr, several ? head : nullptr,
                static_cast<int>(files.size()), unreadable_files);

    if (stopped) return EXIT_INTERRUPTED;
    return unreadable_files ? 1 : 0;
}
