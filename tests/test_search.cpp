// SPDX-License-Identifier: GPL-3.0-or-later
// The search: move order, alpha-beta and quiescence on one record, and whole
// searches with their waits, answers, lines and draws.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "eval.h"
#include "game_run.h"
#include "move.h"
#include "move_text.h"
#include "search.h"
#include "test_support.h"
#include "timeman.h"

namespace {
const char *const START = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -";
const char *const MATED = "R5k1/5ppp/8/8/8/8/8/6K1 b - -";
const char *const STALEMATED = "7k/5Q2/6K1/8/8/8/8/8 b - -";
const char *const MATE_IN_ONE = "6k1/5ppp/8/8/8/8/8/R5K1 w - -";

std::vector<std::string> texts(const Move *moves, int n) {
    std::vector<std::string> out;
    for (int i = 0; i < n; i++) out.push_back(move_text(moves[i]));
    return out;
}

// A search record with full-size tables, as the driver sets it up.
struct SearchTest : ::testing::Test {
    Search *s = nullptr;
    void SetUp() override {
        s = new Search{};
        ASSERT_EQ(table_alloc(&s->table, TABLE_BITS), 1);
        ASSERT_EQ(pawn_table_alloc(&s->pawn_table, TABLE_BITS), 1);
    }
    void TearDown() override {
        table_free(&s->table);
        pawn_table_free(&s->pawn_table);
        delete s;
    }
    TableSlot slot(uint64_t key) const { return table_slot(&s->table, key); }
};
} // namespace

TEST_F(SearchTest, StartingPositionOrder) {
    Board b = board_from(START);
    Move moves[MAX_MOVES];
    int n = gen_moves(&b, moves);
    sort_moves(s, &b, moves, n);
    const std::vector<std::string> expected = {
        "b1c3", "g1f3", "d2d4", "e2e4", "d2d3", "e2e3", "b1a3", "g1h3", "a2a3", "h2h3",
        "a2a4", "h2h4", "b2b4", "c2c4", "f2f4", "g2g4", "b2b3", "g2g3", "c2c3", "f2f3"};
    EXPECT_EQ(texts(moves, n), expected);
    const int scores[] = {50, 50, 40,  40,  20,  20,  10,  10,  0,   0,
                          -5, -5, -10, -10, -10, -10, -15, -15, -20, -20};
    for (int i = 0; i < n; i++)
        EXPECT_EQ(score_move(&b, &moves[i]), scores[i]) << move_text(moves[i]);
}

TEST_F(SearchTest, CaptureOfAQueenGoesFirst) {
    Board b = board_from("4k3/8/8/3q4/4P3/8/8/4K3 w - -");
    Move moves[MAX_MOVES];
    int n = gen_moves(&b, moves);
    sort_moves(s, &b, moves, n);
    EXPECT_EQ(move_text(moves[0]), "e4d5");
    const int d5 = 35, e4 = 28;
    EXPECT_EQ(score_move(&b, &moves[0]), 900 + POSITION[BLACK | QUEEN][d5] +
                                             POSITION[WHITE | PAWN][d5] -
                                             POSITION[WHITE | PAWN][e4]);
    for (int i = 1; i < n; i++) EXPECT_LE(score_move(&b, &moves[i]), score_move(&b, &moves[i - 1]));
}

TEST_F(SearchTest, TableMoveFirstOthersUnchanged) {
    Board b = board_from(START);
    Move plain[MAX_MOVES], moves[MAX_MOVES];
    int n = gen_moves(&b, plain);
    sort_moves(s, &b, plain, n);
    // c2c3 scores lowest of all; as the table's move it leads.
    Move c2c3{10, 18, 0};
    table_set_move(&s->table, b.hash, 1, &c2c3);
    gen_moves(&b, moves);
    sort_moves(s, &b, moves, n);
    std::vector<std::string> expected = texts(plain, n);
    expected.erase(std::find(expected.begin(), expected.end(), "c2c3"));
    expected.insert(expected.begin(), "c2c3");
    EXPECT_EQ(texts(moves, n), expected);
    // A table move that matches no move of the list gives no bonus.
    Move none{0, 63, 0};
    table_set_move(&s->table, b.hash, 2, &none);
    gen_moves(&b, moves);
    sort_moves(s, &b, moves, n);
    EXPECT_EQ(texts(moves, n), texts(plain, n));
}

