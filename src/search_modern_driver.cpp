// SPDX-License-Identifier: GPL-3.0-or-later
// The driver of Mode Modern: the root's moves (the legal ones, or those of
// "searchmoves"), iterative deepening in aspiration windows that widen as
// they fail, several lines, the soft time limit that stretches when the
// best move changes or the score drops, "go mate", and the report: mate
// scores, seldepth, nps, hashfull, bound lines, currmove, and a bestmove
// that is always the first move of the last line printed. The book's move
// comes at once and no answer waits for a pause. Threads, the clock's
// timer and the waits for stop and ponderhit are the Classic search's.

#include <algorithm>
#include <cinttypes>
#include <cstring>
#include <string>

#include "book.h"
#include "gen.h"
#include "move.h"
#include "move_text.h"
#include "out.h"
#include "search_modern.h"
#include "timeman.h"
#include "tt.h"

namespace {

std::string score_text(int score) {
    char text[32];
    if (score >= MODERN_MATE_BOUND)
        std::snprintf(text, sizeof text, "mate %d", (MODERN_MATE - score + 1) / 2);
    else if (score <= -MODERN_MATE_BOUND)
        std::snprintf(text, sizeof text, "mate %d", -(MODERN_MATE + score) / 2);
    else
        std::snprintf(text, sizeof text, "cp %d", score);
    return text;
}

double elapsed(const ModernThread *thread) {
    return search_run_clock(thread->search->run) - thread->start;
}

// Appends one info line: `bound` 0 exact, 1 upper, 2 lower.
void append_line(std::string *text, ModernThread *thread, Board *board, int depth, int multipv,
                 int score, int bound, const Move *pv, int length) {
    const Search *search = thread->search;
    const double seconds = elapsed(thread);
    const uint64_t nodes = search_total_nodes(search);
    const int ms = static_cast<int>(1000 * seconds);
    const uint64_t nps =
        static_cast<uint64_t>(static_cast<double>(nodes) / std::max(seconds, 0.001));
    char head[256];
    char lines[24] = "";
    if (search->limits.multipv > 1) std::snprintf(lines, sizeof lines, " multipv %d", multipv);
    std::snprintf(head, sizeof head,
                  "info depth %d seldepth %d%s score %s%s nodes %" PRIu64 " nps %" PRIu64
                  " hashfull %d time %d pv",
                  depth, std::max(thread->seldepth, depth), lines, score_text(score).c_str(),
                  bound == 1   ? " upperbound"
                  : bound == 2 ? " lowerbound"
                               : "",
                  nodes, nps, tt_hashfull(), ms);
    *text += head;
    search_append_moves(text, board, pv, length);
    *text += '\n';
}

void remember(ModernReport *report, const ModernRootMove &root) {
    report->move = root.pv[0];
    report->has_ponder = root.pv_length > 1;
    if (report->has_ponder) report->ponder = root.pv[1];
}

// Fills the root list: the legal moves (those of "searchmoves" when it names
// any legal one), the table's move first, then captures, then the rest in
// generation order. Returns how many.
int prepare_roots(ModernThread *thread, Board *board) {
    Move legal[MAX_MOVES];
    int n = gen_legal_moves(board, legal);
    const SearchLimits &limits = thread->search->limits;
    if (limits.searchmoves_count > 0) {
        Move kept[MAX_MOVES];
        int k = 0;
        for (int i = 0; i < n; i++)
            for (int j = 0; j < limits.searchmoves_count; j++)
                if (legal[i].src == limits.searchmoves[j].src &&
                    legal[i].dst == limits.searchmoves[j].dst &&
                    legal[i].promotion == limits.searchmoves[j].promotion) {
                    kept[k++] = legal[i];
                    break;
                }
        if (k > 0) {
            std::memcpy(legal, kept, sizeof(Move) * static_cast<size_t>(k));
            n = k;
        }
    }
    TtHit hit{};
    const int found = tt_probe(board->hash, &hit);
    int64_t keys[MAX_MOVES];
    for (int i = 0; i < n; i++) {
        int64_t key = score_move(board, &legal[i]);
        if (found && legal[i].src == hit.move.src && legal[i].dst == hit.move.dst &&
            legal[i].promotion == hit.move.promotion)
            key += 1000000;
        keys[i] = key * 256 + (255 - i);
    }
    for (int i = 0; i < n; i++) {
        int best = i;
        for (int j = i + 1; j < n; j++)
            if (keys[j] > keys[best]) best = j;
        std::swap(keys[i], keys[best]);
        std::swap(legal[i], legal[best]);
        ModernRootMove &root = thread->roots[i];
        root.move = legal[i];
        root.score = root.previous = -MODERN_INF;
        root.pv[0] = legal[i];
        root.pv_length = 1;
        root.nodes = 0;
    }
    thread->root_count = n;
    return n;
}

// The first thread's time test after a finished depth: past the soft limit,
// stretched while the best move changes and the score falls.
struct TimeState {
    double changes = 0; // best-move changes, halved each depth
    int last_score = 0;
    int stable = 0; // depths the best move stayed
    Move last_move{0, 0, 0};
};

bool soft_limit_passed(ModernThread *thread, TimeState *state, int depth, int score) {
    const Search *search = thread->search;
    const SearchLimits &limits = search->limits;
    const Move best = thread->roots[0].move;
    const bool changed =
        depth > 1 && (best.src != state->last_move.src || best.dst != state->last_move.dst ||
                      best.promotion != state->last_move.promotion);
    state->changes = state->changes / 2 + (changed ? 1 : 0);
    state->stable = changed ? 0 : state->stable + 1;
    const int drop = depth > 1 ? state->last_score - score : 0;
    state->last_score = score;
    state->last_move = best;
    if (limits.soft_duration <= 0 || (search->run && search->run->pending)) return false;
    double scale = 1.0 + 0.6 * state->changes;
    if (drop > 20) scale *= 1.0 + std::min(drop, 200) / 250.0;
    if (state->stable >= 4) scale *= 0.75;
    // The share of the nodes the best move took: a clear best move needs less.
    uint64_t total = 0;
    for (int i = 0; i < thread->root_count; i++) total += thread->roots[i].nodes;
    if (total > 0) {
        const double share =
            static_cast<double>(thread->roots[0].nodes) / static_cast<double>(total);
        scale *= 1.6 - share;
    }
    const double since = search_run_clock(search->run) - search->run->limit_clock;
    return since > limits.soft_duration * scale;
}

// Searches one line (root_first set) at `depth` in aspiration windows
// around `centre`; prints the bound lines of failed windows after a second.
// Returns the score, and 0 with `*stopped` set when the search stopped.
int search_line(ModernThread *thread, Board *board, int depth, int centre, int multipv,
                int *stopped, ModernReport *report) {
    Search *search = thread->search;
    int delta = 12 + std::abs(centre) / 64;
    int alpha = -MODERN_INF, beta = MODERN_INF;
    if (depth >= 4 && std::abs(centre) < MODERN_MATE_BOUND) {
        alpha = std::max(centre - delta, -MODERN_INF);
        beta = std::min(centre + delta, MODERN_INF);
    }
    while (true) {
        const int score = modern_root_search(thread, board, depth, alpha, beta);
        if (search_stopped(search)) {
            *stopped = 1;
            return 0;
        }
        const int bound = score <= alpha ? 1 : score >= beta ? 2 : 0;
        if (bound == 0) return score;
        const ModernRootMove &lead = thread->roots[thread->root_first];
        if (search->limits.uci && search->helper < 0 && elapsed(thread) >= 1.0 &&
            search->limits.multipv <= 1) {
            std::string text;
            append_line(&text, thread, board, depth, multipv, score, bound, lead.pv,
                        lead.pv_length);
            out_write(text.data(), text.size());
            remember(report, lead);
        }
        if (bound == 1) {
            beta = (alpha + beta) / 2;
            alpha = std::max(score - delta, -MODERN_INF);
        } else {
            beta = std::min(score + delta, MODERN_INF);
        }
        delta += delta / 2;
        if (delta > 1000) alpha = -MODERN_INF, beta = MODERN_INF;
    }
}

} // namespace

