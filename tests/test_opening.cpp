// SPDX-License-Identifier: GPL-3.0-or-later
// The tree the book builder grows from its games (src/opening.cpp): counts
// and statistics, the ply limit, over-long texts and the texts a position keeps.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <sstream>
#include <string>

#include "game_40.h"
#include "opening.h"

namespace {
// Feeds game lines to the opening tree and checks the nodes that result. Each line is a result
// letter followed by SAN moves; the Tree fixture passes it to handle_line, which adds to the arena
// the fixture initialises and frees. Nodes refer to each other by index, with NODE_NONE ending a
// chain, and the tests walk them from the root at index 0.
struct Tree {
    OpeningTree arena;
    Tree() { opening_tree_init(&arena); }
    ~Tree() { opening_tree_free(&arena); }
    void add(const std::string &line) {
        // handle_line takes a writable buffer, so it gets a private copy and the caller's string
        // stays intact.
        std::string copy = line;
        handle_line(&arena, copy.data());
    }
    const Node *root() const { return opening_node(&arena, 0); }
    // The n-th child of `node` in first-seen order; null past the last.
    const Node *child(const Node *node, int n) const {
        uint32_t i = node->first_child;
        for (; i != NODE_NONE && n > 0; n--) i = opening_node(&arena, i)->next_sibling;
        return i == NODE_NONE ? nullptr : opening_node(&arena, i);
    }
    int child_count(const Node *node) const {
        int n = 0;
        while (child(node, n)) n++;
        return n;
    }
};

} // namespace

TEST(BookTree, CountsAndStatistics) {
    Tree tree;
    // All five lines count at the root, the empty one under the second number beside the draw,
    // hence 2, 2, 1, 5. Move shares divide by the games that have a move: e4 is 3 of 4, 75%.
    // Percentages are cut, not rounded, so 2 of 3 prints as 66%.
    for (const char *line : {"W e4 e5", "W e4 e5", "B e4 c5", "D d4", ""}) tree.add(line);
    const Node *e4 = tree.child(tree.root(), 0);
    ASSERT_NE(e4, nullptr);
    EXPECT_STREQ(e4->san, "e4");
    EXPECT_EQ(tree.child_count(e4), 2);
    EXPECT_EQ(node_count(tree.child(e4, 0)), 2);
    EXPECT_EQ(tree.child(e4, 0)->white_wins, 2);
    testing::internal::CaptureStdout();
    node_print(&tree.arena, 0);
    std::fflush(stdout);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "2, 2, 1, 5\n"
                                                      "      e4 [ 66%   0%  33%]  75% 3\n"
                                                      "      d4 [  0% 100%   0%]  25% 1\n");
}

TEST(BookTree, ThirtyPliesAtMost) {
    Tree tree;
    tree.add(std::string("W ") + GAME_40);
    std::istringstream moves(GAME_40);
    std::string san;
    const Node *node = tree.root();
    for (int ply = 0; ply < 30; ply++) {
        moves >> san;
        ASSERT_EQ(tree.child_count(node), 1) << ply;
        node = tree.child(node, 0);
        EXPECT_EQ(node->san, san);
        EXPECT_EQ(node->white_wins, 1);
    }
    // This proves the limit only if GAME_40 holds more than 30 moves.
    EXPECT_EQ(tree.child_count(node), 0);
}

TEST(BookTree, OverLongTokenEndsTheMoves) {
    Tree tree;
    tree.add("W e4 Nf3abcd Nc6");  // seven characters: a node like any other
    tree.add("W e4 Nf3abcde Nc6"); // eight: the moves end before it
    const Node *e4 = tree.child(tree.root(), 0);
    EXPECT_EQ(node_count(e4), 2);
    // Skipping the long token would have made Nc6 a second child here, and shortening it would
    // have raised the count of Nf3abcd to 2.
    ASSERT_EQ(tree.child_count(e4), 1);
    const Node *long_text = tree.child(e4, 0);
    EXPECT_STREQ(long_text->san, "Nf3abcd");
    EXPECT_EQ(node_count(long_text), 1);
    EXPECT_EQ(node_count(tree.child(long_text, 0)), 1);
}

TEST(BookTree, ThirtyTwoTextsPerPosition) {
    auto text = [](int i) {
        char san[8];
        std::snprintf(san, sizeof san, "m%d", i);
        return std::string(san);
    };
    Tree tree;
    // Tries 33 different texts, one more than a position keeps, so m32 is the one refused.
    for (int i = 0; i <= 32; i++) tree.add("D " + text(i) + " e4");
    tree.add("W m5 e5"); // a text already there is still found
    // 33 games plus the W line: a game counts at the root even when its first move is refused.
    EXPECT_EQ(node_count(tree.root()), 34);
    ASSERT_EQ(tree.child_count(tree.root()), 32);
    for (int i = 0; i < 32; i++) { EXPECT_EQ(tree.child(tree.root(), i)->san, text(i)); }
    EXPECT_EQ(node_move(&tree.arena, 0, "m32"), NODE_NONE);
    EXPECT_EQ(opening_node(&tree.arena, node_move(&tree.arena, 0, "m5")),
              tree.child(tree.root(), 5));
    // e4 from the loop and e5 from the W line, so a full parent still lets its existing children
    // grow.
    EXPECT_EQ(tree.child_count(tree.child(tree.root(), 5)), 2);
}

TEST(BookTree, CountsThatWouldNotFitTheTableAreRefused) {
    // Two billion games are out of a test's reach: the counters of 1.e4,
    // 1.d4 and 1.c4 are set near their ends instead, then games added.
    constexpr int32_t MAX = INT32_MAX;
    struct Case {
        const char *name;
        int32_t e4, d4, c4; // games through each before
        int games;          // "W e4" games added
        int fits;
        int64_t e4_after;
    } cases[] = {
        {"a row one short of the field's end", MAX - 1, 1, 1, 1, 1, MAX},
        {"a row one past it", MAX - 1, 1, 1, 2, 0, MAX},
        // Each row fits; their sum is what the lookup adds up in 32 bits.
        {"the start position's rows at 2^32 - 1", MAX, MAX, 1, 0, 1, MAX},
        {"the start position's rows at 2^32", MAX, MAX, 2, 0, 0, MAX},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Tree tree;
        for (const char *line : {"W e4", "W d4", "W c4"}) tree.add(line);
        Node *e4 = opening_node(&tree.arena, tree.root()->first_child);
        Node *d4 = opening_node(&tree.arena, e4->next_sibling);
        Node *c4 = opening_node(&tree.arena, d4->next_sibling);
        e4->white_wins = c.e4;
        d4->white_wins = c.d4;
        c4->white_wins = c.c4;
        opening_node(&tree.arena, 0)->white_wins = MAX - 3;
        for (int i = 0; i < c.games; i++) tree.add("W e4");
        EXPECT_EQ(opening_counts_fit(&tree.arena), c.fits);
        EXPECT_EQ(node_count(e4), c.e4_after);
        // The root is no row: its counters stop at the end, the lines go on.
        EXPECT_EQ(node_count(tree.root()), std::min<int64_t>(MAX, MAX - 3 + c.games));
        EXPECT_EQ(tree.arena.lines, static_cast<uint64_t>(3 + c.games));
    }
}