TEST_F(SearchTest, PromotionsKeepGenerationOrder) {
    Board b = board_from("4k3/1P6/8/8/8/8/8/4K3 w - -");
    Move gen[MAX_MOVES], moves[MAX_MOVES];
    int n = gen_moves(&b, gen);
    std::vector<std::string> promotions;
    for (const std::string &t : texts(gen, n))
        if (t.size() == 5) promotions.push_back(t);
    ASSERT_EQ(promotions.size(), 4u);
    for (int pass = 0; pass < 2; pass++) {
        std::memcpy(moves, gen, sizeof(Move) * n);
        sort_moves(s, &b, moves, n);
        std::vector<std::string> got;
        for (const std::string &t : texts(moves, n))
            if (t.size() == 5) got.push_back(t);
        EXPECT_EQ(got, promotions);
        if (pass == 1) {
            // All four carry the table's bonus and lead the list.
            for (int i = 0; i < 4; i++) EXPECT_EQ(move_text(moves[i]), promotions[i]);
        }
        Move last{49, 57, KNIGHT};
        table_set_move(&s->table, b.hash, 1, &last);
    }
}

TEST_F(SearchTest, ShortListsComeBackUnchanged) {
    Board b = board_from(START);
    Move one[1] = {{12, 20, 0}};
    sort_moves(s, &b, one, 1);
    EXPECT_EQ(move_text(one[0]), "e2e3");
    Move none[1] = {{1, 2, 3}};
    sort_moves(s, &b, none, 0);
    EXPECT_EQ(none[0].promotion, 3);
}

TEST_F(SearchTest, MateAndStalemateScoresAreNotStored) {
    struct Case {
        const char *fen;
        int score;
    };
    for (const Case &c : {Case{MATED, 1 - MATE}, Case{STALEMATED, 0}}) {
        Board b = board_from(c.fen);
        EXPECT_EQ(alpha_beta(s, &b, 1, 1, -INF, INF), c.score) << c.fen;
        EXPECT_EQ(alpha_beta(s, &b, 2, 3, -INF, INF), c.score == 0 ? 0 : 3 - MATE) << c.fen;
        EXPECT_NE(slot(b.hash).key, b.hash) << c.fen;
    }
}

TEST_F(SearchTest, NullMoveCutsOffOnlyOutOfCheck) {
    // Out of check, the null move alone refutes a hopeless beta.
    Board quiet = board_from("4k3/8/8/8/8/8/r7/4K3 w - -");
    EXPECT_EQ(alpha_beta(s, &quiet, 3, 0, -2000, -1999), -1999);
    EXPECT_EQ(s->nodes, 1u);
    EXPECT_EQ(slot(quiet.hash).key, quiet.hash);
    EXPECT_EQ(slot(quiet.hash).flag, TABLE_BETA);
    // In check the null move is illegal: a real move must cut off.
    s->nodes = 0;
    Board check = board_from("4k3/8/8/8/8/8/4r3/4K3 w - -");
    EXPECT_EQ(alpha_beta(s, &check, 3, 0, -2000, -1999), -1999);
    EXPECT_GT(s->nodes, 1u);
    EXPECT_EQ(slot(check.hash).flag, 0);
    EXPECT_EQ(move_text(slot(check.hash).move), "e1e2");
}

TEST_F(SearchTest, NullMoveSearchIsStoredOnlyAtDepthZero) {
    for (int depth : {1, 3}) {
        Board b = board_from("4k3/pp6/8/8/8/8/PP6/4K3 w - -");
        Board after = b;
        Undo undo;
        do_null_move(&after, &undo);
        alpha_beta(s, &b, depth, 0, -INF, INF);
        TableSlot e = slot(after.hash);
        if (depth == 1) {
            EXPECT_NE(e.key, after.hash); // searched at depth -2: not stored
        } else {
            EXPECT_EQ(e.key, after.hash);
            EXPECT_EQ(e.depth, 0);
            EXPECT_EQ(e.flag, TABLE_EXACT);
        }
    }
}

TEST_F(SearchTest, TableHitIsReturnedUnclipped) {
    Board b = board_from(START);
    table_set(&s->table, b.hash, 9, 12345, TABLE_EXACT);
    EXPECT_EQ(alpha_beta(s, &b, 3, 0, -10, 10), 12345);
    EXPECT_EQ(s->nodes, 0u);
}

