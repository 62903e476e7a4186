// SPDX-License-Identifier: GPL-3.0-or-later
// Time in a search: the search's clock (processor time, or wall time with
// several threads), the timer and the clock watched without one, the polls
// a node makes every few thousand nodes (node limit, pending ponderhit,
// published counts), the deepening's end test, the one-second pauses and the
// waits for ponderhit or stop. How long a move may take is timeman's.

#include "search.h"

#include <algorithm>
#include <chrono>

#include "platform.h"
#include "search_internal.h"
#include "timeman.h"
#include "util.h"

namespace {

// Nodes between two looks of a pondering search for its ponderhit, a
// millisecond or so.
constexpr uint64_t POLL_NODES = 8192;
// Nodes between two looks at the clock of a search whose timer could not
// start: well under a millisecond at the engine's speed, so the limit holds
// within a few milliseconds (bench-timer-fallback measures it).
constexpr uint64_t CLOCK_POLL_NODES = 2048;

double wall_seconds() {
    return std::chrono::duration<double>(SearchClock::now().time_since_epoch()).count();
}

// Starts the limits at this moment: the timer, and the clock the deepening's
// time test reads.
void start_limits(Search *search, SearchClock::time_point wall) {
    SearchRun *run = search->run;
    run->pending = 0;
    run->limit_wall = wall;
    run->limit_clock = search_run_clock(run);
    if (search->limits.duration > 0) search_start_timer(search, wall + time_seconds(run->limit));
    // A pondering search may be past its depth already: it ends now.
    if (search->limits.depth_limit > 0 && search->depth >= search->limits.depth_limit)
        search->halt.store(1, std::memory_order_relaxed);
}

// The next count at which `search` (the first thread) looks beyond itself
// for a node limit `next` (0: none): sooner when it watches the clock.
uint64_t next_poll(const Search *search, uint64_t next) {
    if (!search->run->self_timed) return next;
    const uint64_t clock = search->nodes + CLOCK_POLL_NODES;
    return next ? std::min(next, clock) : clock;
}

// Returns 1 while a pondering search has seen no ponderhit; a raised flag
// starts its limits here, as the poll does between the depths' ends.
int ponder_pending(Search *search) {
    SearchRun *run = search->run;
    if (!run || search->helper >= 0 || !run->pending) return 0;
    if (!search_raised(search->ponderhit)) return 1;
    start_limits(search, SearchClock::now());
    return 0;
}

} // namespace

// The one-second pause that starts at `from`. Under the caller's own limit it
// ends by the search's deadline, and without a time limit there is none.
void search_pause_second(const Search *search, SearchClock::time_point start,
                         SearchClock::time_point from) {
    SearchClock::time_point end = from + std::chrono::seconds(1);
    if (search->limits.explicit_limit) {
        if (search->limits.duration <= 0) return;
        end = std::min(end, start + time_seconds(time_deadline(search->limits.duration)));
    }
    time_pause_until(search->stop, end);
}

// The search's clock in seconds: the thread's processor time for a search of
// one thread, wall time for more (their processor times add up, and a
// thread's own can fall behind the wall when they outnumber the cores).
double search_run_clock(const SearchRun *run) {
    return run && run->wall ? wall_seconds() : now();
}

// Starts the timer of `run` to halt `search` at `deadline`; without a timer
// thread the search watches the clock itself from its next poll.
void search_start_timer(Search *search, SearchClock::time_point deadline) {
    SearchRun *run = search->run;
    run->timed = time_timer_start(&run->timer, deadline, &search->halt);
    run->self_timed = !run->timed;
    run->deadline = deadline;
}

void search_poll(Search *search) {
    SearchRun *run = search->run;
    if (search->helper >= 0) {
        // Each thread tests the node limit over all counts as it publishes
        // its own, and looks for the caller's stop: the first thread alone
        // would overrun the limit by what the others count while it is held
        // up, and with more threads than cores it may wait long for a core.
        search->published.store(search->nodes, std::memory_order_relaxed);
        search->poll_at = search->nodes + SEARCH_PUBLISH_NODES;
        Search *first = run->first;
        const uint64_t limit = first->limits.node_limit;
        if (search_raised(first->stop) ||
            (limit &&
             first->published.load(std::memory_order_relaxed) + search_helpers_published(run) >=
                 limit)) {
            first->halt.store(1, std::memory_order_relaxed);
        }
        return;
    }
    if (!run) {
        search->poll_at = 0;
        return;
    }
    if (run->pending) {
        if (!search_raised(search->ponderhit)) {
            search->poll_at = search->nodes + POLL_NODES;
            return;
        }
        start_limits(search, SearchClock::now());
    }
    if (run->self_timed && SearchClock::now() >= run->deadline) {
        search->halt.store(1, std::memory_order_relaxed);
        search->poll_at = 0;
        return;
    }
    const uint64_t limit = search->limits.node_limit;
    if (!limit) {
        search->poll_at = next_poll(search, 0);
        return;
    }
    const uint64_t total = search_total_nodes(search);
    if (run->helpers) search->published.store(search->nodes, std::memory_order_relaxed);
    if (total >= limit) {
        search->halt.store(1, std::memory_order_relaxed);
        search->poll_at = 0;
        return;
    }
    // Alone, the search looks again exactly at its limit; with helpers the
    // total grows about that many times faster than its own count, and it
    // looks often enough to stop near the limit.
    const uint64_t left = limit - total;
    search->poll_at = next_poll(
        search,
        search->nodes + (run->helpers ? std::min(left / static_cast<uint64_t>(run->helpers + 1) + 1,
                                                 SEARCH_PUBLISH_NODES)
                                      : left));
}

// Returns 1 when the deepening ends after finishing `depth` with score `r`,
// the search's clock reading `clock` then: the time limit is past (counted
// from the ponderhit after pondering), a mate lies within the depth, or the
// last depth is done (a pondering search without its ponderhit goes on to
// the deepest).
int search_deepening_ends(Search *search, int depth, int r, int max_depth, double clock,
                          double start) {
    const int pending = ponder_pending(search);
    // Only the first thread has a time limit, and only it reads the clock of
    // the limits, which it alone writes (on a ponderhit, between any two of a
    // helper's nodes): the helpers end on its flag.
    if (!pending && search->limits.duration > 0) {
        const double since = search->run ? clock - search->run->limit_clock : clock - start;
        if (since > search->limits.duration) return 1;
    }
    if (r < depth - (MATE - 1) || r >= MATE - depth) return 1;
    return depth + 1 == 100 || depth >= (pending ? SEARCH_DEPTH_CEILING : max_depth);
}

// Holds the answer back while the caller's flags forbid it: a pondering
// search's until its ponderhit (or stop) while it has seen none, an infinite
// one's until its stop. Returns 1 when it held the answer, which then comes
// at once, without a pause.
int search_hold_answer(Search *search) {
    int held = 0;
    if (search->limits.pondering && search->run->pending) {
        time_wait_either(search->stop, search->ponderhit);
        held = 1;
    }
    if (search->limits.infinite) {
        time_wait_either(search->stop, nullptr);
        held = 1;
    }
    return held;
}
