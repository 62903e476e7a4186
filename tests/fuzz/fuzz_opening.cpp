// SPDX-License-Identifier: GPL-3.0-or-later
// The book builder's line handling and row emission on arbitrary game lines.
// Input: the first byte's low bit says whether each of the first 8 lines
// counts 1000 times (so that positions reach the emission threshold) or
// once; the rest is the
// games text, one game per line. The tree is checked, the rows are emitted
// (standard output goes to /dev/null), the statistics printed, and the tree
// released.

#include <cstring>
#include <vector>

#include "board.h"
#include "fuzz_common.h"
#include "opening.h"

namespace {
// Children follow each other in first-seen order with distinct texts, at
// most 32 of them; texts fit; counters of the children never exceed the
// parent's; a game line adds at most 30 nodes below the root. Returns the
// nodes of the subtree, so the caller can see that every node of the arena
// is reached exactly once.
uint32_t check_tree(const OpeningTree *tree, uint32_t index, int depth) {
    FUZZ_CHECK(depth <= 30);
    FUZZ_CHECK(index < tree->size);
    const Node *node = opening_node(tree, index);
    FUZZ_CHECK(std::memchr(node->san, '\0', sizeof node->san) != nullptr);
    FUZZ_CHECK(depth == 0 || node->san[0] != '\0');
    FUZZ_CHECK(node->white_wins >= 0 && node->black_wins >= 0 && node->draws >= 0);
    int total = 0, children = 0;
    uint32_t nodes = 1;
    for (uint32_t i = node->first_child; i != NODE_NONE; i = opening_node(tree, i)->next_sibling) {
        FUZZ_CHECK(++children <= NODE_MAX_CHILDREN);
        for (uint32_t j = node->first_child; j != i; j = opening_node(tree, j)->next_sibling)
            FUZZ_CHECK(std::strcmp(opening_node(tree, j)->san, opening_node(tree, i)->san) != 0);
        total += node_count(opening_node(tree, i));
        nodes += check_tree(tree, i, depth + 1);
    }
    FUZZ_CHECK(total <= node_count(node));
    return nodes;
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    fuzz_init();
    // The rows are the builder's output; the fuzzer reports on standard error.
    if (!std::freopen("/dev/null", "w", stdout)) std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size == 0) return 0;
    int repeat_mode = data[0] & 1;
    std::string text(reinterpret_cast<const char *>(data + 1), size - 1);

    OpeningTree tree;
    opening_tree_init(&tree);
    size_t lines = 0;
    int games = 0;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        int repeat = repeat_mode && lines < 8 ? 1000 : 1;
        games += repeat;
        for (int r = 0; r < repeat; r++) {
            std::vector<char> buffer(line.begin(), line.end());
            buffer.push_back('\0');
            handle_line(&tree, buffer.data());
        }
        lines++;
        start = end + 1;
    }
    FUZZ_CHECK(node_count(opening_node(&tree, 0)) == games);
    FUZZ_CHECK(check_tree(&tree, 0, 0) == tree.size);

    Board board, start_position;
    board_reset(&board);
    start_position = board;
    node_visit(&tree, 0, &board);
    FUZZ_CHECK(board_equal(&board, &start_position));
    node_print(&tree, 0);
    opening_tree_free(&tree);
    return 0;
}