TEST_F(SearchTest, QuiesceStandPat) {
    Board b = board_from("4k3/8/8/8/8/8/8/1N2K3 w - -"); // no captures
    int stand = evaluate(&b) + evaluate_pawns(&b);
    EXPECT_EQ(quiesce(s, &b, stand - 10, stand), stand); // beta itself
    EXPECT_EQ(quiesce(s, &b, stand - 30, stand - 20), stand - 20);
    EXPECT_EQ(quiesce(s, &b, stand - 10, stand + 10), stand);
    EXPECT_EQ(quiesce(s, &b, stand + 5, stand + 10), stand + 5);
    EXPECT_EQ(s->nodes, 0u);
    // The pawn term now comes from the cache.
    int cached = 1;
    EXPECT_EQ(pawn_table_get(&s->pawn_table, b.pawn_hash, &cached), 1);
    EXPECT_EQ(cached, 0);
    // The side to move can take the king.
    Board king = board_from("4k3/8/8/8/8/8/8/4R1K1 w - -");
    EXPECT_EQ(quiesce(s, &king, -INF, INF), INF);
    // A hanging queen is taken: the score rises by about its value.
    Board q = board_from("4k3/8/8/3q4/4P3/8/8/4K3 w - -");
    int before = evaluate(&q);
    EXPECT_GT(quiesce(s, &q, -INF, INF), before + 800);
    EXPECT_EQ(s->nodes, 1u);
}

TEST_F(SearchTest, StopUnwindsWithoutStoring) {
    Board b = board_from(START);
    Board copy = b;
    const std::atomic<int> raised{1};
    s->stop = &raised;
    EXPECT_EQ(alpha_beta(s, &b, 4, 0, -INF, INF), 0);
    EXPECT_NE(slot(b.hash).key, b.hash);
    Move move{1, 2, 3};
    EXPECT_EQ(root_search(s, &b, 3, 0, -INF, INF, &move), 0);
    EXPECT_EQ(move.promotion, 3); // untouched
    EXPECT_TRUE(board_equal(&b, &copy));
    EXPECT_LT(s->nodes, 20u);
}

TEST_F(SearchTest, RootSearchStoresItsMove) {
    Board b = board_from(MATE_IN_ONE);
    Move move{};
    EXPECT_EQ(root_search(s, &b, 2, 0, -INF, INF, &move), MATE - 1);
    EXPECT_EQ(move_text(move), "a1a8");
    Move t{};
    ASSERT_EQ(table_get_move(&s->table, b.hash, &t), 1);
    EXPECT_EQ(move_text(t), "a1a8");
    // At depth 1 the mated side lies at the horizon: no mate is seen.
    EXPECT_LT(root_search(s, &b, 1, 0, -INF, INF, &move), 1000);
}

TEST(Window, WideningExamples) {
    struct Case {
        int r;
        int result, alpha, beta;
    };
    // Each row feeds the window left by the row before it.
    const Case high[] = {{20, 1, 0, 120}, {120, 1, 100, 620}, {300, 0, 100, 620}};
    const Case low[] = {{-20, 1, -120, 0}, {-120, 1, -620, -100}, {-400, 0, -620, -100}};
    for (const auto *rows : {high, low}) {
        Window w{0, 20, 20};
        for (int i = 0; i < 3; i++) {
            EXPECT_EQ(window_widen(&w, rows[i].r), rows[i].result) << rows[i].r;
            EXPECT_EQ(w.c - w.lo, rows[i].alpha) << rows[i].r;
            EXPECT_EQ(w.c + w.hi, rows[i].beta) << rows[i].r;
        }
    }
    // Past -INF the widening ends instead of overflowing.
    Window w{-390620, 1562500, 20};
    EXPECT_EQ(window_widen(&w, -1953120), -1);
}

TEST(Search, SameDepthSameNodes) {
    Board b = board_from(KIWIPETE), copy = b;
    Move m1, m2;
    uint64_t n1 = search_fixed_depth(&b, 5, &m1);
    uint64_t n2 = search_fixed_depth(&b, 5, &m2);
    EXPECT_GT(n1, 1000u);
    EXPECT_EQ(n1, n2);
    EXPECT_EQ(move_text(m1), move_text(m2));
    EXPECT_TRUE(board_equal(&b, &copy));
}

