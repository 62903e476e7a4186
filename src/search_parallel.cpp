// SPDX-License-Identifier: GPL-3.0-or-later
// The search on several threads: the table of busy moves that spreads the
// threads over a node's moves, the helpers' records and their work, the
// depths they take, the counts they publish, the deepest answer when they
// end, and the pool's size. The node search only marks and tests busy moves
// here; the helpers deepen with the driver's search_deepen.

#include "search.h"

#include <algorithm>
#include <atomic>
#include <string>
#include <vector>

#include "move.h"
#include "move_text.h"
#include "out.h"
#include "search_internal.h"
#include "search_modern.h"
#include "table.h"
#include "threads.h"

namespace {

// Moves some thread is searching now, each as its position's key mixed
// with the move: another thread that reaches the same move of the same
// position puts it off until its other moves are searched, so that threads
// sharing a table spread over a node's moves instead of all searching the
// same one. Sets of four words; a word is 0 when free.
constexpr int BUSY_SETS = 1 << 13;
constexpr int BUSY_WAYS = 4;
std::atomic<uint64_t> busy_moves[BUSY_SETS * BUSY_WAYS];

inline std::atomic<uint64_t> *busy_set(uint64_t key) {
    return &busy_moves[(key >> 40 & (BUSY_SETS - 1)) * BUSY_WAYS];
}

// The helpers' records, each with its own pawn cache, kept for the process
// beside the pool's threads.
std::vector<Search *> &helper_records() {
    static std::vector<Search *> *records = new std::vector<Search *>;
    return *records;
}

// A helper thread's search: the first thread's root in the shared table,
// with its own board, pawn cache and count, until the first thread ends.
void helper_work(int index, void *context) {
    SearchRun *run = static_cast<SearchRun *>(context);
    Search *helper = helper_records()[static_cast<size_t>(index)];
    pawn_table_clear(&helper->pawn_table);
    Board board = run->root;
    Move move;
    // A Modern helper makes its own root list (it has no Classic table).
    if (helper->limits.modern || search_first_root_move(helper, &board, &move))
        search_deepen(helper, &board, SEARCH_DEPTH_CEILING, search_run_clock(run));
    helper->published.store(helper->nodes, std::memory_order_relaxed);
}

constexpr int HELPER_PAWN_BITS = 16;

} // namespace

int search_busy_is(uint64_t key) {
    std::atomic<uint64_t> *set = busy_set(key);
    for (int w = 0; w < BUSY_WAYS; w++)
        if (set[w].load(std::memory_order_relaxed) == key) return 1;
    return 0;
}

// Marks `key` in a free word of its set; a full set leaves it unmarked (the
// move is then only searched by more than one thread).
void search_busy_enter(uint64_t key) {
    std::atomic<uint64_t> *set = busy_set(key);
    for (int w = 0; w < BUSY_WAYS; w++) {
        uint64_t free = 0;
        if (set[w].compare_exchange_strong(free, key, std::memory_order_relaxed)) return;
    }
}

// Frees one word holding `key` (two threads on a node's first move both
// mark it, each in a word of its own).
void search_busy_leave(uint64_t key) {
    std::atomic<uint64_t> *set = busy_set(key);
    for (int w = 0; w < BUSY_WAYS; w++) {
        uint64_t mine = key;
        if (set[w].compare_exchange_strong(mine, 0, std::memory_order_relaxed)) return;
    }
}

// The counts the helpers of `run` last published.
uint64_t search_helpers_published(const SearchRun *run) {
    uint64_t total = 0;
    for (int i = 0; i < run->helpers; i++)
        total +=
            helper_records()[static_cast<size_t>(i)]->published.load(std::memory_order_relaxed);
    return total;
}

// The nodes the threads of the first thread's search `search` have counted:
// its own, and what its helpers last published.
uint64_t search_total_nodes(const Search *search) {
    return search->nodes + (search->run ? search_helpers_published(search->run) : 0);
}

// The first depth of a thread's deepening: every second helper starts one
// deeper, so that the threads do not finish their depths in step.
int search_first_depth(const Search *search) {
    return search->helper >= 0 && search->helper % 2 == 0 ? 2 : 1;
}

// Returns the depth a thread searches next after `depth`: the first thread
// announces its own; a helper never falls behind it, and every second one
// goes one deeper. Helpers at the first thread's depth share its tree
// through the table and the busy marks, so that its depth ends sooner; those
// one deeper leave deeper results for its later probes.
int search_next_depth(Search *search, int depth) {
    SearchRun *run = search->run;
    if (!run) return depth;
    if (search->helper < 0) {
        run->depth_now.store(depth, std::memory_order_relaxed);
        return depth;
    }
    return std::max(depth, run->depth_now.load(std::memory_order_relaxed) + search->helper % 2);
}

