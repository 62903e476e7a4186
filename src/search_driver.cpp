// SPDX-License-Identifier: GPL-3.0-or-later
// The search driver: the book first, then iterative deepening in aspiration
// windows, one line or several (MultiPV, a level's lines and its choice),
// the answer's checks, and the entry points of search.h. The node searches,
// the ordering, the threads, time and printing are the other search_ files
// (search_internal.h lists them).

#include "search.h"

#include <algorithm>
#include <string>
#include <vector>

#include "book.h"
#include "gen.h"
#include "level.h"
#include "move.h"
#include "move_text.h"
#include "out.h"
#include "search_internal.h"
#include "search_modern.h"
#include "table_cache.h"
#include "threads.h"
#include "timeman.h"
#include "tt.h"
#include "util.h"

namespace {

// Iterative deepening of one line from the first depth to `max_depth` in
// aspiration windows. Ends on the stop flag, the time limit, a mate within
// the depth or the last depth; prints one info line per finished depth when
// `uci` is set.
void deepen_one(Search *search, Board *board, int max_depth, double start) {
    int c = 0;
    for (int depth = search_first_depth(search);; depth++) {
        depth = search_next_depth(search, depth);
        if (depth > SEARCH_DEPTH_CEILING) return;
        Window w{c, 20, 20};
        int r, widened;
        do {
            r = root_search(search, board, depth, 0, w.c - w.lo, w.c + w.hi, &search->move);
            if (search_stopped(search)) return;
            widened = window_widen(&w, r);
        } while (widened > 0);
        if (widened < 0) return;
        if (r == -INF) return;
        search->depth = depth;
        search->depth_move = search->move;
        search->depth_score = r;
        const double clock = search_run_clock(search->run);
        if (search->limits.uci) {
            // One write per line: the input reader may answer "isready"
            // meanwhile, and its reply must not split this line.
            std::string text = search_line_head(search, depth, r, clock - start);
            search_append_pv(&text, search, board, depth);
            text += '\n';
            out_write(text.data(), text.size());
        }
        if (search_deepening_ends(search, depth, r, max_depth, clock, start)) return;
        c = r;
    }
}

// A line of a multi-line depth: its score and its moves from the root.
struct PvLine {
    int score;
    int length;
    Move moves[SEARCH_MAX_PLY];
};

// The index of the line a playing level plays among the first of the `k`
// `lines` of a finished depth, best first (0: the best, and without a level).
int level_choice(const Search *search, const PvLine *lines, int k) {
    const SearchLimits &limits = search->limits;
    if (limits.level_spread <= 0 || limits.level_lines <= 1) return 0;
    int scores[MAX_MOVES];
    const int count = std::min(k, limits.level_lines);
    for (int i = 0; i < count; i++) scores[i] = lines[i].score;
    return level_pick(scores, count, limits.level_spread, limits.level_seed);
}

// Iterative deepening of the `multipv` best lines: at each depth line i
// searches the root moves the lines before it did not take, in its own
// window around its score of the depth before, and its moves are read from
// the table at once (the next line's search overwrites slots). A finished
// depth prints its lines best first; the end tests look at the best line.
void deepen_lines(Search *search, Board *board, int max_depth, double start) {
    Move legal[MAX_MOVES];
    const int k = std::min(search_searched_lines(&search->limits), gen_legal_moves(board, legal));
    // A level searches more lines than it shows: as many as MultiPV asks,
    // and without the multipv field when that is one.
    const int shown = std::min(k, std::max(search->limits.multipv, 1));
    std::vector<PvLine> lines(static_cast<size_t>(std::max(k, 0)));
    std::vector<int> centre(lines.size(), 0);
    for (int depth = 1; k > 0; depth++) {
        search_next_depth(search, depth);
        search->excluded_count = 0;
        for (int i = 0; i < k; i++) {
            Window w{centre[static_cast<size_t>(i)], 20, 20};
            Move move{0, 0, 0};
            int r, widened;
            do {
                r = root_search(search, board, depth, 0, w.c - w.lo, w.c + w.hi, &move);
                widened = search_stopped(search) ? -1 : window_widen(&w, r);
            } while (widened > 0);
            if (widened < 0 || r == -INF) {
                search->excluded_count = 0;
                return;
            }
            PvLine &line = lines[static_cast<size_t>(i)];
            line.score = r;
            line.moves[0] = move;
            Undo undo;
            do_move(board, &move, &undo);
            line.length = 1 + search_collect_pv(search, board, depth - 1, line.moves + 1);
            undo_move(board, &move, &undo);
            // The first line searched every root move: its move is the
            // answer even when a later line of the depth is cut short.
            if (i == 0) search->move = move;
            search->excluded[search->excluded_count++] = move;
        }
        search->excluded_count = 0;
        std::stable_sort(lines.begin(), lines.end(),
                         [](const PvLine &a, const PvLine &b) { return a.score > b.score; });
        // The root's slot holds the last line's move; the next depth starts
        // from the best one.
        table_set_move(&search->table, board->hash, depth, &lines[0].moves[0]);
        search->move = lines[0].moves[0];
        search->depth = depth;
        const int pick = level_choice(search, lines.data(), k);
        search->level_move = lines[static_cast<size_t>(pick)].moves[0];
        search->has_level_move = 1;
        const double clock = search_run_clock(search->run);
        if (search->limits.uci) {
            // The lines of a depth in one write, as one block.
            const unsigned long long nodes = search_total_nodes(search);
            std::string text;
            for (int i = 0; i < shown; i++) {
                // One line shown: the one the level plays, so that the
                // bestmove starts the last line printed.
                const PvLine &line = lines[static_cast<size_t>(shown == 1 ? pick : i)];
                char head[160];
                if (search->limits.multipv > 1)
                    std::snprintf(head, sizeof head,
                                  "info depth %d multipv %d score cp %d nodes %llu time %d pv",
                                  depth, i + 1, line.score, nodes,
                                  static_cast<int>(1000 * (clock - start)));
                else
                    std::snprintf(head, sizeof head,
                                  "info depth %d score cp %d nodes %llu time %d pv", depth,
                                  line.score, nodes, static_cast<int>(1000 * (clock - start)));
                text += head;
                search_append_moves(&text, board, line.moves, line.length);
                text += '\n';
            }
            out_write(text.data(), text.size());
        }
        if (search_deepening_ends(search, depth, lines[0].score, max_depth, clock, start)) return;
        for (int i = 0; i < k; i++)
            centre[static_cast<size_t>(i)] = lines[static_cast<size_t>(i)].score;
    }
}

// Makes search->move the answer: the null move when the root has no legal
// move (`has_move` 0), else the deepening's move, or the first legal move of
// the sorted list when the deepening left none of this position.
void settle_move(Search *search, Board *board, int has_move) {
    if (!has_move)
        search->move = Move{0, 0, 0};
    else if (!move_is_legal(board, &search->move))
        search_first_root_move(search, board, &search->move);
}

// A playing level's answer: one of the lines of the last finished depth
// (level_pick), its move checked for legality like any other.
void choose_level_line(Search *search, Board *board) {
    if (search->has_level_move && search->limits.level_lines > 1 &&
        move_is_legal(board, &search->level_move))
        search->move = search->level_move;
}

} // namespace