TEST(Search, RootsWithoutLegalMovesEnd) {
    // Mate, stalemate, and a side with no piece at all (no pseudo-legal move).
    for (const char *fen : {MATED, STALEMATED, "8/8/8/8/8/8/8/k7 w - -"}) {
        Board b = board_from(fen);
        Move m{1, 2, 3};
        search_fixed_depth(&b, 99, &m);
        EXPECT_EQ(move_text(m), "a1a1") << fen; // no move
    }
}

TEST(Go, TimedSearchStopsInsideADepthWithOrWithoutItsTimer) {
    // A time limit ends the search where the clock says, inside the depth it
    // is searching: more nodes than the depths it finished take alone. A
    // timer thread that cannot start leaves the search to watch the clock
    // itself; the limit holds the same (without it the search would stop
    // only between depths, after the limit).
    for (int refused : {0, 1}) {
        SCOPED_TRACE(refused ? "no timer thread" : "timer thread");
        time_timer_refuse(refused);
        Board b = board_from(KIWIPETE);
        SearchLimits timed{};
        timed.duration = 0.1;
        timed.explicit_limit = 1;
        SearchResult cut;
        search_run(&timed, &b, &SEARCH_NEVER_STOPPED, &cut);
        time_timer_refuse(0);
        ASSERT_GT(cut.depth, 0);
        SearchLimits deep{};
        deep.depth_limit = cut.depth;
        deep.explicit_limit = 1;
        SearchResult whole;
        search_run(&deep, &b, &SEARCH_NEVER_STOPPED, &whole);
        EXPECT_EQ(whole.depth, cut.depth);
        EXPECT_GT(cut.nodes, whole.nodes);
    }
}

TEST(Go, ReusedTablesSearchAsFreshOnes) {
    // The tables are kept for the process and cleared between searches: a
    // search after another one counts the same nodes as before it.
    const char *const a = "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq -";
    const char *const b = "r1b2rk1/2q1b1pp/p2ppn2/1p6/3QP3/1BN1B3/PPP3PP/R4RK1 w - -";
    auto nodes_of = [](const char *fen) {
        Board pos;
        board_load_fen(&pos, fen);
        Move m;
        return search_fixed_depth(&pos, 5, &m);
    };
    uint64_t first = nodes_of(b);
    nodes_of(a);
    EXPECT_EQ(nodes_of(b), first);
}

namespace {
const char *const BARE_KINGS = "8/8/8/4k3/8/8/8/4K3 w - -";
} // namespace

TEST(Wait, InfiniteAnswersOnlyAfterTheStop) {
    // The deepening ends by itself (a mate at depth 2, bare kings at depth
    // 99 in milliseconds), yet the answer waits for the stop.
    // (The stop comes late enough for instrumented builds to get there.)
    struct Case {
        const char *fen;
        int stop_ms;
        const char *last_depth;
        const char *best;
    };
    for (const Case &c : {Case{MATE_IN_ONE, 400, "info depth 2 ", "bestmove a1a8"},
                          Case{BARE_KINGS, 4000, "info depth 99 ", nullptr}}) {
        SearchLimits limits = uci_limits();
        limits.infinite = 1;
        GameRun run = run_game(c.fen, limits, c.stop_ms, -1);
        ASSERT_GE(run.lines.size(), 2u) << c.fen;
        EXPECT_GE(run.ms, c.stop_ms) << c.fen;
        EXPECT_LT(run.ms, c.stop_ms + 1000) << c.fen; // the stop ends the wait at once
        EXPECT_EQ(run.lines[run.lines.size() - 2].rfind(c.last_depth, 0), 0u) << c.fen;
        EXPECT_EQ(run.lines.back().rfind("bestmove ", 0), 0u) << c.fen;
        if (c.best) { EXPECT_EQ(run.lines.back(), c.best); }
    }
    // A stop raised before the search: the answer comes at once.
    SearchLimits limits = uci_limits();
    limits.infinite = 1;
    GameRun run = run_game(MATE_IN_ONE, limits, 0, -1);
    EXPECT_LT(run.ms, 300);
    ASSERT_FALSE(run.lines.empty());
    EXPECT_EQ(run.lines.back().rfind("bestmove ", 0), 0u);
}

