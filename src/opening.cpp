// SPDX-License-Identifier: GPL-3.0-or-later
#include "opening.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "move.h"
#include "move_text.h"
#include "out.h"
#include "util.h"

namespace {
// Only the opening of a game goes into the tree.
constexpr int MAX_PLIES = 30;
// A position needs this many games continuing from it before its moves become rows.
constexpr int MIN_GAMES = 1000;
// Longest move text a node holds; anything longer is no move of ours.
constexpr size_t MAX_SAN = sizeof(Node{}.san) - 1;
// The collection's tree has millions of nodes; a wider node costs their memory.
static_assert(sizeof(Node) == 28);

[[noreturn]] void out_of_memory() {
    std::fprintf(stderr, "tarvolin-book: out of memory\n");
    std::exit(1);
}

// The text as a node keeps it: NUL-padded to the full field, so that two
// texts are equal exactly when their fields are.
void pack_san(char field[8], const char *san, size_t length) {
    std::memset(field, 0, 8);
    std::memcpy(field, san, length);
}

int64_t children_total(const OpeningTree *tree, const Node *node) {
    int64_t total = 0;
    for (uint32_t i = node->first_child; i != NODE_NONE; i = opening_node(tree, i)->next_sibling)
        total += node_count(opening_node(tree, i));
    return total;
}

int percent(int64_t part, int64_t whole) {
    return whole > 0 ? static_cast<int>(100 * part / whole) : 0;
}
} // namespace

int opening_main(int argc, char **argv) {
    if (argc != 2) {
        out_printf("Usage: main <input pgn file>\n");
        return 2;
    }
    FILE *file = std::fopen(argv[1], "r");
    if (!file) {
        std::fprintf(stderr, "tarvolin-book: cannot open %s: %s\n", argv[1], std::strerror(errno));
        return 1;
    }
    OpeningTree tree;
    opening_tree_init(&tree);
    // getline reads a line whole however long it is, so a long game stays one game.
    char *line = nullptr;
    size_t capacity = 0;
    while (getline(&line, &capacity, file) >= 0) handle_line(&tree, line);
    // A path that opens but cannot be read (a directory) must not pass for an empty file.
    int failed = std::ferror(file) ? errno : 0;
    std::free(line);
    std::fclose(file);
    if (failed) {
        std::fprintf(stderr, "tarvolin-book: cannot read %s: %s\n", argv[1], std::strerror(failed));
        opening_tree_free(&tree);
        return 1;
    }
    if (!opening_counts_fit(&tree)) {
        std::fprintf(stderr,
                     "tarvolin-book: too many games in %s: a move's count would not fit the "
                     "book's 32-bit fields\n",
                     argv[1]);
        opening_tree_free(&tree);
        return 1;
    }

    Board board;
    board_reset(&board);
    int rows = node_visit(&tree, 0, &board);
    const uint64_t lines = tree.lines;
    const int64_t continued = children_total(&tree, opening_node(&tree, 0));
    // Releasing the tree keeps leak checkers quiet; the rows are all printed by now.
    opening_tree_free(&tree);
    if (rows > 0) return 0;
    // An empty, binary or garbled file must not pass for a book without rows.
    if (lines == 0)
        std::fprintf(stderr, "tarvolin-book: no book rows from %s: the file is empty\n", argv[1]);
    else if (continued < MIN_GAMES)
        std::fprintf(stderr,
                     "tarvolin-book: no book rows from %s: %lld of its %llu lines continue from "
                     "the start position, fewer than %d\n",
                     argv[1], static_cast<long long>(continued),
                     static_cast<unsigned long long>(lines), MIN_GAMES);
    else
        std::fprintf(stderr,
                     "tarvolin-book: no book rows from %s: no line's first move is a legal move "
                     "in SAN\n",
                     argv[1]);
    return 1;
}

void opening_tree_init(OpeningTree *tree) {
    *tree = OpeningTree{nullptr, 0, 0, 0, 0, 0};
    node_alloc(tree, "");
}

void opening_tree_free(OpeningTree *tree) {
    for (uint32_t b = 0; b < tree->block_count; b++) std::free(tree->blocks[b]);
    std::free(tree->blocks);
    *tree = OpeningTree{nullptr, 0, 0, 0, 0, 0};
}

