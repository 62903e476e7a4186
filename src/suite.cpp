// SPDX-License-Identifier: GPL-3.0-or-later
#include "suite.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

#include "bk.h"
#include "board.h"
#include "epd.h"
#include "search.h"
#include "table.h"
#include "util.h"

const char *const SUITE_USAGE = "tarvolin epd FILE [--time SECONDS | --depth N | --nodes N]";

namespace {
constexpr double DEFAULT_SECONDS = 1.0;
constexpr double MAX_SECONDS = 1e6; // far beyond any suite, and safe for the clock arithmetic
constexpr int MAX_DEPTH = 99;
constexpr int EXIT_INTERRUPTED = 130; // 128 + SIGINT, as shells report a Ctrl-C

// How long each record is searched: `seconds`, or to a fixed depth or node
// count (then seconds is 0).
struct Limit {
    double seconds;
    int depth;
    uint64_t nodes;
};

// The run's stop flag, raised by Ctrl-C: a lock-free atomic store is safe in
// a signal handler, and the running search reads the flag itself.
std::atomic<int> interrupted{0};
static_assert(std::atomic<int>::is_always_lock_free, "the signal handler needs a lock-free flag");

void on_interrupt(int) {
    interrupted.store(1);
}

int bad_argument(const char *what, const char *text) {
    std::fprintf(stderr, "tarvolin: invalid %s: %s\n", what, text);
    return 0;
}

// Fills `file` and `limit` from the arguments after "epd"; returns 1, or 0
// after one line on standard error.
int read_arguments(int argc, char **argv, const char **file, Limit *limit) {
    *file = nullptr;
    *limit = Limit{DEFAULT_SECONDS, 0, 0};
    int limits = 0;
    for (int i = 2; i < argc; i++) {
        const char *arg = argv[i];
        int is_time = std::strcmp(arg, "--time") == 0, is_depth = std::strcmp(arg, "--depth") == 0,
            is_nodes = std::strcmp(arg, "--nodes") == 0;
        if (!is_time && !is_depth && !is_nodes) {
            if (arg[0] == '-' && arg[1] != '\0') {
                std::fprintf(stderr, "tarvolin: unknown option %s; usage: %s\n", arg, SUITE_USAGE);
                return 0;
            }
            if (*file) {
                std::fprintf(stderr, "tarvolin: one file only; usage: %s\n", SUITE_USAGE);
                return 0;
            }
            *file = arg;
            continue;
        }
        if (++limits > 1) {
            std::fprintf(stderr, "tarvolin: give one of --time, --depth and --nodes\n");
            return 0;
        }
        if (i + 1 >= argc) {
            std::fprintf(stderr, "tarvolin: %s needs a value; usage: %s\n", arg, SUITE_USAGE);
            return 0;
        }
        const char *value = argv[++i];
        *limit = Limit{0, 0, 0};
        if (is_time) {
            char *end = nullptr;
            double s = std::strtod(value, &end);
            if (end == value || *end || !std::isfinite(s) || s <= 0 || s > MAX_SECONDS)
                return bad_argument("time", value);
            limit->seconds = s;
        } else {
            uint64_t n = 0;
            if (!read_count(value, &n) || n == 0 || (is_depth && n > MAX_DEPTH))
                return bad_argument(is_depth ? "depth" : "node count", value);
            if (is_depth)
                limit->depth = static_cast<int>(n);
            else
                limit->nodes = n;
        }
    }
    if (!*file) {
        std::fprintf(stderr, "usage: %s\n", SUITE_USAGE);
        return 0;
    }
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

// Reads one record into its position, its moves in the engine's SAN (" m1
// m2 ") and its id; returns "", or why it cannot be searched.
std::string record_read(const std::string &line, Board *board, std::string *best,
                        std::string *avoid, std::string *id) {
    EpdRecord epd;
    if (!epd_read_line(line, &epd)) return "fewer than four FEN fields";
    *id = epd.id;
    std::string why = epd_load_position(board, epd.fen);
    if (!why.empty()) return why;
    if (epd.best.empty() && epd.avoid.empty()) return "no bm or am moves";
    if (!epd_rewrite(board, epd.best, best, &why)) return "bm: " + why;
    if (!epd_rewrite(board, epd.avoid, avoid, &why)) return "am: " + why;
    return "";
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

void print_summary(const Tally *t, int total, int stopped, double seconds) {
    std::printf("\n");
    if (stopped) std::printf("Interrupted after %d of %d records\n", t->records, total);
    std::printf("Records: %d, passed: %d, failed: %d, unreadable: %d\n", t->records, t->passed,
                t->failed, t->unreadable);
    for (const Group &g : t->groups)
        std::printf("  %s: %d of %d passed\n", g.name.c_str(), g.passed, g.run);
    std::printf("Time: %.1f s\n", seconds);
}
} // namespace

int suite_main(int argc, char **argv) {
    const char *path;
    Limit limit;
    if (!read_arguments(argc, argv, &path, &limit)) return 2;
    FILE *file = std::fopen(path, "r");
    std::vector<std::string> lines;
    // A path that opens but cannot be read (a directory) is no empty suite.
    int failed = file ? read_lines(file, &lines) : errno;
    if (file) std::fclose(file);
    if (failed) {
        std::fprintf(stderr, "tarvolin: cannot read %s: %s\n", path, std::strerror(failed));
        return 1;
    }
    int total = 0;
    for (const std::string &line : lines) total += is_record(line);

    std::setbuf(stdout, nullptr);
    table_cache_prepare(); // not inside the first record's second
    auto start = std::chrono::steady_clock::now();
    struct sigaction action {};
    action.sa_handler = on_interrupt;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESETHAND; // a second Ctrl-C ends the program at once
    sigaction(SIGINT, &action, nullptr);

    Tally tally{};
    Progress progress{0, isatty(STDERR_FILENO)};
    int number = 0;
    for (size_t i = 0; i < lines.size() && !interrupted.load(); i++) {
        if (!is_record(lines[i])) continue;
        number++;
        Board board;
        std::string best, avoid, id;
        std::string why = record_read(lines[i], &board, &best, &avoid, &id);
        if (!why.empty()) {
            progress_wipe(&progress);
            std::fprintf(stderr, "tarvolin: %s:%zu: %s\n", path, i + 1, why.c_str());
            tally.records++;
            tally.unreadable++;
            progress_show(&progress, &tally, total);
            continue;
        }
        SearchLimits limits{};
        limits.duration = limit.seconds;
        limits.depth_limit = limit.depth;
        limits.node_limit = limit.nodes;
        // The run's own limits: no pause before the answer beyond them.
        limits.explicit_limit = 1;
        char san[16];
        int pass = bk_solve(&board, &limits, &interrupted, best.c_str(), avoid.c_str(), san);
        if (interrupted.load()) break; // the search was cut short: no result
        progress_wipe(&progress);
        bk_report(number, pass, san, best.c_str(), avoid.c_str(),
                  id.empty() ? "" : (" " + id).c_str());
        count_result(&tally, id, pass);
        progress_show(&progress, &tally, total);
    }
    progress_wipe(&progress);
    double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    int stopped = interrupted.load();
    print_summary(&tally, total, stopped, seconds);

    return stopped ? EXIT_INTERRUPTED : 0;
}