TEST(Wait, PonderingWaitsForItsPonderhitOrStop) {
    // "go ponder movetime 300": unlimited until the ponderhit, then 300 ms
    // (less the deadline's 20) counted from it. A deepening that has ended
    // (mate) answers at once on the ponderhit; a stop ends it at any time;
    // a ponderhit raised before the search leaves the plain timed search;
    // a book move waits for the flag, then comes at once.
    struct Case {
        const char *fen;
        int stop_ms, hit_ms;
        long long at_least, below;
    };
    const Case cases[] = {
        {KIWIPETE, -1, 400, 400 + 260, 400 + 300 + 400},
        {MATE_IN_ONE, -1, 400, 400, 400 + 200},
        {KIWIPETE, 400, -1, 400, 400 + 200},
        {KIWIPETE, -1, 0, 260, 300 + 400},
        {START, -1, 400, 400, 400 + 200},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.fen) + " stop " + std::to_string(c.stop_ms) + " hit " +
                     std::to_string(c.hit_ms));
        SearchLimits limits = uci_limits();
        limits.use_book = 1;
        limits.pondering = 1;
        limits.duration = 0.3;
        limits.explicit_limit = 1;
        GameRun run = run_game(c.fen, limits, c.stop_ms, c.hit_ms);
        EXPECT_GE(run.ms, c.at_least);
        EXPECT_LT(run.ms, c.below);
        ASSERT_FALSE(run.lines.empty());
        Board b = board_from(c.fen);
        EXPECT_EQ(move_is_legal(&b, &run.result.move), 1) << run.lines.back();
        EXPECT_EQ(run.lines.back(), "bestmove " + move_text(run.result.move));
    }
}

TEST(Wait, PonderhitAppliesTheDepthAndNodeLimits) {
    // Pondering searches past the depth and node limits; the ponderhit ends
    // the search soon after, once the limit it passed applies. The ponderhit
    // comes well after this build needs for depth 4 (136k nodes), so a slow
    // instrumented build has passed both limits by then too.
    SearchLimits deeper = uci_limits();
    deeper.depth_limit = 4;
    deeper.explicit_limit = 1;
    const int hit_ms =
        static_cast<int>(std::max(400LL, 2 * run_game(KIWIPETE, deeper, -1, -1).ms + 100));
    for (int nodes : {0, 1}) {
        SearchLimits limits = uci_limits();
        limits.pondering = 1;
        limits.explicit_limit = 1;
        if (nodes)
            limits.node_limit = 20000;
        else
            limits.depth_limit = 3;
        GameRun run = run_game(KIWIPETE, limits, -1, hit_ms);
        EXPECT_GE(run.ms, hit_ms) << nodes;
        EXPECT_LT(run.ms, hit_ms + 200) << nodes;
        EXPECT_GT(run.result.depth, 3) << nodes;
        EXPECT_GT(run.result.nodes, 20000u) << nodes;
    }
}

TEST(Answer, BookMoveNamedInAnInfoLine) {
    SearchLimits limits = uci_limits();
    limits.use_book = 1;
    limits.ponder_move = 1; // a book move has no line to take a reply from
    limits.duration = 0.05;
    limits.explicit_limit = 1;
    GameRun run = run_game(START, limits, -1, -1);
    ASSERT_EQ(run.lines.size(), 3u);
    const std::string move = move_text(run.result.move);
    EXPECT_EQ(run.lines[0], "info string book move " + move);
    EXPECT_EQ(run.lines[1], "info depth 0 score cp 0 nodes 0 time 0 pv " + move);
    EXPECT_EQ(run.lines[2], "bestmove " + move);
}

TEST(Answer, PonderMoveIsThePrincipalVariationsSecond) {
    for (int ponder : {1, 0}) {
        SearchLimits limits = uci_limits();
        limits.depth_limit = 5;
        limits.explicit_limit = 1;
        limits.ponder_move = ponder;
        GameRun run = run_game(KIWIPETE, limits, -1, -1);
        ASSERT_GE(run.lines.size(), 2u);
        const std::string &last_info = run.lines[run.lines.size() - 2];
        std::istringstream pv(last_info.substr(last_info.find(" pv ") + 4));
        std::string first, second;
        pv >> first >> second;
        const std::string best = move_text(run.result.move);
        EXPECT_EQ(first, best);
        if (!ponder) {
            EXPECT_EQ(run.lines.back(), "bestmove " + best);
            continue;
        }
        ASSERT_FALSE(second.empty()) << last_info;
        EXPECT_EQ(run.lines.back(), "bestmove " + best + " ponder " + second);
        Board b = board_from(KIWIPETE);
        make_move(&b, &run.result.move);
        Move reply;
        EXPECT_EQ(move_parse_legal(&b, second.c_str(), &reply), 1);
    }
    // No legal move: no reply either.
    SearchLimits limits = uci_limits();
    limits.ponder_move = 1;
    limits.depth_limit = 3;
    limits.explicit_limit = 1;
    GameRun run = run_game(MATED, limits, -1, -1);
    ASSERT_FALSE(run.lines.empty());
    EXPECT_EQ(run.lines.back(), "bestmove 0000");
}