int modern_start(Search *search, Board *board, double start) {
    ModernThread *thread = modern_thread_of(search);
    modern_thread_clear(thread);
    thread->search = search;
    thread->start = start;
    thread->report = ModernReport{};
    return prepare_roots(thread, board);
}

ModernThread *modern_thread_of(Search *search) {
    if (!search->modern) search->modern = new ModernThread{};
    return search->modern;
}

void modern_print_currmove(ModernThread *thread, Board *board, const Move *move, int number) {
    if (elapsed(thread) < 1.0) return;
    char text[8];
    move_to_uci(board, move, text);
    out_printf("info depth %d currmove %s currmovenumber %d\n", thread->root_depth, text, number);
}

void modern_deepen(Search *search, Board *board, int max_depth, double start) {
    ModernThread *thread = modern_thread_of(search);
    const bool first = search->helper < 0;
    if (!first && modern_start(search, board, start) == 0) return;
    ModernReport *report = &thread->report;
    const SearchLimits &limits = search->limits;
    const int lines = first ? std::min(std::max(limits.multipv, 1), thread->root_count) : 1;
    thread->print_currmove = 0;
    TimeState time_state;
    for (int depth = search_first_depth(search);; depth++) {
        depth = search_next_depth(search, depth);
        if (depth > std::min(max_depth, SEARCH_DEPTH_CEILING)) return;
        thread->root_depth = depth;
        thread->seldepth = 0;
        for (int i = 0; i < thread->root_count; i++) {
            thread->roots[i].previous = thread->roots[i].score;
            thread->roots[i].nodes = 0;
        }
        int stopped = 0;
        int best_score = 0;
        for (int line = 0; line < lines && !stopped; line++) {
            thread->root_first = line;
            thread->print_currmove = first && limits.uci && lines == 1;
            const int centre = thread->roots[line].previous;
            const int score = search_line(thread, board, depth, centre == -MODERN_INF ? 0 : centre,
                                          line + 1, &stopped, report);
            thread->print_currmove = 0;
            if (stopped) break;
            thread->roots[line].score = score;
            if (line == 0) best_score = score;
        }
        thread->root_first = 0;
        if (stopped) return;
        search->depth = depth;
        search->depth_move = thread->roots[0].move;
        search->depth_score = best_score;
        search->move = thread->roots[0].move;
        if (!first) continue;
        // Several lines are shown best first.
        std::stable_sort(
            thread->roots, thread->roots + lines,
            [](const ModernRootMove &a, const ModernRootMove &b) { return a.score > b.score; });
        if (limits.uci) {
            std::string text;
            for (int line = 0; line < lines; line++) {
                const ModernRootMove &root = thread->roots[line];
                append_line(&text, thread, board, depth, line + 1, root.score, 0, root.pv,
                            root.pv_length);
            }
            out_write(text.data(), text.size());
        }
        remember(report, thread->roots[0]);
        const bool pending = search->run && search->run->pending;
        if (pending || limits.infinite) {
            if (depth >= SEARCH_DEPTH_CEILING) return;
            continue;
        }
        // A mate found: "go mate" ends at its distance, any other search
        // once the depth has had room to find a shorter one.
        const int mate_plies =
            std::abs(best_score) >= MODERN_MATE_BOUND ? MODERN_MATE - std::abs(best_score) : 0;
        if (limits.mate_moves > 0 && best_score >= MODERN_MATE_BOUND &&
            (mate_plies + 1) / 2 <= limits.mate_moves)
            return;
        if (mate_plies && depth >= 2 * mate_plies + 4 && limits.mate_moves == 0) return;
        if (soft_limit_passed(thread, &time_state, depth, best_score)) return;
        if (depth >= max_depth) return;
    }
}