void handle_line(OpeningTree *tree, char *line) {
    char *text = strip(line);
    int result = text[0] == 'W' ? 1 : text[0] == 'B' ? -1 : 0;
    // The root is no row: its counters may stop, the line count goes on.
    tree->lines++;
    node_result(opening_node(tree, 0), result);
    if (std::strlen(text) < 3) return;

    uint32_t node = 0;
    char *cursor = nullptr;
    char *token = tokenize(text + 2, " ", &cursor);
    for (int ply = 0; token && ply < MAX_PLIES; ply++) {
        // A text too long for a node (no move of ours) or a text beyond the
        // position's 32 ends the game's moves here; what was counted stays.
        uint32_t child = node_move(tree, node, token);
        if (child == NODE_NONE) return;
        if (!node_result(opening_node(tree, child), result)) {
            tree->full = 1;
            return;
        }
        node = child;
        token = tokenize(nullptr, " ", &cursor);
    }
}

uint32_t node_alloc(OpeningTree *tree, const char *san) {
    uint32_t index = tree->size;
    if (index % OPENING_BLOCK_NODES == 0) {
        // Index 0 doubles as "no node", so the arena ends before it would wrap.
        if (tree->block_count == UINT32_MAX >> OPENING_BLOCK_SHIFT) out_of_memory();
        if (tree->block_count == tree->block_capacity) {
            uint32_t capacity = tree->block_capacity ? 2 * tree->block_capacity : 16;
            void *blocks = std::realloc(tree->blocks, capacity * sizeof(Node *));
            if (!blocks) out_of_memory();
            tree->blocks = static_cast<Node **>(blocks);
            tree->block_capacity = capacity;
        }
        // Not zero-filled: each node is written whole when it is handed out, so
        // the block's pages are touched only as the tree reaches them.
        void *block = std::malloc(OPENING_BLOCK_NODES * sizeof(Node));
        if (!block) out_of_memory();
        tree->blocks[tree->block_count++] = static_cast<Node *>(block);
    }
    tree->size++;
    Node *node = opening_node(tree, index);
    pack_san(node->san, san, strnlen(san, MAX_SAN));
    node->white_wins = node->black_wins = node->draws = 0;
    node->first_child = node->next_sibling = NODE_NONE;
    return index;
}

uint32_t node_move(OpeningTree *tree, uint32_t node, const char *san) {
    size_t length = std::strlen(san);
    if (length > MAX_SAN) return NODE_NONE;
    char key[8];
    pack_san(key, san, length);
    // The link to follow or to fill: blocks never move, so it stays valid
    // across node_alloc.
    uint32_t *link = &opening_node(tree, node)->first_child;
    int children = 0;
    while (*link != NODE_NONE) {
        Node *child = opening_node(tree, *link);
        if (std::memcmp(child->san, key, sizeof key) == 0) return *link;
        if (++children == NODE_MAX_CHILDREN) return NODE_NONE;
        link = &child->next_sibling;
    }
    uint32_t child = node_alloc(tree, key);
    *link = child;
    return child;
}

int node_result(Node *node, int result) {
    if (node_count(node) >= INT32_MAX) return 0;
    if (result > 0)
        node->white_wins++;
    else if (result < 0)
        node->black_wins++;
    else
        node->draws++;
    return 1;
}

int64_t node_count(const Node *node) {
    return int64_t{node->white_wins} + node->black_wins + node->draws;
}

int opening_counts_fit(const OpeningTree *tree) {
    return !tree->full && children_total(tree, opening_node(tree, 0)) <= int64_t{UINT32_MAX};
}

int node_visit(const OpeningTree *tree, uint32_t node, Board *board) {
    const Node *here = opening_node(tree, node);
    if (children_total(tree, here) < MIN_GAMES) return 0;
    int rows = 0;
    for (uint32_t i = here->first_child; i != NODE_NONE; i = opening_node(tree, i)->next_sibling) {
        const Node *child = opening_node(tree, i);
        Move move;
        if (!parse_move(board, child->san, &move)) continue;
        out_printf("(0x%016llx, %2d, %2d, %lld),\n", static_cast<unsigned long long>(board->hash),
                   move.src, move.dst, static_cast<long long>(node_count(child)));
        rows++;
        Undo undo;
        do_move(board, &move, &undo);
        rows += node_visit(tree, i, board);
        undo_move(board, &move, &undo);
    }
    return rows;
}

void node_print(const OpeningTree *tree, uint32_t node) {
    const Node *here = opening_node(tree, node);
    out_printf("%d, %d, %d, %lld\n", here->white_wins, here->draws, here->black_wins,
               static_cast<long long>(node_count(here)));
    int64_t total = children_total(tree, here);
    for (uint32_t i = here->first_child; i != NODE_NONE; i = opening_node(tree, i)->next_sibling) {
        const Node *child = opening_node(tree, i);
        int64_t count = node_count(child);
        out_printf("%8s [%3d%% %3d%% %3d%%] %3d%% %lld\n", child->san,
                   percent(child->white_wins, count), percent(child->draws, count),
                   percent(child->black_wins, count), percent(count, total),
                   static_cast<long long>(count));
    }
}