namespace {
// The fields of an "info depth" line.
struct InfoLine {
    int depth = 0, multipv = 0, score = 0;
    std::vector<std::string> pv;
};

InfoLine info_of(const std::string &line) {
    InfoLine info;
    std::istringstream in(line);
    std::string w;
    in >> w; // info
    while (in >> w) {
        if (w == "depth") in >> info.depth;
        if (w == "multipv") in >> info.multipv;
        if (w == "cp") in >> info.score;
        if (w == "pv")
            while (in >> w) info.pv.push_back(w);
    }
    return info;
}

// The info lines of each finished depth, in order.
std::vector<std::vector<InfoLine>> depths_of(const GameRun &run) {
    std::vector<std::vector<InfoLine>> depths;
    for (const std::string &line : run.lines) {
        if (line.rfind("info depth ", 0) != 0) continue;
        InfoLine info = info_of(line);
        if (depths.empty() || depths.back().front().depth != info.depth) depths.emplace_back();
        depths.back().push_back(info);
    }
    return depths;
}
} // namespace

TEST(Lines, EachDepthPrintsTheBestLinesWithDistinctFirstMoves) {
    // Kiwipete has 48 moves; a king in check in the corner 2; the start
    // position 20, asked for 300.
    struct Case {
        const char *fen;
        int multipv, lines, depth;
    };
    const Case cases[] = {
        {KIWIPETE, 4, 4, 5},
        {"k7/8/8/8/8/8/8/1r5K w - -", 5, 2, 4},
        {START, 300, 20, 3},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.fen);
        SearchLimits limits = uci_limits();
        limits.multipv = c.multipv;
        limits.depth_limit = c.depth;
        limits.explicit_limit = 1;
        GameRun run = run_game(c.fen, limits, -1, -1);
        std::vector<std::vector<InfoLine>> depths = depths_of(run);
        ASSERT_EQ(depths.size(), static_cast<size_t>(c.depth));
        for (const std::vector<InfoLine> &lines : depths) {
            ASSERT_EQ(lines.size(), static_cast<size_t>(c.lines)) << lines[0].depth;
            std::vector<std::string> firsts;
            for (size_t i = 0; i < lines.size(); i++) {
                EXPECT_EQ(lines[i].multipv, static_cast<int>(i) + 1);
                ASSERT_FALSE(lines[i].pv.empty());
                if (i > 0) { EXPECT_LE(lines[i].score, lines[i - 1].score) << lines[i].depth; }
                firsts.push_back(lines[i].pv[0]);
                // Each line is a legal sequence from the root.
                Board b = board_from(c.fen);
                for (const std::string &text : lines[i].pv) {
                    Move m;
                    ASSERT_EQ(move_parse_legal(&b, text.c_str(), &m), 1) << text;
                    make_move(&b, &m);
                }
            }
            std::sort(firsts.begin(), firsts.end());
            EXPECT_EQ(std::adjacent_find(firsts.begin(), firsts.end()), firsts.end());
        }
        EXPECT_EQ(run.lines.back(), "bestmove " + depths.back()[0].pv[0]);
    }
}

TEST(Lines, OneLinePrintsNoMultipvField) {
    for (int multipv : {0, 1}) {
        SearchLimits limits = uci_limits();
        limits.multipv = multipv;
        limits.depth_limit = 4;
        limits.explicit_limit = 1;
        GameRun run = run_game(KIWIPETE, limits, -1, -1);
        ASSERT_EQ(run.lines.size(), 5u);
        for (const std::string &line : run.lines)
            EXPECT_EQ(line.find("multipv"), std::string::npos) << line;
    }
}

