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
// Counters add up, children fill slots from the front, texts fit, and a
// game line adds at most 30 nodes below the root.
int check_tree(const Node *node, int depth) {
    FUZZ_CHECK(depth <= 30);
    FUZZ_CHECK(node->count == node->white_wins + node->black_wins + node->draws);
    FUZZ_CHECK(std::memchr(node->san, '\0', sizeof node->san) != nullptr);
    FUZZ_CHECK(depth == 0 || node->san[0] != '\0');
    int total = 0, nodes = 1, seen_empty = 0;
    for (const Node *child : node->children) {
        if (!child) {
            seen_empty = 1;
            continue;
        }
        FUZZ_CHECK(!seen_empty);
        total += child->count;
        nodes += check_tree(child, depth + 1);
    }
    FUZZ_CHECK(total <= node->count);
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

    Node *root = node_alloc("");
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
            handle_line(root, buffer.data());
        }
        lines++;
        start = end + 1;
    }
    FUZZ_CHECK(root->count == games);
    check_tree(root, 0);

    Board board, start_position;
    board_reset(&board);
    start_position = board;
    node_visit(root, &board);
    FUZZ_CHECK(board_equal(&board, &start_position));
    node_print(root);
    node_free(root);
    return 0;
}