// Waits for the `helpers` (stopped) and takes the move of the one that
// finished the deepest depth when that lies beyond the first thread's: the
// helpers search ahead of it, and a deeper finished depth is the better
// answer. A single line only (the lines are the first thread's). Returns 1
// when it printed that move's line.
int search_take_deepest(Search *search, Board *board, int helpers, double start) {
    threads_wait();
    if (search_searched_lines(&search->limits) > 1) return 0;
    const Search *deepest = nullptr;
    for (int i = 0; i < helpers; i++) {
        const Search *helper = helper_records()[static_cast<size_t>(i)];
        Move move = helper->depth_move;
        if (helper->depth > (deepest ? deepest->depth : search->depth) &&
            move_is_legal(board, &move)) {
            deepest = helper;
            search->move = move;
        }
    }
    // The line of a helper's move is printed as well, so that the bestmove
    // begins the last line shown: its move, then the table's line after it.
    if (!deepest || !search->limits.uci) return 0;
    std::string text = search_line_head(search, deepest->depth, deepest->depth_score,
                                        search_run_clock(search->run) - start);
    search_append_moves(&text, board, &search->move, 1);
    Undo undo;
    do_move(board, &search->move, &undo);
    search_append_pv(&text, search, board, deepest->depth - 1);
    undo_move(board, &search->move, &undo);
    text += '\n';
    out_write(text.data(), text.size());
    return 1;
}

// Sets up the helpers' records for a search by `search` of `board` and
// starts `helpers` of them.
void search_start_helpers(Search *search, const Board *board, int helpers) {
    SearchRun *run = search->run;
    run->helpers = helpers;
    run->root = *board;
    run->first = search;
    search->published.store(0);
    for (int i = 0; i < helpers; i++) {
        Search *helper = helper_records()[static_cast<size_t>(i)];
        // The first thread's limits whole, but for what only it does: it
        // prints, plays the book, keeps the time, depth and node limits for
        // every thread (through its `halt`), waits for ponderhit and stop,
        // and chooses among several lines.
        helper->limits = search->limits;
        helper->limits.uci = 0;
        helper->limits.use_book = 0;
        helper->limits.duration = 0;
        helper->limits.depth_limit = 0;
        helper->limits.node_limit = 0;
        helper->limits.explicit_limit = 0;
        helper->limits.infinite = 0;
        helper->limits.pondering = 0;
        helper->limits.ponder_move = 0;
        helper->limits.multipv = 1;
        helper->limits.level_lines = 0;
        helper->limits.level_spread = 0;
        helper->limits.level_seed = 0;
        helper->limits.soft_duration = 0;
        helper->limits.mate_moves = 0;
        helper->stop = &search->halt;
        helper->halt.store(0);
        helper->nodes = 0;
        helper->poll_at = SEARCH_PUBLISH_NODES;
        helper->depth = 0;
        helper->depth_move = Move{0, 0, 0};
        helper->table = search->table;
        helper->helper = i;
        helper->run = run;
        helper->published.store(0);
        helper->excluded_count = 0;
        helper->line = search->line;
    }
    threads_start(helpers, helper_work, run);
}

int search_max_threads() {
    return threads_max() + 1;
}

int search_threads_prepare(int threads) {
    std::vector<Search *> &records = helper_records();
    const size_t want = static_cast<size_t>(std::clamp(threads, 1, search_max_threads()) - 1);
    // A record and its pawn cache for each new helper first: a helper
    // without one cannot search. A helper's cache is small (1 MiB): pawn
    // structures repeat, and every full-size one would crowd the shared
    // table out of the processor's cache.
    while (records.size() < want) {
        Search *helper = new Search{};
        if (!pawn_table_alloc(&helper->pawn_table, HELPER_PAWN_BITS)) {
            delete helper;
            break;
        }
        records.push_back(helper);
    }
    const size_t ready =
        static_cast<size_t>(threads_prepare(static_cast<int>(std::min(want, records.size()))));
    while (records.size() > ready) {
        pawn_table_free(&records.back()->pawn_table);
        modern_free(records.back());
        delete records.back();
        records.pop_back();
    }
    return static_cast<int>(ready) + 1;
}

int search_threads_ready() {
    return static_cast<int>(helper_records().size()) + 1;
}

int search_helpers_ready(const SearchLimits *limits) {
    if (limits->threads <= 1) return 0;
    // The pool is sized where Threads is set (search_threads_prepare); a
    // search takes what is ready.
    const int asked = std::min(limits->threads, search_max_threads());
    const int ready = std::min(asked, search_threads_ready());
    if (ready < asked && limits->uci)
        out_printf("info string %d of %d threads could start; searching with %d\n", ready, asked,
                   ready);
    return ready - 1;
}

void search_helpers_end(Search *search) {
    const SearchRun *run = search->run;
    if (!run->helpers) return;
    threads_wait();
    for (int i = 0; i < run->helpers; i++)
        search->nodes += helper_records()[static_cast<size_t>(i)]->nodes;
}