TEST(Lines, ALevelPlaysOneOfTheBestLinesWithinItsSpread) {
    // A level's search is the multi-line search under the same node limit:
    // its bestmove is one of those lines' first moves, no further below the
    // best than the spread, and the one line it prints is the one it plays.
    // A mate in one is never given up for a quiet line.
    struct Case {
        const char *fen;
        int spread;
        uint64_t nodes;
        int varies; // more than one move over the seeds
    };
    const Case cases[] = {
        {START, 40, 20000, 1},
        {KIWIPETE, 60, 30000, 1},
        {"6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1", 300, 5000, 0}, // Rd8#
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.fen);
        SearchLimits lines = uci_limits();
        lines.multipv = 3;
        lines.node_limit = c.nodes;
        lines.explicit_limit = 1;
        std::vector<std::vector<InfoLine>> depths = depths_of(run_game(c.fen, lines, -1, -1));
        ASSERT_FALSE(depths.empty());
        const std::vector<InfoLine> &last = depths.back();
        ASSERT_EQ(last.size(), 3u);
        std::set<std::string> played;
        for (uint64_t seed = 1; seed <= 12; seed++) {
            SearchLimits level = lines;
            level.multipv = 1;
            level.level_lines = 3;
            level.level_spread = c.spread;
            level.level_seed = seed * 0x9e3779b97f4a7c15ULL;
            GameRun run = run_game(c.fen, level, -1, -1);
            std::vector<std::vector<InfoLine>> shown = depths_of(run);
            ASSERT_EQ(shown.size(), depths.size());
            ASSERT_EQ(shown.back().size(), 1u);
            EXPECT_EQ(shown.back()[0].multipv, 0);
            ASSERT_FALSE(shown.back()[0].pv.empty());
            const std::string move = run.lines.back().substr(9);
            EXPECT_EQ(shown.back()[0].pv[0], move);
            int found = 0;
            for (const InfoLine &line : last)
                if (line.pv[0] == move) {
                    found = 1;
                    EXPECT_GT(line.score, last[0].score - c.spread) << move;
                }
            EXPECT_EQ(found, 1) << move;
            played.insert(move);
        }
        EXPECT_EQ(played.size() > 1, c.varies == 1);
    }
}

TEST(Lines, ADepthCutShortPrintsNothing) {
    // A node limit ends the search inside a depth: every depth printed has
    // all its lines.
    SearchLimits limits = uci_limits();
    limits.multipv = 3;
    limits.node_limit = 30000;
    limits.explicit_limit = 1;
    GameRun run = run_game(KIWIPETE, limits, -1, -1);
    std::vector<std::vector<InfoLine>> depths = depths_of(run);
    ASSERT_FALSE(depths.empty());
    for (const std::vector<InfoLine> &lines : depths) EXPECT_EQ(lines.size(), 3u) << lines[0].depth;
    Board b = board_from(KIWIPETE);
    EXPECT_EQ(move_is_legal(&b, &run.result.move), 1);
}

namespace {
// The score of the last depth of a search of `fen` to `depth`, with or
// without the draw rules, after the game `game` (null: none).
int last_score(const char *fen, int draw_rules, int depth, const GameHistory *game = nullptr) {
    SearchLimits limits = uci_limits();
    limits.depth_limit = depth;
    limits.explicit_limit = 1;
    limits.draw_rules = draw_rules;
    GameRun run = run_game(fen, limits, -1, -1, game);
    EXPECT_GE(run.lines.size(), 2u) << fen;
    if (run.lines.size() < 2) return INF;
    return info_of(run.lines[run.lines.size() - 2]).score;
}

uint64_t key_of(const char *fen) {
    return board_from(fen).hash;
}
} // namespace

TEST(Draws, TheOnlyWinningTryRepeatsAPositionOfTheGame) {
    // Up a queen, white is in check with one way out, Kh2, which the game
    // has seen: Kh2 (black to move), ...Be6, Kh1, ...Bd5+ and the root.
    const char *const root = "8/8/Q7/3b4/8/8/5k2/7K w - -";
    GameHistory game;
    game.keys = {key_of("8/8/Q7/3b4/8/8/5k1K/8 b - -"), key_of("8/8/Q3b3/8/8/8/5k1K/8 w - -"),
                 key_of("8/8/Q3b3/8/8/8/5k2/7K b - -")};
    game.halfmove = 3;
    for (int depth : {1, 4}) EXPECT_EQ(last_score(root, 1, depth, &game), 0) << depth;
    EXPECT_GT(last_score(root, 0, 4, &game), 300);
    // Without that game behind it, the way out repeats nothing.
    EXPECT_GT(last_score(root, 1, 4), 300);
}