// The lines each depth searches: MultiPV's, or more for a playing level.
int search_searched_lines(const SearchLimits *limits) {
    return std::max(limits->multipv, limits->level_lines);
}

// Iterative deepening as the limits ask: one line, or several.
void search_deepen(Search *search, Board *board, int max_depth, double start) {
    if (search->limits.modern) {
        modern_deepen(search, board, max_depth, start);
        return;
    }
    if (search_searched_lines(&search->limits) > 1 && search->helper < 0)
        deepen_lines(search, board, max_depth, start);
    else
        deepen_one(search, board, max_depth, start);
}

int window_widen(Window *window, int r) {
    if (r == window->c - window->lo) {
        // A bound at or past -INF: no root move is legal (or there is none
        // at all); widening further would only overflow the margins.
        if (r <= -INF) return -1;
        window->c = r;
        window->lo *= 5;
        return 1;
    }
    if (r == window->c + window->hi) {
        if (r >= INF) return -1;
        window->c = r;
        window->hi *= 5;
        return 1;
    }
    return 0;
}

const std::atomic<int> SEARCH_NEVER_STOPPED{0};

int search_is_unlimited(const SearchLimits *limits) {
    return limits->duration <= 0 && limits->depth_limit <= 0 && limits->node_limit == 0;
}

