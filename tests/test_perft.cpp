// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "board.h"
#include "chess960_perft.h"
#include "gen.h"
#include "move.h"
#include "move_text.h"
#include "perft.h"
#include "perft_report.h"
#include "test_support.h"

namespace {
const char *const START = PERFT_POSITIONS[0].fen;

struct PerftCase {
    const char *fen;
    std::vector<uint64_t> counts; // depth 0, 1, 2, ...
};
// The six self-test positions with their counts to the depths a quick test
// affords: those of at most 20 million leaves.
std::vector<PerftCase> quick_cases() {
    std::vector<PerftCase> cases;
    for (const PerftPosition &p : PERFT_POSITIONS) {
        PerftCase c{p.fen, {}};
        for (int d = 0; d < p.n && p.expected[d] <= 20000000; d++)
            c.counts.push_back(p.expected[d]);
        cases.push_back(c);
    }
    return cases;
}
const std::vector<PerftCase> SIX = quick_cases();

// Runs perft_test and returns its report lines (the board diagram and the
// empty lines checked on the way).
std::vector<Report> run_perft_test(const char *fen_text, const std::vector<uint64_t> &expected,
                                   int n) {
    Board b = board_from(fen_text);
    testing::internal::CaptureStdout();
    const std::atomic<int> never{0};
    perft_test(fen_text, expected.data(), n, &never);
    std::vector<std::string> lines = split_lines(testing::internal::GetCapturedStdout());
    testing::internal::CaptureStdout();
    board_print(&b);
    std::vector<std::string> diagram = split_lines(testing::internal::GetCapturedStdout());
    std::vector<Report> reports;
    EXPECT_EQ(lines.size(), diagram.size() + n + 1);
    if (lines.size() != diagram.size() + n + 1) return reports;
    for (size_t i = 0; i < diagram.size(); i++) EXPECT_EQ(lines[i], diagram[i]);
    for (int d = 0; d < n; d++) {
        Report r;
        const std::string &line = lines[diagram.size() + d];
        EXPECT_TRUE(parse_report(line, &r)) << line;
        reports.push_back(r);
    }
    EXPECT_EQ(lines.back(), "");
    return reports;
}

std::string divide_text(Board *b, int depth) {
    testing::internal::CaptureStdout();
    perft_divide(b, depth);
    return testing::internal::GetCapturedStdout();
}
} // namespace

TEST(Perft, CountsOfTheSixPositions) {
    for (const PerftCase &c : SIX) {
        for (size_t d = 0; d < c.counts.size(); d++) {
            Board b = board_from(c.fen);
            EXPECT_EQ(perft(&b, static_cast<int>(d)), c.counts[d]) << c.fen << " depth " << d;
        }
    }
}

TEST(Perft, LeavesTheBoardUnchanged) {
    for (const PerftCase &c : SIX) {
        Board b = board_from(c.fen), saved = b;
        perft(&b, 3);
        EXPECT_TRUE(board_equal(&b, &saved)) << c.fen;
    }
}

TEST(Perft, PositionsWithoutMoves) {
    // The side not to move is in check: nothing counts, depth 0 included.
    for (const char *f : {"4k3/8/8/8/8/8/8/4R2K w - - 0 1", "4k3/8/8/8/8/3n4/8/4K3 b - - 0 1"}) {
        for (int d = 0; d <= 3; d++) {
            Board b = board_from(f);
            EXPECT_EQ(perft(&b, d), 0u) << f << " depth " << d;
        }
    }
    // Checkmate and stalemate: one leaf at depth 0, none deeper.
    for (const char *f : {"rnb1kbnr/pppp1ppp/8/4p3/6Pq/5P2/PPPPP2P/RNBQKBNR w KQkq - 1 3",
                          "7k/5K2/6Q1/8/8/8/8/8 b - - 0 1"}) {
        for (int d = 0; d <= 3; d++) {
            Board b = board_from(f);
            EXPECT_EQ(perft(&b, d), d == 0 ? 1u : 0u) << f << " depth " << d;
        }
    }
}