TEST(Draws, ARepetitionAlongTheLineScoresZero) {
    // Kings and a blocked pawn pair: only king moves, which come back to
    // earlier positions of the line within a few plies. Without the rules
    // the kings' squares at the horizon decide (10 here); with them every
    // line the deepening keeps ends in a repetition (no clock or material
    // rule applies: there are pawns, and eight plies are far from 100).
    const char *const fen = "7k/8/8/3p4/3P4/8/8/K7 w - -";
    EXPECT_EQ(last_score(fen, 1, 8), 0);
    EXPECT_NE(last_score(fen, 0, 8), 0);
}

TEST(Draws, FiftyMoveRuleCountsAlongTheLine) {
    // Up a queen with no capture or pawn move to make: at a clock of 99
    // every move ends the game drawn; at 98 only the moves after it do, and
    // a search of one ply sees none of them. A mate on the hundredth
    // half-move is still a mate.
    struct Case {
        const char *fen;
        int halfmove, depth;
        bool drawn;
    };
    const char *const queen = "7k/8/8/8/8/8/8/1Q5K w - -";
    const Case cases[] = {
        {queen, 99, 1, true},        {queen, 99, 3, true}, {queen, 98, 1, false},
        {queen, 98, 2, true},        {queen, 0, 3, false}, {queen, 150, 2, true},
        {MATE_IN_ONE, 99, 2, false},
    };
    for (const Case &c : cases) {
        GameHistory game;
        game.halfmove = c.halfmove;
        const int with = last_score(c.fen, 1, c.depth, &game);
        const int without = last_score(c.fen, 0, c.depth, &game);
        EXPECT_NE(without, 0) << c.fen;
        EXPECT_EQ(with, c.drawn ? 0 : without)
            << c.fen << " clock " << c.halfmove << " depth " << c.depth;
    }
}

TEST(Draws, DeadMaterialScoresZero) {
    struct Case {
        const char *fen;
        bool dead;
    };
    const Case cases[] = {
        {"8/8/8/4k3/8/8/8/3NK3 w - -", true},   // K+N v K
        {"8/8/8/4k3/8/8/8/3BK3 b - -", true},   // K v K+B, the bare side to move
        {"8/8/8/4k3/8/8/8/4K3 w - -", true},    // bare kings
        {"8/8/8/4k3/8/8/8/2NNK3 w - -", false}, // two knights: not dead here
        {"8/8/8/4k3/8/8/8/3RK3 w - -", false},
        // The knight's capture of the last pawn leaves K+N v K: worth 0, so
        // white keeps the pawn on the board instead (a knight up).
        {"8/8/8/4k3/8/2p5/8/1N2K3 w - -", false},
    };
    for (const Case &c : cases) {
        const int with = last_score(c.fen, 1, 3), without = last_score(c.fen, 0, 3);
        if (c.dead) {
            EXPECT_EQ(with, 0) << c.fen;
            if (std::strcmp(c.fen, "8/8/8/4k3/8/8/8/4K3 w - -") != 0) {
                EXPECT_NE(without, 0) << c.fen;
            }
        } else {
            EXPECT_NE(with, 0) << c.fen;
        }
    }
}

// Found by the self-play soak: table_set writes a new key over a slot but
// keeps the move there, so a slot can hold a score of one position with no
// move ("a1a1") or with the move of the position it held before; the
// principal variation printed (and played) such moves.
TEST(SoakRegressions, PrincipalVariationStopsAtAMoveThatIsNotLegalHere) {
    Board start;
    board_reset(&start);
    Move e2e4, g1f3;
    move_from_string(&e2e4, "e2e4");
    move_from_string(&g1f3, "g1f3");
    Board child = start;
    make_move(&child, &e2e4);
    for (int stale = 0; stale < 2; stale++) {
        SCOPED_TRACE(stale ? "stale move" : "no move");
        Search s{};
        ASSERT_EQ(table_alloc(&s.table, 10), 1);
        table_set_move(&s.table, start.hash, 3, &e2e4);
        // Another position of the same slot leaves its move behind.
        if (stale) table_set_move(&s.table, child.hash ^ (1ULL << 40), 2, &g1f3);
        table_set(&s.table, child.hash, 2, 15, TABLE_EXACT);
        Board b = start;
        testing::internal::CaptureStdout();
        print_pv(&s, &b, 5);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), " e2e4");
        EXPECT_TRUE(board_equal(&b, &start));
        table_free(&s.table);
    }
}