void modern_do_search(Search *search, Board *board) {
    const SearchLimits &limits = search->limits;
    SearchRun *run = new SearchRun{};
    search->run = run;
    run->wall_start = SearchClock::now();
    run->wall = 1; // a Modern search keeps the clock's time, as the GUI does
    run->pending = limits.pondering && !search_raised(search->ponderhit);
    search->nodes = 0;
    search->depth = 0;
    const double start = search_run_clock(run);
    ModernThread *thread = modern_thread_of(search);

    Move book{0, 0, 0};
    if (limits.use_book && book_move(board, &book)) {
        // The book's move at once: pondering or infinite, when its flag comes.
        search_hold_answer(search);
        if (limits.uci) {
            char text[8];
            move_to_uci(board, &book, text);
            out_printf("info string book move %s\ninfo depth 0 score cp 0 nodes 0 time 0 pv %s\n",
                       text, text);
            search_print_bestmove(board, &book);
        }
        search->move = book;
        search->run = nullptr;
        delete run;
        return;
    }

    if (modern_start(search, board, start) == 0) {
        // No legal move: mated or stalemated, said as a score of depth 0.
        search->move = Move{0, 0, 0};
        if (limits.uci) out_printf("info depth 0 score %s\n", is_check(board) ? "mate 0" : "cp 0");
        search_hold_answer(search);
        if (limits.uci) out_printf("bestmove (none)\n");
        search->run = nullptr;
        delete run;
        return;
    }
    search->move = thread->roots[0].move;
    tt_new_search();

    int helpers = search_helpers_ready(&limits);
    // One legal move under a clock: a short search gives its score, no more.
    SearchLimits &own = search->limits;
    if (thread->root_count == 1 && own.soft_duration > 0) {
        own.soft_duration = std::min(own.soft_duration, 0.01);
        own.duration = std::min(own.duration, 0.05);
    }
    run->limit = limits.explicit_limit && limits.soft_duration <= 0 ? time_deadline(limits.duration)
                                                                    : limits.duration;
    search->halt = 0;
    search->poll_at = 0;
    if (!run->pending) {
        run->limit_wall = run->wall_start;
        run->limit_clock = start;
        if (limits.duration > 0)
            search_start_timer(search, run->limit_wall + time_seconds(run->limit));
    }
    if (search_raised(search->stop)) helpers = 0;
    if (helpers > 0) search_start_helpers(search, board, helpers);
    search_poll(search);
    const int max_depth = limits.depth_limit > 0 ? std::min(limits.depth_limit, 99) : 99;
    modern_deepen(search, board, max_depth, start);
    // An infinite or pondering search holds its answer for the flag, the
    // helpers searching on meanwhile.
    search_hold_answer(search);
    search->halt.store(1);
    if (run->timed) time_timer_retire(&run->timer);
    search_helpers_end(search);

    ModernReport &report = thread->report;
    if (report.move.src == report.move.dst) {
        // Stopped before the first depth ended: the first root move, in a
        // line of depth 0.
        report.move = thread->roots[0].move;
        report.has_ponder = 0;
        if (limits.uci) {
            std::string text = "info depth 0 score cp 0 nodes " + std::to_string(search->nodes) +
                               " time " + std::to_string(static_cast<int>(1000 * elapsed(thread))) +
                               " pv";
            search_append_moves(&text, board, &report.move, 1);
            text += '\n';
            out_write(text.data(), text.size());
        }
    }
    search->move = report.move;
    if (limits.uci) {
        Move ponder = report.ponder;
        int has_ponder = limits.ponder_move && report.has_ponder;
        if (limits.ponder_move && !has_ponder) {
            // The table's reply, when the line ended after one move.
            Undo undo;
            do_move(board, &report.move, &undo);
            TtHit hit{};
            has_ponder = tt_probe(board->hash, &hit) && move_is_legal(board, &hit.move);
            if (has_ponder) ponder = hit.move;
            undo_move(board, &report.move, &undo);
        }
        search_print_bestmove(board, &report.move, has_ponder ? &ponder : nullptr);
    }
    search->run = nullptr;
    delete run;
}

void modern_free(Search *search) {
    delete search->modern;
    search->modern = nullptr;
}