TEST(Perft, ReportLines) {
    const PerftCase &c = SIX[4];
    std::vector<Report> reports =
        run_perft_test(c.fen, c.counts, static_cast<int>(c.counts.size()));
    ASSERT_EQ(reports.size(), c.counts.size());
    double last_time = 0;
    for (size_t d = 0; d < reports.size(); d++) {
        const Report &r = reports[d];
        EXPECT_EQ(r.status, "PASS");
        EXPECT_EQ(r.depth, static_cast<int>(d));
        EXPECT_EQ(r.expected, c.counts[d]);
        EXPECT_EQ(r.actual, c.counts[d]);
        EXPECT_GE(r.time, last_time); // processor time since the first depth
        EXPECT_GE(r.hits, 0.0);
        EXPECT_LE(r.hits, 100.0);
        last_time = r.time;
    }
    EXPECT_EQ(reports[0].hits, 0.0);

    // A wrong expectation gives FAIL on its line only; the run goes on.
    std::vector<uint64_t> wrong = {1, 20, 401, 8902};
    reports = run_perft_test(START, wrong, 4);
    ASSERT_EQ(reports.size(), 4u);
    EXPECT_EQ(reports[1].status, "PASS");
    EXPECT_EQ(reports[2].status, "FAIL");
    EXPECT_EQ(reports[2].expected, 401u);
    EXPECT_EQ(reports[2].actual, 400u);
    EXPECT_EQ(reports[3].status, "PASS");

    // No depth to run: the board and the empty line only.
    reports = run_perft_test(START, wrong, 0);
    EXPECT_TRUE(reports.empty());
}

TEST(Perft, SecondRunComesFromTheTable) {
    const PerftCase &c = SIX[1];
    int n = static_cast<int>(c.counts.size());
    std::vector<Report> first = run_perft_test(c.fen, c.counts, n);
    std::vector<Report> second = run_perft_test(c.fen, c.counts, n);
    ASSERT_EQ(first.size(), second.size());
    for (int d = 0; d < static_cast<int>(second.size()); d++) {
        EXPECT_EQ(second[d].status, "PASS");
        EXPECT_EQ(second[d].actual, first[d].actual);
        EXPECT_LE(second[d].hits, 100.0) << "depth " << d;
    }
    // One entry per slot: each depth's root count overwrites the one before,
    // so the last depth is the one the second run finds (almost) whole.
    EXPECT_GE(second[n - 1].hits, 50.0);
}

TEST(Perft, DivideLinesFollowTheLegalMoves) {
    Board b = board_from(KIWIPETE);
    Board saved = b;
    std::vector<std::string> lines = split_lines(divide_text(&b, 2));
    EXPECT_TRUE(board_equal(&b, &saved));
    Move moves[MAX_MOVES];
    int n = gen_legal_moves(&b, moves);
    ASSERT_EQ(lines.size(), static_cast<size_t>(n) + 2);
    uint64_t total = 0;
    for (int i = 0; i < n; i++) {
        Board child = b;
        make_move(&child, &moves[i]);
        uint64_t count = perft(&child, 1);
        char text[6];
        move_to_string(&moves[i], text);
        EXPECT_EQ(lines[i], std::string(text) + ": " + std::to_string(count));
        total += count;
    }
    EXPECT_EQ(total, 2039u);
    EXPECT_EQ(lines[n], "");
    EXPECT_EQ(lines[n + 1], "Nodes searched: 2039");
}

TEST(Perft, Chess960CountsAgreeWithStockfish) {
    // The starts to depth 5; the middlegames' depth 5 runs to 10^8 leaves,
    // so they stop at depth 4 here (bench/chess960-perft.py runs them whole).
    for (const Chess960Perft &c : CHESS960_PERFT) {
        const bool start = std::strncmp(c.what, "start", 5) == 0;
        const int depth = std::min(c.depth, start ? 5 : 4);
        Board b;
        ASSERT_EQ(board_load_fen_checked(&b, c.fen, FEN_XFEN), 1) << c.fen;
        EXPECT_EQ(board_drop_impossible_rights(&b), 0) << c.fen;
        for (int d = 1; d <= depth; d++)
            EXPECT_EQ(perft(&b, d), c.counts[d - 1]) << c.what << " " << c.fen << " depth " << d;
    }
}
