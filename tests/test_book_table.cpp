// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <deque>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <tuple>

#include "book.h"
#include "move.h"
#include "telling_rows.h"
#include "test_support.h"

namespace {

// Tuples compare field by field: key first, then src, then dst. The count is left out, so two rows
// for the same move compare equal even if their counts differ.
std::tuple<uint64_t, int, int> order(const BookEntry &e) {
    return {e.key, e.src, e.dst};
}

// Rows of each key: index of the first and one past the last (keys are contiguous).
std::map<uint64_t, std::pair<int, int>> key_ranges() {
    std::map<uint64_t, std::pair<int, int>> ranges;
    for (int i = 0; i < BOOK_SIZE; i++) {
        // try_emplace stores the one-row range only for a new key and otherwise returns the
        // existing entry. If rows 0 and 1 share a key, its range goes from {0, 1} to {0, 2}.
        auto [it, fresh] = ranges.try_emplace(BOOK[i].key, i, i + 1);
        if (!fresh) it->second.second = i + 1;
    }
    return ranges;
}

} // namespace

TEST(BookTable, HoldsExactlyTheTellingRows) {
    auto ranges = key_ranges();
    std::map<uint64_t, int> telling_rows;
    for (const BookEntry &t : TELLING_ROWS) telling_rows[t.key]++;
    for (const BookEntry &t : TELLING_ROWS) {
        auto it = ranges.find(t.key);
        // This must be fatal, since the iterator is dereferenced on the next line.
        ASSERT_NE(it, ranges.end()) << std::hex << t.key;
        // Equal row counts, together with the search below, rule out extra moves in the book for
        // this key.
        EXPECT_EQ(it->second.second - it->second.first, telling_rows[t.key]) << std::hex << t.key;
        bool found = false;
        for (int i = it->second.first; i < it->second.second; i++) {
            if (BOOK[i].src == t.src && BOOK[i].dst == t.dst) {
                found = true;
                EXPECT_EQ(BOOK[i].count, t.count) << std::hex << t.key;
            }
        }
        EXPECT_TRUE(found) << std::hex << t.key << " " << int(t.src) << "-" << int(t.dst);
    }
}

TEST(BookTable, SortedUniqueAndMainContinuationsOnly) {
    // An empty table would let both loops below pass without checking anything.
    ASSERT_GT(BOOK_SIZE, 0);
    for (int i = 1; i < BOOK_SIZE; i++) {
        // Strictly less proves both the sorting and the absence of duplicate moves. It also keeps
        // each key's rows together, which key_ranges relies on.
        EXPECT_LT(order(BOOK[i - 1]), order(BOOK[i])) << "row " << i;
    }
    for (auto [key, range] : key_ranges()) {
        long long total = 0;
        for (int i = range.first; i < range.second; i++) total += BOOK[i].count;
        for (int i = range.first; i < range.second; i++) {
            EXPECT_GT(BOOK[i].count, 0) << "row " << i;
            // Each row must hold at least a tenth of its position's total: of 1000 games, 100
            // passes and 99 fails, as 990 is below 1000. 10LL widens the product before it can
            // overflow.
            EXPECT_GE(10LL * BOOK[i].count, total) << "row " << i;
        }
    }
}

// Every key gets its position by walking from the start through every legal
// move that reaches another key of the book (book moves alone would miss
// positions such as the one after g1f3, whose parent keeps no row for it).
TEST(BookTable, EveryRowIsALegalMoveOfItsPosition) {
    auto ranges = key_ranges();
    std::set<uint64_t> seen;
    std::deque<Board> todo;
    Board start;
    board_reset(&start);
    // The walk begins here, and ranges.at below would throw if the starting key had no rows.
    ASSERT_TRUE(ranges.count(start.hash));
    seen.insert(start.hash);
    todo.push_back(start);
    while (!todo.empty()) {
        Board board = todo.front();
        todo.pop_front();
        Move moves[MAX_MOVES];
        int n = gen_legal_moves(&board, moves);
        // This lookup cannot fail, because a board is queued only once its key is known to be in
        // ranges.
        auto [first, end] = ranges.at(board.hash);
        for (int i = first; i < end; i++) {
            bool legal = false;
            for (int m = 0; m < n; m++) {
                // Only the two squares are compared, so for a promotion any legal choice of piece
                // is enough.
                legal = legal || (moves[m].src == BOOK[i].src && moves[m].dst == BOOK[i].dst);
            }
            EXPECT_TRUE(legal) << "row " << i << ": " << int(BOOK[i].src) << "-"
                               << int(BOOK[i].dst);
        }
        for (int m = 0; m < n; m++) {
            // Each move is made on a fresh copy, so the parent stays intact for the next one.
            Board next = board;
            make_move(&next, &moves[m]);
            // The insert succeeds only the first time a key turns up. Transpositions are therefore
            // queued once, and the walk ends after at most one board per key.
            if (ranges.count(next.hash) && seen.insert(next.hash).second) todo.push_back(next);
        }
    }
    for (auto [key, range] : ranges) {
        // The rows of an unreached key were never tested for legality above, so missing one has to
        // fail the test.
        EXPECT_TRUE(seen.count(key)) << "position of key " << std::hex << key << " not reached";
    }
}

TEST(BookTable, HeaderCountsMatchTheRows) {
    std::string text = read_file(TARVOLIN_SOURCE_DIR "/src/book_table.cpp");
    // With 12 rows over 5 keys the text would be "// 12 rows in 5 positions". The leading slashes
    // and blank keep 12 from matching the end of a longer number such as 112.
    std::string expected = "// " + std::to_string(BOOK_SIZE) + " rows in " +
                           std::to_string(key_ranges().size()) + " positions";
    EXPECT_NE(text.find(expected), std::string::npos) << expected;
}