void do_search(Search *search, Board *board) {
    const SearchLimits &limits = search->limits;
    if (limits.modern) {
        modern_do_search(search, board);
        return;
    }
    SearchRun *run = new SearchRun{};
    search->run = run;
    run->wall_start = SearchClock::now();
    run->wall = limits.threads > 1;
    run->pending = limits.pondering && !search_raised(search->ponderhit);
    search->nodes = 0;
    search->depth = 0;
    if (limits.use_book && book_move(board, &search->move)) {
        // Pondering or infinite, the book move waits for its flag, then
        // comes at once; else after the book's pause.
        if (!search_hold_answer(search) && !limits.pondering && !limits.no_pause)
            search_pause_second(search, run->wall_start, run->wall_start);
        if (limits.uci) {
            char text[8];
            move_to_uci(board, &search->move, text);
            // Match runners take a bestmove without an info line before it,
            // one with a depth and score, for a broken engine. A book move
            // has no search behind it: depth 0, no nodes, a level score.
            out_printf("info string book move %s\ninfo depth 0 score cp 0 nodes 0 time 0 pv %s\n",
                       text, text);
            search_print_bestmove(board, &search->move);
        }
        search->run = nullptr;
        delete run;
        return;
    }

    TableSpare spare;
    const int full = table_cache_open(&search->table, &search->pawn_table, &spare);
    if (!full && limits.uci)
        out_printf("info string not enough memory for the hash tables; searching without them\n");
    // The helpers share a full-size table only: the one-slot stand-in is no
    // place for several threads.
    int helpers = search_helpers_ready(&limits);
    if (!full) helpers = 0;
    const double start = search_run_clock(run);

    // Until a root search completes, the answer is the first legal move of
    // the sorted root list, never a move left from an earlier search.
    int has_move = search_first_root_move(search, board, &search->move);

    // The plain limit runs its full length; the caller's own limit ends a
    // little early, so the answer arrives inside it.
    run->limit = limits.explicit_limit ? time_deadline(limits.duration) : limits.duration;
    search->halt = 0;
    search->poll_at = 0;
    search->excluded_count = 0;
    search->has_level_move = 0;
    if (!run->pending) {
        run->limit_wall = run->wall_start;
        run->limit_clock = start;
        if (limits.duration > 0)
            search_start_timer(search, run->limit_wall + time_seconds(run->limit));
    }
    // A search stopped before it began (a "stop" read while it was queued)
    // wakes no helper only to end it.
    if (!has_move || search_raised(search->stop)) helpers = 0;
    if (helpers > 0) search_start_helpers(search, board, helpers);
    search_poll(search); // the first count to look at
    int max_depth = limits.depth_limit > 0 ? std::min(limits.depth_limit, 99) : 99;
    max_depth = std::min(max_depth, SEARCH_DEPTH_CEILING);
    search_deepen(search, board, max_depth, start);
    // Every thread ends with the first.
    search->halt.store(1);
    if (run->timed) time_timer_retire(&run->timer);
    const int helper_line = helpers > 0 && search_take_deepest(search, board, helpers, start);
    choose_level_line(search, board);

    if (!search_hold_answer(search) && !limits.no_pause && search_run_clock(run) - start < 1.0)
        search_pause_second(search, run->limit_wall, SearchClock::now());
    settle_move(search, board, has_move);
    // Match runners take a bestmove without an info line before it for a
    // broken engine's: a search stopped before its first depth names its
    // move in a line of depth 0, as a book move does.
    if (limits.uci && has_move && search->depth == 0 && !helper_line) {
        std::string text = search_line_head(search, 0, 0, search_run_clock(run) - start);
        search_append_moves(&text, board, &search->move, 1);
        text += '\n';
        out_write(text.data(), text.size());
    }
    Move ponder;
    const int has_ponder = has_move && limits.ponder_move &&
                           search_ponder_reply(search, board, &search->move, &ponder);
    if (limits.uci)
        search_print_bestmove(board, has_move ? &search->move : nullptr,
                              has_ponder ? &ponder : nullptr);
    search_helpers_end(search);
    table_cache_close(&search->table, &search->pawn_table, &spare);
    search->run = nullptr;
    delete run;
}

void search_run(const SearchLimits *limits, Board *board, const std::atomic<int> *stop,
                SearchResult *result) {
    search_run_game(limits, board, nullptr, stop, nullptr, result);
}

void search_run_game(const SearchLimits *limits, Board *board, const GameHistory *game,
                     const std::atomic<int> *stop, const std::atomic<int> *ponderhit,
                     SearchResult *result) {
    Search *search = new Search{};
    search->limits = *limits;
    search->stop = stop;
    search->ponderhit = ponderhit;
    search_line_start(search, board, game);
    do_search(search, board);
    result->move = search->move;
    result->nodes = search->nodes;
    result->depth = search->depth;
    modern_free(search);
    delete search;
}

uint64_t search_fixed_depth(Board *board, int depth, Move *move, int modern) {
    Search *search = new Search{};
    if (modern) {
        // The Modern search's table as the caller left it (bench empties it
        // before each position, outside its clock).
        if (tt_mib() == 0) tt_resize(TABLE_HASH_DEFAULT_MB);
        search->limits.modern = 1;
        search_line_start(search, board, nullptr);
        *move = Move{0, 0, 0};
        if (modern_start(search, board, now()) > 0) {
            search->move = search->modern->roots[0].move;
            tt_new_search();
            modern_deepen(search, board, depth, now());
            *move = search->move;
        }
        const uint64_t nodes = search->nodes;
        modern_free(search);
        delete search;
        return nodes;
    }
    TableSpare spare;
    table_cache_open(&search->table, &search->pawn_table, &spare);
    int has_move = search_first_root_move(search, board, &search->move);
    search_deepen(search, board, depth, now());
    settle_move(search, board, has_move);
    *move = search->move;
    uint64_t nodes = search->nodes;
    table_cache_close(&search->table, &search->pawn_table, &spare);
    delete search;
    return nodes;
}
